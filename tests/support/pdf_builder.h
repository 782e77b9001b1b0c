// A small PDF writer for tests: objects in, a file with correct offsets out.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace pagelore::test {

class TPdfBuilder {
 public:
  enum class TXRef { Table, Stream };

  // Object bodies are the text between "n 0 obj" and "endobj".
  int Add(const std::string& Body);
  void Set(int Num, const std::string& Body);
  // A stream object: Entries go inside the dictionary next to the /Length (and
  // /Filter /FlateDecode when Flate is set) that the builder writes itself.
  int AddStream(const std::string& Entries, const std::string& Data, bool Flate = false);
  void SetStream(int Num, const std::string& Entries, const std::string& Data, bool Flate = false);
  int Reserve();

  // Trailer entries besides /Size (and /Root, /Info when set).
  std::string TrailerExtra;
  int Root = 0;
  int Info = 0;
  std::string Header = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  TXRef XRef = TXRef::Table;
  bool CompressXRefStream = false;

  std::string Build() const;
  // Offset of object Num in the last Build() result.
  long OffsetOf(int Num) const;

 private:
  std::map<int, std::string> Bodies_;
  int Next_ = 1;
  mutable std::map<int, long> Offsets_;
};

// A document of simple pages, each showing its content stream with /F1 (Helvetica).
// Objects: 1 catalog, 2 pages root, 3 font, then page and content pairs.
TPdfBuilder SimpleDocument(const std::vector<std::string>& PageContents, const std::string& CatalogExtra = "");

// zlib-compressed bytes.
std::string FlateBytes(const std::string& Data);

// The data of an object stream holding Bodies as objects First, First + 1, ...;
// IndexLength receives the stream's /First.
std::string ObjectStreamData(int First, const std::vector<std::string>& Bodies, size_t& IndexLength);

// A file in the temporary folder, removed again at destruction.
class TTempFile {
 public:
  explicit TTempFile(const std::string& Bytes, const std::string& Suffix = ".pdf");
  ~TTempFile();
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  const std::string& Path() const { return Path_; }
  std::u16string Path16() const;

 private:
  std::string Path_;
};

// The shared corpus folder, or empty when it is not there.
std::string SharedDir();

}  // namespace pagelore::test
