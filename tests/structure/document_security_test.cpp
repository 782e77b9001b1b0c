#include <gtest/gtest.h>

#include "security/aes.h"
#include "security/md5.h"
#include "security/rc4.h"
#include "structure/document.h"
#include "support/pdf_builder.h"
#include "tests/security/hex.h"

namespace pagelore {
namespace {

TEST(DocumentSecurity, UnsupportedHandlersRefuseEveryPassword) {
  const char* dictionaries[] = {
      "<< /Filter /FooBar /V 1 /R 2 /O <00> /U <00> /P -4 >>",
      "<< /Filter /Standard /V 3 /R 3 /O <00> /U <00> /P -4 >>",
      "<< /Filter /Standard /V 4 /R 4 /StmF /StdCF /StrF /StdCF /CF << /StdCF << /CFM /None >> >> >>",
      "<< /Filter /Standard /V 4 /R 4 /StmF /StdCF /StrF /Other /CF << /StdCF << /CFM /AESV2 >> >> >>",
  };
  for (const char* dict : dictionaries) {
    SCOPED_TRACE(dict);
    test::TPdfBuilder b = test::SimpleDocument({"BT ET"});
    int enc = b.Add(dict);
    b.TrailerExtra = "/Encrypt " + std::to_string(enc) + " 0 R /ID [<0102> <0102>]";
    for (std::u16string_view pw : {u"", u"anything"}) {
      TPDFDocument d;
      EXPECT_EQ(d.LoadFromBytes(b.Build(), pw), TLoadResult::PasswordNotAccepted);
    }
  }
}

using namespace std::string_literals;

// A writer's side of the RC4 and AES-128 handlers (revisions 2 to 4), so that
// files can be encrypted the way their writers do it, also with a given /ID.
struct TWriterSide {
  int V, R, Bits;
  bool AES;
  std::string ID;  // first /ID string; empty for a file without /ID

