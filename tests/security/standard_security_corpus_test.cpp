// The handler against the encrypted files of the shared corpus, made by qpdf
// and mutool: their /Encrypt values and /ID are read from the files here, so
// the test keeps working when the corpus is rebuilt with new keys.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "filters/flate.h"
#include "security/standard_security.h"
#include "structure/indirect_reader.h"
#include "structure/parser.h"
#include "structure/pdf_structure.h"

namespace pagelore {
namespace {

namespace fs = std::filesystem;

fs::path CorpusDir() {
  return fs::path(PAGELORE_SHARED_DIR) / "corpus";
}

std::string ReadFile(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TCorpusFile {
  std::string Name, User, Owner;
};

// The encrypted rows of the manifest (passwords are UTF-8 there).
std::vector<TCorpusFile> EncryptedFiles() {
  std::vector<TCorpusFile> files;
  std::istringstream manifest(ReadFile(CorpusDir() / "MANIFEST.tsv"));
  std::string line;
  while (std::getline(manifest, line)) {
    std::vector<std::string> cols;
    std::string col;
    std::istringstream fields(line);
    while (std::getline(fields, col, '\t')) cols.push_back(col);
    if (cols.size() < 6 || !cols[0].starts_with("encrypted/")) continue;
    files.push_back({cols[0], cols[4], cols[5]});
  }
  return files;
}

// Just enough of a reader for these well-formed files: the last trailer and
// objects found by their "n 0 obj" header.
class TMiniReader {
 public:
  explicit TMiniReader(std::string Text) : Text_(std::move(Text)) {
    Resolver_.Fetch = [](void* Context, int32_t ObjNum) { return static_cast<TMiniReader*>(Context)->Object(ObjNum); };
    Resolver_.Context = this;
  }

  TPDFDictionary* Trailer() {
    size_t at = Text_.rfind("trailer");
    if (at == std::string::npos) return nullptr;
    size_t consumed = 0;
    return As<TPDFDictionary>(Table_.ParseObject(std::string_view(Text_).substr(at + 7), consumed));
  }

  TPDFObject* Object(int32_t ObjNum) {
    std::string header = "\n";  // built in steps: GCC 12 warns falsely on "\n" + std::string
    header += std::to_string(ObjNum);
    header += " 0 obj";
    size_t at = Text_.find(header);
    if (at == std::string::npos) return nullptr;
    return ReadIndirectObject(Table_, Resolver_, std::string_view(Text_).substr(at + 1), ObjNum, 0);
  }

  TPDFObject* Resolve(TPDFObject* Obj) {
    TPDFIndRef* ref = As<TPDFIndRef>(Obj);
    return ref ? Object(ref->ObjNum) : Obj;
  }

 private:
  std::string Text_;
  TPDFStructure Table_;
  TLengthResolver Resolver_;
};

int32_t IntEntry(const TPDFDictionary* Dict, std::string_view Key, int32_t Default) {
  const TPDFNumeric* n = As<TPDFNumeric>(Dict ? Dict->Get(Key) : nullptr);
  return n ? int32_t(std::lround(n->Value)) : Default;
}

std::string StringEntry(const TPDFDictionary* Dict, std::string_view Key) {
  const TPDFString* s = As<TPDFString>(Dict->Get(Key));
  return s ? s->Value : std::string();
}

// The supported dictionaries and their ciphers and key lengths.
bool ReadParams(TPDFDictionary* Encrypt, TEncryptParams& Params) {
  if (DictGetName(Encrypt, "Filter") != "Standard") return false;
  Params.V = IntEntry(Encrypt, "V", 0);
  Params.R = IntEntry(Encrypt, "R", 0);
  if (Params.V == 1 || Params.V == 2) {
    Params.Cipher = TCipher::RC4;
    Params.KeyLength = Params.V == 1 && Params.R == 2 ? 40 : IntEntry(Encrypt, "Length", 40);
  } else {
    const TPDFDictionary* cf = As<TPDFDictionary>(Encrypt->Get("CF"));
    const TPDFDictionary* std = cf ? As<TPDFDictionary>(cf->Get("StdCF")) : nullptr;
    if (!std) return false;
    std::string_view cfm = DictGetName(std, "CFM");
    Params.Cipher = cfm == "AESV3" ? TCipher::AES256 : cfm == "AESV2" ? TCipher::AES128 : TCipher::RC4;
    Params.KeyLength = IntEntry(std, "Length", cfm == "V2" ? 5 : 16) * 8;
    if (const TPDFBoolean* b = As<TPDFBoolean>(Encrypt->Get("EncryptMetadata"))) Params.EncryptMetadata = b->Value;
  }
  Params.O = StringEntry(Encrypt, "O");
  Params.U = StringEntry(Encrypt, "U");
  Params.OE = StringEntry(Encrypt, "OE");
  Params.UE = StringEntry(Encrypt, "UE");
  Params.Perms = StringEntry(Encrypt, "Perms");
  Params.P = IntEntry(Encrypt, "P", 0);
  return true;
}

// The Title line of the peer's information listing.
std::string PeerTitle(const fs::path& Pdf) {
  fs::path info = Pdf;
  info.replace_extension(".pdfinfo.txt");
  std::istringstream lines(ReadFile(info));
  std::string line;
  while (std::getline(lines, line))
    if (line.starts_with("Title:")) return line.substr(line.find_first_not_of(' ', 6));
  return {};
}

TEST(StandardSecurityCorpus, EncryptedFilesOpenAndDecrypt) {
  if (!fs::exists(CorpusDir() / "MANIFEST.tsv")) GTEST_SKIP() << "shared corpus not found at " << CorpusDir();
  std::vector<TCorpusFile> files = EncryptedFiles();
  int encrypted = 0;
  for (auto& file : files) {
    SCOPED_TRACE(file.Name);
    fs::path path = CorpusDir() / file.Name;
    TMiniReader reader(ReadFile(path));
    TPDFDictionary* trailer = reader.Trailer();
    ASSERT_NE(trailer, nullptr);
    if (!trailer->Get("Encrypt")) continue;  // the unencrypted base of the others
    ++encrypted;
    TPDFDictionary* encrypt = As<TPDFDictionary>(reader.Resolve(trailer->Get("Encrypt")));
    ASSERT_NE(encrypt, nullptr);
    TEncryptParams params;
    ASSERT_TRUE(ReadParams(encrypt, params));
    const TPDFArray* id = As<TPDFArray>(trailer->Get("ID"));
    ASSERT_NE(id, nullptr);
    const TPDFString* firstID = As<TPDFString>(id->Items(0));
    ASSERT_NE(firstID, nullptr);
    params.FirstID = firstID->Value;

    std::string userKey, ownerKey, key;
    ASSERT_TRUE(CheckUserPassword(params, file.User, userKey));
    ASSERT_TRUE(CheckOwnerPassword(params, file.Owner, ownerKey));
    EXPECT_EQ(userKey, ownerKey);
    EXPECT_FALSE(CheckUserPassword(params, "wrong", key));
    EXPECT_FALSE(CheckOwnerPassword(params, "wrong", key));
    if (!file.User.empty()) {
      EXPECT_FALSE(CheckUserPassword(params, "", key));
    }
    if (params.R >= 5) {
      int32_t p = 0;
      EXPECT_TRUE(PermsPermissions(params, userKey, p));
      EXPECT_EQ(p, params.P);
    }

    // A string: the title in /Info.
    TPDFIndRef* infoRef = As<TPDFIndRef>(trailer->Get("Info"));
    ASSERT_NE(infoRef, nullptr);
    TPDFDictionary* info = As<TPDFDictionary>(reader.Object(infoRef->ObjNum));
    ASSERT_NE(info, nullptr);
    std::string title = DecryptBytes(params.Cipher, ObjectKey(params, userKey, infoRef->ObjNum, infoRef->GenNum),
                                     StringEntry(info, "Title"));
    EXPECT_EQ(title, PeerTitle(path));

    // A stream: the XMP metadata, left in clear when /EncryptMetadata is false.
    TPDFDictionary* root = As<TPDFDictionary>(reader.Resolve(trailer->Get("Root")));
    ASSERT_NE(root, nullptr);
    TPDFIndRef* metadataRef = As<TPDFIndRef>(root->Get("Metadata"));
    ASSERT_NE(metadataRef, nullptr);
    TPDFStream* metadata = As<TPDFStream>(reader.Object(metadataRef->ObjNum));
    ASSERT_NE(metadata, nullptr);
    std::string xmp(metadata->RawData());
    if (params.EncryptMetadata)
      xmp = DecryptBytes(params.Cipher, ObjectKey(params, userKey, metadataRef->ObjNum, metadataRef->GenNum), xmp);
    if (DictGetName(metadata->Dictionary, "Filter") == "FlateDecode") xmp = Inflate(xmp);
    EXPECT_NE(xmp.find("x:xmpmeta"), std::string::npos);
  }
  EXPECT_GT(encrypted, 0);
}

}  // namespace
}  // namespace pagelore
