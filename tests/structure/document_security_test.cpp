#include <gtest/gtest.h>

#include "structure/document.h"
#include "support/pdf_builder.h"

namespace pagelore {
namespace {

TEST(DocumentSecurity, UnsupportedHandlersRefuseEveryPassword) {
  const char* dictionaries[] = {
      "<< /Filter /FooBar /V 1 /R 2 /O <00> /U <00> /P -4 >>",
      "<< /Filter /Standard /V 3 /R 3 /O <00> /U <00> /P -4 >>",
      "<< /Filter /Standard /V 4 /R 4 /StmF /StdCF /StrF /Identity /CF << /StdCF << /CFM /AESV2 >> >> >>",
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
