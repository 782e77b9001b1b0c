// The whole of a file as one view: mapped when it is a file, read when it is a
// pipe, refused with a reason when it holds more than the process can.
#include "platform/file_bytes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/unicode.h"
#include "support/pdf_builder.h"

namespace pagelore {
namespace {

std::string Pattern(size_t Size) {
  std::string s(Size, '\0');
  for (size_t i = 0; i < Size; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
  return s;
}

// The read end of a pipe that holds Bytes and is closed behind them. Bytes
// must fit in the pipe's buffer (64 KiB on Linux).
struct TPipe {
  int Fds[2] = {-1, -1};
  explicit TPipe(const std::string& Bytes) {
    if (pipe(Fds) != 0) return;
    EXPECT_EQ(write(Fds[1], Bytes.data(), Bytes.size()), static_cast<ssize_t>(Bytes.size()));
    close(Fds[1]);
  }
  ~TPipe() {
    if (Fds[0] >= 0) close(Fds[0]);
  }
  platform::TFileHandle Handle() const { return {Fds[0]}; }
};

platform::TFileHandle Open(const test::TTempFile& File) {
  return platform::OpenFile(File.Path16(), platform::TFileAccess::Read, platform::TFileShare::Read);
}

TEST(FileBytes, FilesAreMappedAndPipesRead) {
  const std::string bytes = Pattern(200000);
  test::TTempFile file(bytes);
  platform::TFileHandle h = Open(file);
  ASSERT_TRUE(h.Valid());
  // Read from wherever the handle stands: the view starts at the file's start.
  platform::SeekFile(h, 1234, 0);
  TFileBytes mapped;
  std::string reason;
  ASSERT_TRUE(TFileBytes::Read(h, INT64_MAX, mapped, reason, /*CopyBelow=*/0)) << reason;
  platform::CloseFile(h);
  EXPECT_TRUE(mapped.Mapped());
  EXPECT_TRUE(mapped.View() == bytes);  // and still there after the close

  // A pipe has no size and cannot be mapped: it is read to its end, once its
  // first kilobyte shows a PDF header (a pipe of anything else may never end).
  const std::string piped = std::string(1000, ' ') + "%PDF-1.4\n" + Pattern(40000);
  TPipe pipe(piped);
  TFileBytes read;
  ASSERT_TRUE(TFileBytes::Read(pipe.Handle(), INT64_MAX, read, reason)) << reason;
  EXPECT_FALSE(read.Mapped());
  EXPECT_TRUE(read.View() == piped);
  TPipe noHeader(std::string(1020, ' ') + "%PDF-1.4\n" + Pattern(40000));
  EXPECT_FALSE(TFileBytes::Read(noHeader.Handle(), INT64_MAX, read, reason));
  EXPECT_EQ(reason, "is not a PDF file (it has no PDF header)");

  test::TTempFile empty("");
  h = Open(empty);
  TFileBytes none;
  EXPECT_TRUE(TFileBytes::Read(h, INT64_MAX, none, reason));
  platform::CloseFile(h);
  EXPECT_TRUE(none.View().empty());
}

TEST(FileBytes, MoreThanTheLimitIsRefusedWithAReason) {
  test::TTempFile file(Pattern(2000));
  platform::TFileHandle h = Open(file);
  TFileBytes out("left over");
  std::string reason;
  EXPECT_FALSE(TFileBytes::Read(h, 1999, out, reason));
  EXPECT_NE(reason.find("2000 bytes"), std::string::npos) << reason;
  EXPECT_TRUE(out.View().empty());
  EXPECT_TRUE(TFileBytes::Read(h, 2000, out, reason));
  platform::CloseFile(h);

  TPipe pipe(Pattern(3000));
  EXPECT_FALSE(TFileBytes::Read(pipe.Handle(), 1000, out, reason));
  EXPECT_FALSE(reason.empty());
}

TEST(FileBytes, MovesKeepTheView) {
  // Short strings keep their bytes inside the string object itself.
  TFileBytes a(std::string("short"));
  TFileBytes b(std::move(a));
  EXPECT_EQ(b.View(), "short");
  EXPECT_TRUE(a.View().empty());
  TFileBytes c(std::string(100, 'x'));
  c = std::move(b);
  EXPECT_EQ(c.View(), "short");

  test::TTempFile file(Pattern(5000));
  platform::TFileHandle h = Open(file);
  std::string reason;
  ASSERT_TRUE(TFileBytes::Read(h, INT64_MAX, a, reason, /*CopyBelow=*/0));
  platform::CloseFile(h);
  c = std::move(a);
  EXPECT_TRUE(c.Mapped());
  EXPECT_TRUE(c.View() == Pattern(5000));
}

}  // namespace
}  // namespace pagelore
