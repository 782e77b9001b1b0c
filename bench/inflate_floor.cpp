// The cost floor of mode 0 text extraction: zlib inflating every content
// stream of a document, and nothing else. Filters before the last Flate stage
// (ASCII85, say) are undone beforehand and not timed.
// Usage: pagelore_inflate_floor FILE.pdf [REPEATS]; prints the median in ms.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/engine.h"
#include "filters/ascii85.h"
#include "filters/ascii_hex.h"
#include "pages/page_tree.h"

using namespace pagelore;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.pdf [REPEATS]\n", argv[0]);
    return 2;
  }
  int repeats = argc > 2 ? std::atoi(argv[2]) : 21;
  std::ifstream f(argv[1], std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  TEngine engine;
  if (engine.LoadBytes(ss.str(), u"") != 1) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  // The zlib input of every Flate-encoded content stream.
  std::vector<std::string> inputs;
  size_t outTotal = 0;
  for (int p = 1; p <= engine.PageCount(); ++p) {
    engine.SelectPage(p);
    for (TPDFStream* s : engine.CurrentPageTree()->ContentStreams) {
      std::string bytes(s->RawData());
      std::vector<std::string> names;
      TPDFObject* filter = DictGet(s->Dictionary, "Filter", true);
      if (TPDFName* n = As<TPDFName>(filter)) names.push_back(n->Value);
      if (TPDFArray* a = As<TPDFArray>(filter))
        for (TPDFObject* o : a->ItemVector())
          if (TPDFName* n = As<TPDFName>(o)) names.push_back(n->Value);
      bool flate = false;
      for (const std::string& n : names) {
        if (n == "FlateDecode" || n == "Fl") {
          flate = true;
          break;
        }
        if (n == "ASCII85Decode" || n == "A85") bytes = DecodeASCII85(bytes);
        if (n == "ASCIIHexDecode") bytes = DecodeHexString("<" + bytes + ">");
      }
      if (flate) {
        inputs.push_back(bytes);
        outTotal += s->DecodeStream().size();
      }
    }
  }
  std::vector<unsigned char> out(1 << 20);
  std::vector<double> times;
  size_t produced = 0;
  for (int r = 0; r < repeats; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    produced = 0;
    for (const std::string& in : inputs) {
      z_stream z{};
      inflateInit(&z);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
      z.avail_in = static_cast<uInt>(in.size());
      int rc;
      do {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        produced += out.size() - z.avail_out;
      } while (rc == Z_OK);
      inflateEnd(&z);
    }
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  std::printf(
      "%.3f ms median over %d runs: %zu streams, %zu bytes in, %zu bytes out\n", times[times.size() / 2], repeats,
      inputs.size(),
      [&] {
        size_t n = 0;
        for (auto& i : inputs) n += i.size();
        return n;
      }(),
      produced);
  return produced == outTotal ? 0 : 1;
}