  static std::string Padded(const std::string& Password) {
    static const std::string kPad = testing::Unhex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A");
    return (Password + kPad).substr(0, 32);
  }
  size_t N() const { return static_cast<size_t>(Bits / 8); }
  static std::string Xored(const std::string& Key, int I) {
    std::string k = Key;
    for (char& c : k) c = static_cast<char>(c ^ I);
    return k;
  }
  std::string Owner(const std::string& User, const std::string& OwnerPassword) const {
    std::string key = MD5(Padded(OwnerPassword));
    if (R >= 3)
      for (int i = 0; i < 50; ++i) key = MD5(key.substr(0, N()));
    key = key.substr(0, N());
    std::string o = RC4(key, Padded(User));
    if (R >= 3)
      for (int i = 1; i <= 19; ++i) o = RC4(Xored(key, i), o);
    return o;
  }
  std::string FileKey(const std::string& User, const std::string& O, int32_t P) const {
    std::string p(4, '\0');
    for (int i = 0; i < 4; ++i) p[size_t(i)] = static_cast<char>((static_cast<uint32_t>(P) >> (8 * i)) & 0xFF);
    std::string d = MD5(Padded(User) + O + p + ID);
    if (R >= 3)
      for (int i = 0; i < 50; ++i) d = MD5(d.substr(0, N()));
    return d.substr(0, N());
  }
  std::string UserValue(const std::string& Key) const {
    if (R == 2) return RC4(Key, Padded(""));
    std::string u = RC4(Key, MD5(Padded("") + ID));
    for (int i = 1; i <= 19; ++i) u = RC4(Xored(Key, i), u);
    return u + std::string(16, '\0');
  }
  std::string Encrypt(const std::string& Key, int Num, const std::string& Plain) const {
    std::string salt = {static_cast<char>(Num), 0, 0, 0, 0};
    std::string k = MD5(Key + salt + (AES ? "sAlT" : "")).substr(0, std::min<size_t>(N() + 5, 16));
    if (!AES) return RC4(k, Plain);
    std::string iv = "0123456789abcdef";
    size_t pad = 16 - Plain.size() % 16;
    return iv + AESEncryptCBC(k, iv, Plain + std::string(pad, static_cast<char>(pad)));
  }
  std::string Dictionary(const std::string& O, const std::string& U, int32_t P) const {
    std::string d = "<< /Filter /Standard /V " + std::to_string(V) + " /R " + std::to_string(R) + " /Length " +
                    std::to_string(Bits) + " /O <" + testing::Hex(O) + "> /U <" + testing::Hex(U) + "> /P " +
                    std::to_string(P);
    if (V == 4)
      d += " /StmF /StdCF /StrF /StdCF /CF << /StdCF << /CFM /" + std::string(AES ? "AESV2" : "V2") + " /Length " +
           std::to_string(Bits / 8) + " >> >>";
    return d + " >>";
  }
};

// One page whose content (object 5) and /Info title (object 6) are encrypted.
std::string EncryptedFile(const TWriterSide& W, bool WithID) {
  const int32_t p = -4;
  std::string o = W.Owner("user", "owner");
  std::string key = W.FileKey("user", o, p);
  std::string u = W.UserValue(key);
  test::TPdfBuilder b = test::SimpleDocument({""});
  b.SetStream(5, "", W.Encrypt(key, 5, "BT /F1 12 Tf 10 50 Td (Secret text) Tj ET"));
  b.Set(6, "<< /Title <" + testing::Hex(W.Encrypt(key, 6, "Tiny title")) + "> >>");
  b.Info = 6;
  int enc = b.Add(W.Dictionary(o, u, p));
  b.TrailerExtra = "/Encrypt " + std::to_string(enc) + " 0 R";
  if (WithID) b.TrailerExtra += " /ID [<" + testing::Hex(W.ID) + "> <" + testing::Hex(W.ID) + ">]";
  return b.Build();
}

// A file without /ID was encrypted with an empty first identifier.
TEST(DocumentSecurity, FilesWithoutIDUseAnEmptyOne) {
  const TWriterSide handlers[] = {
      {1, 2, 40, false, ""}, {2, 3, 128, false, ""}, {4, 4, 128, true, ""}, {4, 4, 128, true, "\x01\x02\x03"s}};
  for (const TWriterSide& w : handlers) {
    SCOPED_TRACE(std::to_string(w.R) + (w.AES ? " AES" : " RC4") + (w.ID.empty() ? "" : " with /ID"));
    std::string file = EncryptedFile(w, !w.ID.empty());
    for (std::u16string_view pw : {u"user", u"owner"}) {
      TPDFDocument d;
      ASSERT_EQ(d.LoadFromBytes(file, pw), TLoadResult::Loaded);
      EXPECT_EQ(d.GetInfoEntry("Title"), "Tiny title");
      TPDFStream* content = As<TPDFStream>(d.ObjectByNumber(5));
      ASSERT_NE(content, nullptr);
      EXPECT_EQ(content->DecodeStream(), "BT /F1 12 Tf 10 50 Td (Secret text) Tj ET");
    }
    TPDFDocument wrong;
    EXPECT_EQ(wrong.LoadFromBytes(file, u"wrong"), TLoadResult::PasswordNotAccepted);
  }
}

// A rebuilt encrypted file (startxref misses its cross-reference stream)
// reads its object streams once the password gave the key.
TEST(DocumentSecurity, RebuiltFilesReadTheirObjectStreamsWithTheKey) {
  const TWriterSide w{2, 3, 128, false, "\x05\x06"s};
  const int32_t p = -4;
  std::string o = w.Owner("user", "owner");
  std::string key = w.FileKey("user", o, p);
  size_t first;
  std::string packed =
      test::ObjectStreamData(2,
                             {"<< /Type /Catalog /Pages 3 0 R >>", "<< /Type /Pages /Count 1 /Kids [4 0 R] >>",
                              "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 300 400] /Contents 5 0 R >>"},
                             first);
  std::string stored = w.Encrypt(key, 1, packed);
  std::string content = w.Encrypt(key, 5, "BT (Secret) Tj ET");
  const std::string id = std::string("<").append(testing::Hex(w.ID)).append(">");
  auto object = [](int Num, const std::string& Body) { return std::to_string(Num) + " 0 obj\n" + Body + "\nendobj\n"; };
  auto stream = [](const std::string& Entries, const std::string& Data) {
    return "<< " + Entries + " /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data + "\nendstream";
  };
  std::string file = "%PDF-1.5\n";
  file += object(1, stream("/Type /ObjStm /N 3 /First " + std::to_string(first), stored));
  file += object(5, stream("", content));
  file += object(6, w.Dictionary(o, w.UserValue(key), p));
  file +=
      object(7, stream("/Type /XRef /Size 8 /W [1 2 1] /Root 2 0 R /Encrypt 6 0 R /ID [" + id + " " + id + "]", ""));
  file += "startxref\n999999\n%%EOF\n";
  TPDFDocument d;
  ASSERT_EQ(d.LoadFromBytes(file, u"user"), TLoadResult::Loaded);
  EXPECT_TRUE(d.Rebuilt());
  ASSERT_NE(d.GetPagesRoot(), nullptr);
  TPDFDictionary* page = As<TPDFDictionary>(d.ObjectByNumber(4));
  ASSERT_NE(page, nullptr);
  TPDFStream* contents = As<TPDFStream>(DictGet(page, "Contents", true));
  ASSERT_NE(contents, nullptr);
  EXPECT_EQ(contents->DecodeStream(), "BT (Secret) Tj ET");
  TPDFDocument wrong;
  EXPECT_EQ(wrong.LoadFromBytes(file, u"wrong"), TLoadResult::PasswordNotAccepted);
}

// A rebuilt file whose last trailer names nothing takes /Root and /Encrypt
// from an earlier one; the catalogs read while looking do not fix the
// encryption state before the trailer names the dictionary.
TEST(DocumentSecurity, RebuiltFilesTakeEncryptFromAnEarlierTrailer) {
  const TWriterSide w{2, 3, 128, false, "\x05\x06"s};
  std::string file = EncryptedFile(w, true);
  file = file.substr(0, file.find("startxref")) + "trailer\n<< /Size 9 >>\n%%EOF\n";
  TPDFDocument d;
  ASSERT_EQ(d.LoadFromBytes(file, u"user"), TLoadResult::Loaded);
  EXPECT_TRUE(d.Rebuilt());
  EXPECT_EQ(d.GetInfoEntry("Title"), "Tiny title");
}

// Crypt filters that leave strings or streams in clear (/Identity): a file
// whose filters encrypt only its embedded files opens with any password and
// reads as plain; one whose strings are in clear decrypts its streams alone.
TEST(DocumentSecurity, IdentityCryptFilters) {
  test::TPdfBuilder plain = test::SimpleDocument({"BT /F1 12 Tf 10 50 Td (Open text) Tj ET"});
  plain.Set(6, "<< /Title (Plain title) >>");
  plain.Info = 6;
  int enc = plain.Add(
      "<< /Filter /Standard /V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 /Length 16 /AuthEvent /EFOpen >> >> "
      "/StmF /Identity /StrF /Identity /EFF /StdCF /O <" +
      std::string(64, 'A') + "> /U <" + std::string(64, 'B') + "> /P -4 >>");
  plain.TrailerExtra = "/Encrypt " + std::to_string(enc) + " 0 R /ID [<0102> <0102>]";
  for (std::u16string_view pw : {u"", u"anything"}) {
    TPDFDocument d;
    ASSERT_EQ(d.LoadFromBytes(plain.Build(), pw), TLoadResult::Loaded);
    EXPECT_EQ(d.SecurityState(), 3);
    EXPECT_FALSE(d.EncryptionActive());
    EXPECT_EQ(d.GetInfoEntry("Title"), "Plain title");
    TPDFStream* content = As<TPDFStream>(d.ObjectByNumber(5));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->DecodeStream(), "BT /F1 12 Tf 10 50 Td (Open text) Tj ET");
  }

