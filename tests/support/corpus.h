// The shared corpus: its files, their passwords and the peer readings beside them.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pagelore::test {

struct TCorpusFile {
  std::filesystem::path Path;
  std::string UserPassword;  // from MANIFEST.tsv; empty also when unknown
  std::string OwnerPassword;
  bool Encrypted = false;    // pdfinfo says so
  bool HasPeerInfo = false;  // a pdfinfo report lies beside it (possibly empty: pdfinfo failed)
  bool PeerOpens = false;    // pdfinfo could open it
  std::string PeerPages;     // pdfinfo's page count
  std::string PeerVersion;   // pdfinfo's PDF version
  // A peer reading beside the file (".pdftotext.txt", ".pdfinfo.txt", ".outline.txt"), empty when absent.
  std::string Beside(const std::string& Suffix) const;
};

// Every PDF of corpus/ and external/ (empty when the shared folder is absent), sorted by path.
const std::vector<TCorpusFile>& CorpusFiles();

std::string ReadFileText(const std::filesystem::path& Path);

// A field of pdfinfo's report ("Pages:", "PDF version:"), empty when absent.
std::string PdfInfoField(const std::string& Report, const std::string& Label);

// Word multiset overlap (F1) of two texts split at white space; 1 when both are
// empty. NOurs and NPeer receive the word counts.
double WordOverlapF1(const std::string& Ours, const std::string& Peer, int& NOurs, int& NPeer);

}  // namespace pagelore::test
