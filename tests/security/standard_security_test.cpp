#include "security/standard_security.h"

#include <gtest/gtest.h>

#include <vector>

#include "security/aes.h"
#include "tests/security/hex.h"

namespace pagelore {
namespace {

using testing::Hex;
using testing::Unhex;

const std::string kLongPassword = "Long-password-" + std::string(150, 'x');
const std::string kTitle = "Tiny title";
const std::string kContents = "BT /F1 12 Tf 10 50 Td (Secret text) Tj ET\n";

// One encrypted copy of a one-page file whose /Info (object 2) has the title
// kTitle and whose content stream (object 5) holds kContents. Byte strings are
// hexadecimal; FileKey is the key qpdf reports for the file.
struct TFixture {
  const char* Name;
  int32_t V, R, KeyLength;
  TCipher Cipher;
  bool EncryptMetadata;
  int32_t P;
  const char *O, *U, *OE, *UE, *Perms, *ID;
  std::string User, Owner;
  const char* FileKey;
  const char* Title;     // the encrypted /Title string
  const char* Contents;  // the stored stream data

  TEncryptParams Params() const {
    TEncryptParams p;
    p.V = V;
    p.R = R;
    p.KeyLength = KeyLength;
    p.O = Unhex(O);
    p.U = Unhex(U);
    p.OE = Unhex(OE);
    p.UE = Unhex(UE);
    p.Perms = Unhex(Perms);
    p.P = P;
    p.EncryptMetadata = EncryptMetadata;
    p.Cipher = Cipher;
    p.FirstID = Unhex(ID);
    return p;
  }
};

// Written by qpdf 11 (--encrypt with 40, 128 and 256 bits, --use-aes, --force-V4,
// --force-R5, --cleartext-metadata, --print=none --modify=none), except the two
// rc4_64 files, which no installed tool writes: they were built with /Length 64
// and checked to open in pdftotext and mutool. rc4_64_r3 derives its owner key
// from whole digests, rc4_64_r3_peer from the first n bytes of each.
const std::vector<TFixture>& Fixtures() {
  static const std::vector<TFixture> fixtures = {
      {"rc4_40_r2", 1, 2, 40, TCipher::RC4, true, -4,
       "94e8094419662a774442fb072e3d9f19e9d130ec09a4d0061e78fe920f7ab62f",
       "2aa12f26bcf1a217c0f1ee491745f646671475ae85bddf3e3c1a45a8457391cb", "", "", "",
       "31415926535897932384626433832795", "user", "owner", "ee4fd3a223", "ab5a300c2ff4f0bf6973",
       "0c094c8bc76c6b44cdb95b4d33b91d2f933d84836e474a5ddd2367953a5c5f6c8237506a66bbe7c620e6"},
      {"rc4_40_r2_empty", 1, 2, 40, TCipher::RC4, true, -4,
       "c92422687facee686e373f10b5c7d04738053152f7e2ee30e11c69ec442576ab",
       "b3d9fa366906ef42f354c6deb74c59075eaf334eb7c04356ba0d7f3dd8b51d0a", "", "", "",
       "31415926535897932384626433832795", "", "owner", "0e7b66938a", "eec7d85e7418ed11a635",
       "2f47a7201fc17e6de6a70616b1e0ebbfed1eaf39f3d9b7c7559fd5a9d1607ed5d365068aabd0287a790b"},
      {"rc4_128_r3", 2, 3, 128, TCipher::RC4, true, -4,
       "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
       "763f954d16622015ee88b60b3eb8f7590122456a91bae5134273a6db134c87c4", "", "", "",
       "31415926535897932384626433832795", "user", "owner", "55831911f0f2b9a08ac3cbcc766166db", "afc8e87622e511e075f6",
       "ec55ee87d55ab9f2419271bf30d824104e6bc18b80bf01cb58e7185867da671730ffd0b76198e2b9bad9"},
      {"rc4_128_r4", 4, 4, 128, TCipher::RC4, true, -4,
       "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
       "763f954d16622015ee88b60b3eb8f7590122456a91bae5134273a6db134c87c4", "", "", "",
       "31415926535897932384626433832795", "user", "owner", "55831911f0f2b9a08ac3cbcc766166db", "afc8e87622e511e075f6",
       "ec55ee87d55ab9f2419271bf30d824104e6bc18b80bf01cb58e7185867da671730ffd0b76198e2b9bad9"},
      {"aes128_r4", 4, 4, 128, TCipher::AES128, true, -4,
       "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
       "763f954d16622015ee88b60b3eb8f7590122456a91bae5134273a6db134c87c4", "", "", "",
       "31415926535897932384626433832795", "user", "owner", "55831911f0f2b9a08ac3cbcc766166db",
       "94cff6ebcddc980a40a83b905a2070eb46a02f97fb1aefcd93a56bfda9c7aee6",
       "0df98137f74145e25d30e215fb161a482c078fc1be733f01cf08d4583f8907f51f173fd05331a89b0e7033adfeec5d1e83dd952f5026511"
       "26b039ea6713051e9"},
      {"aes128_r4_clear", 4, 4, 128, TCipher::AES128, false, -4,
       "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
       "fb8f3661d99bba02de37f0c770ae4d2a0122456a91bae5134273a6db134c87c4", "", "", "",
       "31415926535897932384626433832795", "user", "owner", "ca7f4da6a3bdc51a30f25e233d3cb9fc",
       "345d23b06c662119514ecbd9d4c66614dc86a05c4e29eb4874684d0402939b91",
       "917e0d8457eb69326fcb4638dc9e6a8c44641d232ebcdd79a0dcdcf41f54c8fc476fb18d34ca85c897e0efde32d49a895635a42070b8fd1"
       "416b7bcac0ae6c94f"},
      {"aes256_r5", 5, 5, 256, TCipher::AES256, true, -4,
       "c8728719c97d17e1efd28659d09788076d1596ef88f2e8727272cb0984932e8925dea161ce274147cbbd5c17c805f45c",
       "29e380aa00cbe206a0e8ff443b321bac32292a23d1c2357a7bdb1e1732aceba40bc033323d7cd8bb89e2b0842ba1687f",
       "26c068cfad9de52ab1fa29bf5a72c9f77ab1a3a07ecf09af762fb023efc2c8b1",
       "c6c1715e8acaf1808a7e9bb994d206a0f1f14fdf893ba414d09183ce72692499", "4fb00aeb31d158b77fdc2e2f173de968",
       "31415926535897932384626433832795", "user", "owner",
       "69e5f647973d34d5c5d68904c4d530e6d58a376ad48d29c5e31c75e6e5871b36",
       "aaf7b0b8ee7c5b872601074292385ac5efdc2fb38899077ec6be506c2ec9c8e2",
       "a583f8b4159800852af29cfa3556155677add5d79473ca32d95dd77c9d0e3d8cb5b32720bbb179296996888600e058f5a9103ab74bbfa35"
       "729361e5777a3026f"},
      {"aes256_r6", 5, 6, 256, TCipher::AES256, true, -3376,
       "19edbe5ff2e9eab8d5727191976a9ca749e8890d142f6d28f0691727f09624cc29032cc38d00be528f2c855b798e9a91",
       "cb6e72e744050cb6a6c8ee6161fbecfd03568b6dcc88ac7f5c85e5eb0966e075ffe6b639ee5174bd1d9049a8253ae4d9",
       "4bf2dd5ca7afe22243d83b84c5e3f6156c827f010d59d29898fb89a98a9ad46a",
       "93dea616fc5d89823237ae4e5e20fde8b26816b8390868272ba52f9397678aa8", "d44962b491f9badd16f9a6af5f97a6bf",
       "31415926535897932384626433832795", "user", "owner",
       "9fc7af27b5ae65e3c4e856e9e41eb943bda1def0fd577302c6c578bedded2709",
       "3512e44a6a9d7967c762074d82131c1f4ae4c6c810e1b92dbce7460314b4aa26",
       "464958dc527c6b04c1497895b83db2e640a76d3d76a7d8ff0c21319060d168f759daa3cfcad9587dadb845aedc2ea86c1d03aa88ac5eaa9"
       "f0c6bd619f9928dcb"},
      {"rc4_64_r3", 2, 3, 64, TCipher::RC4, true, -1340,
       "3fc8449fc2f825a0b04767c6d3e6940fb7daed6a2cd334d477012a0cf76ea0eb",
       "1cd2f806205d5e38e2d711dfaf60c0ee00000000000000000000000000000000", "", "", "",
       "0123456789abcdeffedcba9876543210", "user64", "owner64", "e3ce9db4562dce72", "3b564aa5bb816e700286",
       "2cfaa8e7df5dfeb278bb7e0664c13fbbaf54aeb67463371aada7ad5c94797314dbefca3d05f4e7d37c8a"},
      {"rc4_64_r3_peer", 2, 3, 64, TCipher::RC4, true, -1340,
       "a543354f43855531f1960b109d6fc25f6ba2699e8f30ff2a971439a4c26953e7",
       "1864020568922d57668f20e3ddb9d86200000000000000000000000000000000", "", "", "",
       "0123456789abcdeffedcba9876543210", "user64", "owner64", "570986b0a713f305", "bc39b702e2655711a3c4",
       "3feb5feb97cf9aed9fec52910b6b5515ed99060364f5f56c972d5f1e0d45cc193079a1a6e3ef31d37fe7"},
      {"rc4_128_r3_long", 2, 3, 128, TCipher::RC4, true, -4,
       "32bf884a8d362ca5da4cb16b4108f83aac62a75490e6abb9eef03340c601b7f7",
       "291cbd41b29120bfece3484fb57ad9f10122456a91bae5134273a6db134c87c4", "", "", "",
       "31415926535897932384626433832795", kLongPassword, "owner", "c6630e40c8c08b3fa9ef50f057fee665",
       "571b8b1b7420de522387", "495bf36d2cc3723d41da9fb75faef833b703777831e328f946614236634b48af06732a357bf02e82c1ec"},
      {"aes256_r6_127", 5, 6, 256, TCipher::AES256, true, -4,
       "d1ed42fb3c909471ba25478280a6607406dfa74d8da5c14ad4af21e20d3c1170fb498cd1e7b6313338d724e0779a89d2",
       "eac3de2df5423f1bb3e26625b0fbb64fdd619a0a6699a80084f1ca480012d2bb8c61767685b2a7ca1c7d59b8935088e4",
       "71d2aaa334d1c6cb6ff28b38600f50f932f4b779f38b6b06c7b5dd526a56eb06",
       "583afbc4750daef9ae2842ec903b2a43fc6eec237c8c2e77367061934ae4ed80", "089fc6de03df8ae506041dd6c6daae38",
       "31415926535897932384626433832795", kLongPassword.substr(0, 127), "owner",
       "04a442c6f0d293c0c9d13a8c20f5cb80c7369801e0a71ee9a3808e492ee01533",
       "e9bcc9ad100557588a2fd005f481028cd3dc2e72b32182a84fed7ea939826d05",
       "a8af9fe6ace5e0911716180d8a034da0f893cf999921f4184d59f61159e6825c3f1215fc014c2c91b8e0b89f9d8cc7c9309361d7fd23732"
       "5923dee5dd17ef472"},
      {"aes256_r6_utf8", 5, 6, 256, TCipher::AES256, true, -4,
       "d605202c33136198f33552fe4fcffdfd3f5a8ba9b8b7db22de36443fd7e57744f84a3cfa57b8c7bdd0a6f67788e89e86",
       "99cffa3f4a288a9c76a0ca5997aced8f973e263223caf1260c76b282fa877658c15f6d92091a43c696e9696de1f2f6fa",
       "b10cfad6a49d7f7447b756d428a62938434e60c3b6b9bf2655e285707205fb8e",
       "64687c255ef85ce2fcfca1ec78d7e03ecfc4a878b5eefa0ea480c79d1a459635", "997175ca5e9b149e18280553ff14ee03",
       "31415926535897932384626433832795", "p\xc3\xa4ssw\xc3\xb6rd\xe2\x82\xac", "\xce\xbfwner-\xce\xa9",
       "7a634c34982233f14fa8aa172d47e9c2b4b1029651a22a1159542670d37b07e7",
       "47c38ad6f36d272b9205597178edf3ae7a4b06f73c3528d28d7eaca5165576e5",
       "51a1f306e636f87e04bc526ff65260e6e2c6d08adabdcfab02839022f021d4ec3a4b5e28646fd4591588a94da5e4e92f1a7c4f210475d35"
       "a860ec973c23cb871"},
      {"rc4_128_r3_latin", 2, 3, 128, TCipher::RC4, true, -4,
       "0e34955ed7b03fb2818490476b500a03b01a917a1764d2c9b8a64b8e6e11f10f",
       "b1fd10896fd63d357cd5c51b3ef114230122456a91bae5134273a6db134c87c4", "", "", "",
       "31415926535897932384626433832795", "p\xe4ssw\xf6rd", "owner", "0cd37117f1a98f7e3f755e4e15b1fd75",
       "fbc2405f259b7d9af406", "3c756c2da3f75ef5485702bd95a71f9ce9c4dec40e0812366bc5c1d32ed7124e1a21dea42984a6fa78bf"},
  };
  return fixtures;
}

const TFixture& Fixture(std::string_view Name) {
  for (auto& f : Fixtures())
    if (f.Name == Name) return f;
  throw std::runtime_error("no fixture");
}

TEST(StandardSecurity, FixturesOpenWithTheirPasswordsAndDecrypt) {
  for (auto& f : Fixtures()) {
    SCOPED_TRACE(f.Name);
    TEncryptParams params = f.Params();
    std::string key;
    ASSERT_TRUE(CheckUserPassword(params, f.User, key));
    EXPECT_EQ(Hex(key), f.FileKey);
    key = "stale";
    ASSERT_TRUE(CheckOwnerPassword(params, f.Owner, key));
    EXPECT_EQ(Hex(key), f.FileKey);

    EXPECT_EQ(DecryptBytes(f.Cipher, ObjectKey(params, key, 2, 0), Unhex(f.Title)), kTitle);
    EXPECT_EQ(DecryptBytes(f.Cipher, ObjectKey(params, key, 5, 0), Unhex(f.Contents)), kContents);
    // Below AES-256 every object has a key of its own.
    if (f.Cipher != TCipher::AES256) {
      EXPECT_NE(DecryptBytes(f.Cipher, ObjectKey(params, key, 3, 0), Unhex(f.Title)), kTitle);
    }
  }
}

TEST(StandardSecurity, WrongPasswordsAreRefusedAndLeaveNoKey) {
  for (auto& f : Fixtures()) {
    SCOPED_TRACE(f.Name);
    TEncryptParams params = f.Params();
    for (const std::string& wrong : {std::string("wrong"), std::string(), f.Owner + "x"}) {
      if (wrong == f.User) continue;
      std::string key = "stale";
      EXPECT_FALSE(CheckUserPassword(params, wrong, key)) << Hex(wrong);
      EXPECT_EQ(key, "");
      key = "stale";
      EXPECT_FALSE(CheckOwnerPassword(params, wrong, key)) << Hex(wrong);
      EXPECT_EQ(key, "");
    }
    // The owner password is not a user password, nor the other way round.
    std::string key;
    EXPECT_FALSE(CheckUserPassword(params, f.Owner, key));
    EXPECT_FALSE(CheckOwnerPassword(params, f.User, key));
  }
}

// Only the first 32 (revisions 2 to 4) or 127 (revisions 5, 6) bytes count.
TEST(StandardSecurity, PasswordLengthCuts) {
  struct {
    const char* fixture;
    size_t length;
    bool accepted;
  } cases[] = {
      {"rc4_128_r3_long", 32, true}, {"rc4_128_r3_long", 31, false}, {"rc4_128_r3_long", 33, true},
      {"aes256_r6_127", 164, true},  {"aes256_r6_127", 127, true},   {"aes256_r6_127", 126, false},
      {"aes256_r6_127", 128, true},
  };
  for (auto& c : cases) {
    std::string key;
    EXPECT_EQ(CheckUserPassword(Fixture(c.fixture).Params(), kLongPassword.substr(0, c.length), key), c.accepted)
        << c.fixture << " " << c.length;
  }
}

// The bytes are compared as given: revision 6 files of current writers expect
// UTF-8, older revisions a single-byte encoding.
TEST(StandardSecurity, PasswordBytesAreTakenAsGiven) {
  std::string key;
  EXPECT_FALSE(CheckUserPassword(Fixture("aes256_r6_utf8").Params(), "p\xe4ssw\xf6rd\x80", key));
  EXPECT_FALSE(CheckUserPassword(Fixture("rc4_128_r3_latin").Params(), "p\xc3\xa4ssw\xc3\xb6rd", key));
}

// Each input of the key derivation matters: /P, the first /ID string, /O and
// the FF FF FF FF added when metadata stays in clear.
TEST(StandardSecurity, EveryKeyInputCounts) {
  for (const char* name : {"rc4_40_r2", "rc4_128_r3", "aes128_r4", "aes128_r4_clear"}) {
    SCOPED_TRACE(name);
    const TFixture& f = Fixture(name);
    std::string key;
    TEncryptParams p = f.Params();
    p.P ^= 4;
    EXPECT_FALSE(CheckUserPassword(p, f.User, key));
    p = f.Params();
    p.FirstID[0] ^= 1;
    EXPECT_FALSE(CheckUserPassword(p, f.User, key));
    p = f.Params();
    p.O[31] ^= 1;
    EXPECT_FALSE(CheckUserPassword(p, f.User, key));
    p = f.Params();
    p.EncryptMetadata = !p.EncryptMetadata;
    EXPECT_FALSE(CheckUserPassword(p, f.User, key));
  }
}

// Revision 2 with a 40-bit key compares all 32 bytes of /U, later revisions
// only the first 16 (writers fill the rest freely).
TEST(StandardSecurity, UComparisonLength) {
  std::string key;
  TEncryptParams r2 = Fixture("rc4_40_r2").Params();
  r2.U[20] ^= 1;
  EXPECT_FALSE(CheckUserPassword(r2, "user", key));
  r2.U = r2.U.substr(0, 31);
  EXPECT_FALSE(CheckUserPassword(r2, "user", key));

  TEncryptParams r3 = Fixture("rc4_128_r3").Params();
  r3.U[20] ^= 1;
  EXPECT_TRUE(CheckUserPassword(r3, "user", key));
  r3.U = r3.U.substr(0, 16);
  EXPECT_TRUE(CheckUserPassword(r3, "user", key));
  r3.U[15] ^= 1;
  EXPECT_FALSE(CheckUserPassword(r3, "user", key));
  r3.U = r3.U.substr(0, 15);
  EXPECT_FALSE(CheckUserPassword(r3, "user", key));
}

TEST(StandardSecurity, KeyBytes) {
  struct {
    TCipher cipher;
    int32_t bits;
    int bytes;
  } cases[] = {
      {TCipher::RC4, 40, 5},      {TCipher::RC4, 41, 5},   {TCipher::RC4, 48, 6},     {TCipher::RC4, 64, 8},
      {TCipher::RC4, 127, 15},    {TCipher::RC4, 128, 16}, {TCipher::RC4, 0, 16},     {TCipher::RC4, 39, 16},
      {TCipher::RC4, 256, 16},    {TCipher::RC4, -40, 16}, {TCipher::AES128, 40, 16}, {TCipher::AES128, 256, 16},
      {TCipher::AES256, 128, 32},
  };
  for (auto& c : cases) {
    TEncryptParams p;
    p.Cipher = c.cipher;
    p.KeyLength = c.bits;
    EXPECT_EQ(KeyBytes(p), c.bytes) << c.bits;
  }
}

TEST(StandardSecurity, UnsupportedRevisionsNeverAccept) {
  for (int32_t r : {0, 1, 7, -1}) {
    TEncryptParams p = Fixture("rc4_128_r3").Params();
    p.R = r;
    std::string key;
    EXPECT_FALSE(CheckUserPassword(p, "user", key)) << r;
    EXPECT_FALSE(CheckOwnerPassword(p, "owner", key)) << r;
    EXPECT_FALSE(CheckUserPassword(p, "", key)) << r;
  }
  // What an unreadable dictionary leaves behind: nothing stored at all.
  for (int32_t r : {2, 3, 4, 5, 6}) {
    TEncryptParams p;
    p.R = r;
    p.Cipher = r >= 5 ? TCipher::AES256 : TCipher::RC4;
    std::string key;
    EXPECT_FALSE(CheckUserPassword(p, "", key)) << r;
    EXPECT_FALSE(CheckOwnerPassword(p, "", key)) << r;
  }
}

// Missing parts of /O and /U count as zeros; a cut /UE still yields a 32-byte key.
TEST(StandardSecurity, DamagedAES256ValuesDoNotCrash) {
  const TFixture& f = Fixture("aes256_r6");
  std::string key;
  TEncryptParams p = f.Params();
  p.U = p.U.substr(0, 36);  // half the validation salt
  EXPECT_FALSE(CheckUserPassword(p, "user", key));
  p = f.Params();
  p.O = p.O.substr(0, 10);
  EXPECT_FALSE(CheckOwnerPassword(p, "owner", key));
  p = f.Params();
  p.UE = p.UE.substr(0, 10);
  EXPECT_TRUE(CheckUserPassword(p, "user", key));
  EXPECT_EQ(key.size(), 32u);
  EXPECT_NE(Hex(key), f.FileKey);
}

TEST(StandardSecurity, PermsReplacePermissions) {
  for (const char* name : {"aes256_r5", "aes256_r6"}) {
    const TFixture& f = Fixture(name);
    TEncryptParams p = f.Params();
    int32_t perms = 12345;
    ASSERT_TRUE(PermsPermissions(p, Unhex(f.FileKey), perms)) << name;
    EXPECT_EQ(perms, f.P) << name;
  }
  const TFixture& f = Fixture("aes256_r6");
  TEncryptParams p = f.Params();
  int32_t perms = 7;
  EXPECT_FALSE(PermsPermissions(p, std::string(32, 'k'), perms));  // wrong key: no "adb"
  EXPECT_FALSE(PermsPermissions(p, "short", perms));
  p.Perms = p.Perms.substr(0, 15);
  EXPECT_FALSE(PermsPermissions(p, Unhex(f.FileKey), perms));
  p = Fixture("aes128_r4").Params();
  p.Perms = f.Params().Perms;
  EXPECT_FALSE(PermsPermissions(p, Unhex(f.FileKey), perms));  // not a revision 5 or 6 file
  EXPECT_EQ(perms, 7);
}

// "adb" must first occur at byte 9 of the decrypted block.
TEST(StandardSecurity, PermsMarkerPosition) {
  const std::string key(32, 'K'), zeroIV(16, '\0');
  struct {
    const char* plain;  // 16 bytes
    bool accepted;
  } cases[] = {
      {"\x01\x02\x03\x04\xff\xff\xff\xff"
       "Tadbxxxx",
       true},
      {"\x01\x02\x03\x04\xff\xff\xff\xff"
       "Fadbxxxx",
       true},
      {"\x01\x02\x03\x04\xff\xff\xff\xff"
       "adbxxxxx",
       false},
      {"\x01\x02\x03\x04\xff\xff\xff\xff"
       "TadXxxxx",
       false},
      {"adb\x04\xff\xff\xff\xffTadbxxxx", false},
  };
  for (auto& c : cases) {
    TEncryptParams p;
    p.R = 6;
    p.Cipher = TCipher::AES256;
    p.Perms = AESEncryptCBC(key, zeroIV, std::string(c.plain, 16));
    int32_t perms = 0;
    EXPECT_EQ(PermsPermissions(p, key, perms), c.accepted) << c.plain;
    EXPECT_EQ(perms, c.accepted ? 0x04030201 : 0) << c.plain;
  }
}

TEST(StandardSecurity, ObjectKeys) {
  TEncryptParams p;
  p.Cipher = TCipher::RC4;
  const std::string fileKey = Unhex("0102030405");
  std::string key = ObjectKey(p, fileKey, 7, 1);
  EXPECT_EQ(key.size(), 10u);  // n + 5
  EXPECT_EQ(ObjectKey(p, Unhex("0102030405060708"), 7, 1).size(), 13u);
  EXPECT_EQ(ObjectKey(p, Unhex("0102030405060708090a0b0c"), 7, 1).size(), 16u);
  // Only the three low bytes of the number and two of the generation count.
  EXPECT_EQ(ObjectKey(p, fileKey, 7 + (1 << 24), 1 + (1 << 16)), key);
  EXPECT_NE(ObjectKey(p, fileKey, 7 + (1 << 16), 1), key);
  EXPECT_NE(ObjectKey(p, fileKey, 7, 1 + (1 << 8)), key);
  // AES-128 keys are salted.
  const std::string key16 = Unhex("000102030405060708090a0b0c0d0e0f");
  std::string rc4Key = ObjectKey(p, key16, 7, 1);
  p.Cipher = TCipher::AES128;
  EXPECT_NE(ObjectKey(p, key16, 7, 1), rc4Key);
  p.Cipher = TCipher::AES256;
  EXPECT_EQ(ObjectKey(p, std::string(32, 'k'), 7, 1), std::string(32, 'k'));
  p.Cipher = TCipher::None;
  EXPECT_EQ(ObjectKey(p, fileKey, 7, 1), "");
  p.Cipher = TCipher::RC4;
  EXPECT_EQ(ObjectKey(p, "", 7, 1), "");
}

// After the IV: whole blocks ending in c bytes of value c (1 to 16).
TEST(StandardSecurity, AESPaddingRule) {
  const std::string key(16, 'k'), iv = Unhex("000102030405060708090a0b0c0d0e0f");
  auto encrypted = [&](const std::string& plain) { return iv + AESEncryptCBC(key, iv, plain); };
  struct {
    std::string plain;  // whole blocks, padding included
    const char* result;
  } cases[] = {
      {std::string("abc") + std::string(13, '\x0d'), "abc"},
      {std::string("0123456789abcdef") + std::string(16, '\x10'), "0123456789abcdef"},
      {std::string("0123456789abcde\x01"), "0123456789abcde"},
      {std::string(16, '\x10'), ""},
      {std::string("0123456789abcde\x00", 16), ""},
      {std::string("0123456789abcde\x11"), ""},
      {std::string("0123456789abc\x03\x02\x03"), ""},
      {std::string("0123456789abcdef") + std::string("\x11", 1) + std::string(15, '\x10'), ""},
  };
  for (auto& c : cases) EXPECT_EQ(DecryptBytes(TCipher::AES128, key, encrypted(c.plain)), c.result) << Hex(c.plain);

  const std::string good = encrypted(std::string("abc") + std::string(13, '\x0d'));
  EXPECT_EQ(DecryptBytes(TCipher::AES128, key, good.substr(0, 31)), "");  // not whole blocks
  EXPECT_EQ(DecryptBytes(TCipher::AES128, key, good + "x"), "");
  EXPECT_EQ(DecryptBytes(TCipher::AES128, key, iv), "");  // nothing after the IV
  EXPECT_EQ(DecryptBytes(TCipher::AES128, key, "short"), "");
  EXPECT_EQ(DecryptBytes(TCipher::AES128, key, ""), "");
  EXPECT_EQ(DecryptBytes(TCipher::AES128, "short key", good), "");
  EXPECT_EQ(DecryptBytes(TCipher::AES256, std::string(32, 'k'), good), "");  // wrong key: bad padding
}

TEST(StandardSecurity, RC4AndNoCipherKeepTheLength) {
  EXPECT_EQ(DecryptBytes(TCipher::RC4, "key", "").size(), 0u);
  EXPECT_EQ(DecryptBytes(TCipher::RC4, "key", "abc").size(), 3u);
  EXPECT_EQ(DecryptBytes(TCipher::RC4, "key", DecryptBytes(TCipher::RC4, "key", "abc")), "abc");
  EXPECT_EQ(DecryptBytes(TCipher::None, "key", "abc"), "abc");
}

}  // namespace
}  // namespace pagelore
