// File access by UTF-16 name: a name with a NUL inside names no file, rather
// than the shorter name before the NUL.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "platform/unicode.h"

namespace pagelore {
namespace {

TEST(PlatformFiles, NamesWithANulNameNoFile) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "pagelore-nul-name-test";
  std::FILE* f = std::fopen(file.string().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  const std::u16string name = Utf8ToUtf16(file.string());
  EXPECT_TRUE(platform::FileExists(name));
  std::u16string withNul = name + u'\0' + u"tail";
  EXPECT_FALSE(platform::FileExists(withNul));
  EXPECT_FALSE(platform::OpenFile(withNul, platform::TFileAccess::Read, platform::TFileShare::Read).Valid());
  EXPECT_FALSE(platform::CreateFile(withNul).Valid());
  EXPECT_FALSE(platform::FileExists(u""));
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace pagelore