  const TWriterSide w{4, 4, 128, false, "\x01\x02"s};
  const int32_t p = -4;
  std::string o = w.Owner("user", "owner");
  std::string key = w.FileKey("user", o, p);
  test::TPdfBuilder b = test::SimpleDocument({""});
  b.SetStream(5, "", w.Encrypt(key, 5, "BT /F1 12 Tf 10 50 Td (Secret text) Tj ET"));
  b.Set(6, "<< /Title (Clear title) >>");
  b.Info = 6;
  enc = b.Add("<< /Filter /Standard /V 4 /R 4 /Length 128 /O <" + testing::Hex(o) + "> /U <" +
              testing::Hex(w.UserValue(key)) +
              "> /P -4 /StmF /StdCF /StrF /Identity /CF << /StdCF << /CFM /V2 /Length 16 >> >> >>");
  b.TrailerExtra = "/Encrypt " + std::to_string(enc) + " 0 R /ID [<0102> <0102>]";
  TPDFDocument d;
  ASSERT_EQ(d.LoadFromBytes(b.Build(), u"user"), TLoadResult::Loaded);
  EXPECT_EQ(d.GetInfoEntry("Title"), "Clear title");
  TPDFStream* content = As<TPDFStream>(d.ObjectByNumber(5));
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->DecodeStream(), "BT /F1 12 Tf 10 50 Td (Secret text) Tj ET");
  TPDFDocument wrong;
  EXPECT_EQ(wrong.LoadFromBytes(b.Build(), u"wrong"), TLoadResult::PasswordNotAccepted);
}

TEST(DocumentSecurity, UnencryptedFilesTakeOnlyTheEmptyPassword) {
  test::TPdfBuilder b = test::SimpleDocument({"BT ET"});
  TPDFDocument d;
  EXPECT_EQ(d.LoadFromBytes(b.Build(), u"ignored"), TLoadResult::Loaded);
  std::string key;
  EXPECT_TRUE(d.CheckUserPassword(u"", key));
  EXPECT_FALSE(d.CheckUserPassword(u"x", key));
  EXPECT_EQ(d.SecurityState(), 0);
  EXPECT_FALSE(d.EncryptionActive());
}

}  // namespace
}  // namespace pagelore
