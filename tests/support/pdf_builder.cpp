/*
 * Turns numbered object bodies into the bytes of a PDF and can put such bytes on disk under a
 * temporary path. Numbers are handed out before or together with bodies, so objects can refer to
 * each other in any order. Build then writes the bodies, notes where each one starts and derives
 * the cross-reference data from those offsets. Bodies are copied as given, without any check of
 * their syntax or references.
 */
#include "support/pdf_builder.h"

#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "filters/flate.h"
#include "platform/unicode.h"

namespace pagelore::test {

int TPdfBuilder::Reserve() {
  return Next_++;
}

int TPdfBuilder::Add(const std::string& Body) {
  int n = Next_++;
  Bodies_[n] = Body;
  return n;
}

void TPdfBuilder::Set(int Num, const std::string& Body) {
  Bodies_[Num] = Body;
  // Keeps the counter past explicitly chosen numbers, so a later Add cannot overwrite them: after
  // Set(8, ...) on a builder at 8, the next number is 9.
  if (Num >= Next_) Next_ = Num + 1;
}

static std::string StreamBody(const std::string& Entries, const std::string& Data, bool Flate) {
  std::string bytes = Flate ? FlateBytes(Data) : Data;
  // The length counts the bytes as stored, after compression, and leaves out the line break before
  // "endstream".
  std::string body = "<< /Length " + std::to_string(bytes.size());
  if (Flate) body += " /Filter /FlateDecode";
  if (!Entries.empty()) body += " " + Entries;
  body += " >>\nstream\n" + bytes + "\nendstream";
  return body;
}

int TPdfBuilder::AddStream(const std::string& Entries, const std::string& Data, bool Flate) {
  return Add(StreamBody(Entries, Data, Flate));
}

void TPdfBuilder::SetStream(int Num, const std::string& Entries, const std::string& Data, bool Flate) {
  Set(Num, StreamBody(Entries, Data, Flate));
}

long TPdfBuilder::OffsetOf(int Num) const {
  auto it = Offsets_.find(Num);
  // Gives -1 before the first Build and for a number that was reserved but never given a body.
  return it == Offsets_.end() ? -1 : it->second;
}

std::string TPdfBuilder::Build() const {
  std::string out = Header;
  Offsets_.clear();
  int size = Next_;
  // The map yields ascending numbers; a number without a body is skipped here and gets a free
  // entry below.
  for (const auto& [num, body] : Bodies_) {
    Offsets_[num] = static_cast<long>(out.size());
    out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
  }
  std::string trailerKeys;
  if (Root) trailerKeys += " /Root " + std::to_string(Root) + " 0 R";
  if (Info) trailerKeys += " /Info " + std::to_string(Info) + " 0 R";
  if (!TrailerExtra.empty()) trailerKeys += " " + TrailerExtra;
  long xrefOffset = static_cast<long>(out.size());
  if (XRef == TXRef::Table) {
    out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (int n = 1; n < size; ++n) {
      // Each entry must be exactly 20 bytes, as readers find entry n by multiplication: 10 digits,
      // space, 5 digits, space, letter, space, line feed.
      char line[32];
      auto it = Offsets_.find(n);
      if (it == Offsets_.end())
        std::snprintf(line, sizeof line, "%010d %05d f \n", 0, 0);
      else
        std::snprintf(line, sizeof line, "%010ld %05d n \n", it->second, 0);
      out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(size) + trailerKeys + " >>\n";
  } else {
    // The cross-reference stream is object number `size` and lists itself.
    int self = size;
    std::string data;
    // Appends one 7-byte entry, high byte first, matching the widths in /W [1 4 2]: offset 300
    // becomes 00 00 01 2C.
    auto put = [&](int type, long f2, int f3) {
      data += static_cast<char>(type);
      for (int s = 24; s >= 0; s -= 8) data += static_cast<char>((f2 >> s) & 0xFF);
      data += static_cast<char>(f3 >> 8);
      data += static_cast<char>(f3 & 0xFF);
    };
    put(0, 0, 65535);
    for (int n = 1; n < self; ++n) {
      auto it = Offsets_.find(n);
      if (it == Offsets_.end())
        put(0, 0, 0);
      else
        put(1, it->second, 0);
    }
    // Comes last because this stream has the highest number; its object starts at xrefOffset,
    // where nothing has been written yet.
    put(1, xrefOffset, 0);
    std::string bytes = CompressXRefStream ? FlateBytes(data) : data;
    out += std::to_string(self) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(self + 1) + " /W [1 4 2] /Length " +
           std::to_string(bytes.size()) + (CompressXRefStream ? " /Filter /FlateDecode" : "") + trailerKeys +
           " >>\nstream\n" + bytes + "\nendstream\nendobj\n";
  }
  out += "startxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
  return out;
}

TPdfBuilder SimpleDocument(const std::vector<std::string>& PageContents, const std::string& CatalogExtra) {
  TPdfBuilder b;
  // Reserved first so that the catalog is 1 and the page tree 2, although their bodies need the
  // page numbers known only after the loop.
  int catalog = b.Reserve();
  int pages = b.Reserve();
  int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  std::string kids;
  for (const std::string& content : PageContents) {
    int page = b.Reserve();
    int stream = b.AddStream("", content);
    b.Set(page, "<< /Type /Page /Parent " + std::to_string(pages) +
                    " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(font) +
                    " 0 R >> >> /Contents " + std::to_string(stream) + " 0 R >>");
    kids += std::to_string(page) + " 0 R ";
  }
  b.Set(pages, "<< /Type /Pages /Count " + std::to_string(PageContents.size()) + " /Kids [" + kids + "] >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R " + CatalogExtra + ">>");
  b.Root = catalog;
  return b;
}

std::string FlateBytes(const std::string& Data) { return Deflate(Data); }

// Offsets count from the first body, not from the index: First 5 with bodies "<< >>" and "42"
// gives the index "5 0 6 6 " and IndexLength 8.
std::string ObjectStreamData(int First, const std::vector<std::string>& Bodies, size_t& IndexLength) {
  std::string index, data;
  for (size_t i = 0; i < Bodies.size(); ++i) {
    index += std::to_string(First + static_cast<int>(i)) + " " + std::to_string(data.size()) + " ";
    data += Bodies[i] + "\n";
  }
  IndexLength = index.size();
  return index + data;
}

TTempFile::TTempFile(const std::string& Bytes, const std::string& Suffix) {
  static std::atomic<int> counter{0};
  auto dir = std::filesystem::temp_directory_path();
  // The process id separates test programs running at once, the counter the files within one.
  Path_ = (dir / ("pagelore-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + Suffix)).string();
  std::ofstream f(Path_, std::ios::binary);
  f.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

TTempFile::~TTempFile() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing, for instance when the file cannot be
  // removed.
  std::filesystem::remove(Path_, ec);
}

std::u16string TTempFile::Path16() const {
  return Utf8ToUtf16(Path_);
}

std::string SharedDir() {
#ifdef PAGELORE_SHARED_DIR
  std::error_code ec;
  // Tests for the corpus subfolder but returns its parent.
  if (std::filesystem::is_directory(PAGELORE_SHARED_DIR "/corpus", ec)) return PAGELORE_SHARED_DIR;
#endif
  return {};
}

}  // namespace pagelore::test
