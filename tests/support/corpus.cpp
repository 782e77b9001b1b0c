#include "support/corpus.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support/pdf_builder.h"

namespace pagelore::test {

namespace fs = std::filesystem;

std::string ReadFileText(const fs::path& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string PdfInfoField(const std::string& Report, const std::string& Label) {
  size_t at;
  if (Report.rfind(Label, 0) == 0) {
    at = 0;
  } else {
    at = Report.find("\n" + Label);
    if (at == std::string::npos) return {};
    ++at;
  }
  size_t end = Report.find('\n', at);
  std::string v =
      Report.substr(at + Label.size(), end == std::string::npos ? std::string::npos : end - at - Label.size());
  v.erase(0, v.find_first_not_of(' '));
  while (!v.empty() && (v.back() == '\r' || v.back() == ' ')) v.pop_back();
  return v;
}

std::string TCorpusFile::Beside(const std::string& Suffix) const {
  fs::path p = Path;
  p.replace_extension(Suffix);
  std::error_code ec;
  return fs::exists(p, ec) ? ReadFileText(p) : std::string();
}

namespace {

// MANIFEST.tsv: file, pages, maker, features, user_password, owner_password, notes.
std::map<std::string, std::pair<std::string, std::string>> ReadPasswords(const fs::path& shared) {
  std::map<std::string, std::pair<std::string, std::string>> out;
  std::istringstream in(ReadFileText(shared / "corpus" / "MANIFEST.tsv"));
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      cols.push_back(line.substr(start, tab - start));
    cols.push_back(line.substr(start));
    if (cols.size() >= 6) out[(shared / "corpus" / cols[0]).string()] = {cols[4], cols[5]};
  }
  // The external collection names its one encrypted file in its README.
  out[(shared / "external/py-pdf-sample-files/005-libreoffice-writer-password/libreoffice-writer-password.pdf")
          .string()] = {"openpassword", "permissionpassword"};
  return out;
}

}  // namespace

const std::vector<TCorpusFile>& CorpusFiles() {
  static const std::vector<TCorpusFile> files = [] {
    std::vector<TCorpusFile> list;
    std::string shared = SharedDir();
    if (shared.empty()) return list;
    auto passwords = ReadPasswords(shared);
    for (const char* sub : {"corpus", "external"})
      for (const auto& e : fs::recursive_directory_iterator(fs::path(shared) / sub)) {
        if (!e.is_regular_file() || e.path().extension() != ".pdf") continue;
        TCorpusFile f;
        f.Path = e.path();
        auto pw = passwords.find(e.path().string());
        if (pw != passwords.end()) {
          f.UserPassword = pw->second.first;
          f.OwnerPassword = pw->second.second;
        }
        std::string info = f.Beside(".pdfinfo.txt");
        fs::path infoPath = f.Path;
        f.HasPeerInfo = fs::exists(infoPath.replace_extension(".pdfinfo.txt"));
        f.PeerPages = PdfInfoField(info, "Pages:");
        f.PeerOpens = !f.PeerPages.empty();
        f.PeerVersion = PdfInfoField(info, "PDF version:");
        f.Encrypted = PdfInfoField(info, "Encrypted:").rfind("yes", 0) == 0;
        list.push_back(f);
      }
    std::sort(list.begin(), list.end(), [](const TCorpusFile& a, const TCorpusFile& b) { return a.Path < b.Path; });
    return list;
  }();
  return files;
}

namespace {
std::map<std::string, int> Words(const std::string& Text) {
  std::map<std::string, int> w;
  std::istringstream in(Text);
  std::string word;
  while (in >> word) ++w[word];
  return w;
}
}  // namespace

double WordOverlapF1(const std::string& Ours, const std::string& Peer, int& NOurs, int& NPeer) {
  auto a = Words(Ours), b = Words(Peer);
  int common = 0;
  NOurs = NPeer = 0;
  for (auto& [w, n] : a) {
    NOurs += n;
    auto it = b.find(w);
    if (it != b.end()) common += std::min(n, it->second);
  }
  for (auto& [w, n] : b) NPeer += n;
  if (NOurs == 0 && NPeer == 0) return 1.0;
  if (common == 0) return 0.0;
  double p = double(common) / NOurs, r = double(common) / NPeer;
  return 2 * p * r / (p + r);
}

}  // namespace pagelore::test
