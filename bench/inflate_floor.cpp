// The cost floor of mode 0 text extraction: undoing the filters of every
// content stream of a document, and nothing else.
//
// Usage: pagelore_inflate_floor FILE.pdf [REPEATS]
//   zlib alone inflating every content stream, REPEATS times (21 by default),
//   and the library's own decoder doing the same, the two alternately;
//   filters before the last Flate stage (ASCII85, say) are undone beforehand
//   and not timed. Prints the medians in ms and their ratio.
// Usage: pagelore_inflate_floor --whole FILE.pdf
//   the floor as a whole process, to be timed from outside beside the tool:
//   the file read and its structure loaded as the tool does, then every
//   content stream's ASCII85 and Flate stages undone once into a scratch
//   buffer; the engine is not freed at exit (the tool does not free it either).
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <vector>

#include "engine/engine.h"
#include "filters/ascii85.h"
#include "filters/ascii_hex.h"
#include "filters/inflate.h"
#include "pages/page_tree.h"
#include "platform/unicode.h"

using namespace pagelore;

namespace {

// The filter names of a stream, in order.
std::vector<std::string> FilterNames(TPDFStream* s) {
  std::vector<std::string> names;
  TPDFObject* filter = DictGet(s->Dictionary, "Filter", true);
  if (TPDFName* n = As<TPDFName>(filter)) names.push_back(n->Value);
  if (TPDFArray* a = As<TPDFArray>(filter))
    for (TPDFObject* o : a->ItemVector())
      if (TPDFName* n = As<TPDFName>(o)) names.push_back(n->Value);
  return names;
}

// Undoes the stages before the first Flate one; false when there is none.
bool FlateInput(TPDFStream* s, std::string& Bytes) {
  Bytes.assign(s->RawData());
  for (const std::string& n : FilterNames(s)) {
    if (n == "FlateDecode" || n == "Fl") return true;
    if (n == "ASCII85Decode" || n == "A85") Bytes = DecodeASCII85(Bytes);
    if (n == "ASCIIHexDecode" || n == "AHx") Bytes = DecodeHexString("<" + Bytes + ">");
  }
  return false;
}

// Inflates In into Out (reused, so that only the first stream pays for it); the bytes produced.
size_t Inflate(const std::string& In, std::vector<unsigned char>& Out) {
  size_t produced = 0;
  z_stream z{};
  inflateInit(&z);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In.data()));
  z.avail_in = static_cast<uInt>(In.size());
  int rc;
  do {
    z.next_out = Out.data();
    z.avail_out = static_cast<uInt>(Out.size());
    rc = inflate(&z, Z_NO_FLUSH);
    produced += Out.size() - z.avail_out;
  } while (rc == Z_OK);
  inflateEnd(&z);
  return produced;
}

// The same with the library's decoder; Out must hold a whole stream.
size_t InflateOurs(TInflater& Inflater, const std::string& In, std::vector<unsigned char>& Out) {
  Inflater.Start(reinterpret_cast<const unsigned char*>(In.data()), In.size());
  size_t produced = 0;
  Inflater.Run(Out.data(), produced, Out.size());
  return produced;
}

int Whole(const char* File) {
  // Never destroyed: freeing it piece by piece is no part of the floor.
  alignas(TEngine) static unsigned char storage[sizeof(TEngine)];
  TEngine& engine = *new (storage) TEngine;
  if (engine.LoadFromFile(Utf8ToUtf16(File), u"") != 1) {
    std::fprintf(stderr, "cannot open %s\n", File);
    return 1;
  }
  std::vector<unsigned char> out(1 << 20);
  std::string bytes;
  size_t produced = 0;
  for (int p = 1; p <= engine.PageCount(); ++p) {
    engine.SelectPage(p);
    for (TPDFStream* s : engine.CurrentPageTree()->ContentStreams)
      if (FlateInput(s, bytes)) produced += Inflate(bytes, out);
  }
  std::printf("%zu bytes\n", produced);
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--whole") == 0) return Whole(argv[2]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.pdf [REPEATS] | --whole FILE.pdf\n", argv[0]);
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
      std::string bytes;
      if (FlateInput(s, bytes)) {
        inputs.push_back(bytes);
        outTotal += s->DecodeStream().size();
      }
    }
  }
  std::vector<unsigned char> out(size_t(16) << 20);
  auto inflater = std::make_unique<TInflater>();
  std::vector<double> times, ours, ratios;
  size_t produced = 0, producedOurs = 0;
  for (int r = 0; r < repeats; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    produced = 0;
    for (const std::string& in : inputs) produced += Inflate(in, out);
    auto t1 = std::chrono::steady_clock::now();
    producedOurs = 0;
    for (const std::string& in : inputs) producedOurs += InflateOurs(*inflater, in, out);
    auto t2 = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    ours.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    ratios.push_back(times.back() / ours.back());
  }
  std::sort(times.begin(), times.end());
  std::sort(ours.begin(), ours.end());
  std::sort(ratios.begin(), ratios.end());
  size_t in = 0;
  for (const std::string& i : inputs) in += i.size();
  std::printf("%.3f ms median over %d runs: %zu streams, %zu bytes in, %zu bytes out\n", times[times.size() / 2],
              repeats, inputs.size(), in, produced);
  std::printf("%.3f ms median with the library's decoder, %zu bytes out: zlib / ours %.2fx (median of rounds)\n",
              ours[ours.size() / 2], producedOurs, ratios[ratios.size() / 2]);
  return produced == outTotal && producedOurs == outTotal ? 0 : 1;
}
