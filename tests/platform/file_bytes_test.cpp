// The bytes of a file: held when it is small or a pipe, read in pieces when
// it is large (and then a file cut short only makes a read come up short),
// refused with a reason when it holds more than the process can.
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

TEST(FileBytes, LargeFilesAreReadInPiecesSmallOnesAndPipesWhole) {
  const std::string bytes = Pattern(200000);
  test::TTempFile file(bytes);
  platform::TFileHandle h = Open(file);
  ASSERT_TRUE(h.Valid());
  // Read from wherever the handle stands: the bytes start at the file's start.
  platform::SeekFile(h, 1234, 0);
  TFileBytes held, pieces;
  std::string reason;
  ASSERT_TRUE(TFileBytes::Read(h, INT64_MAX, held, reason)) << reason;
  ASSERT_TRUE(TFileBytes::Read(h, INT64_MAX, pieces, reason, /*CopyBelow=*/0)) << reason;
  platform::CloseFile(h);
  EXPECT_TRUE(held.Held());
  EXPECT_TRUE(held.View() == bytes);
  EXPECT_FALSE(pieces.Held());
  EXPECT_TRUE(pieces.View().empty());
  EXPECT_EQ(pieces.Size(), 200000);
  // Still readable after the caller's handle is closed, from anywhere.
  std::string piece(300, '\0');
  pieces.ReadAt(199700, 300, piece.data());
  EXPECT_EQ(piece, bytes.substr(199700));
  pieces.ReadAt(5, 300, piece.data());
  EXPECT_EQ(piece, bytes.substr(5, 300));
  EXPECT_FALSE(pieces.Changed());
  // Another program cuts the file short: the bytes it no longer has read as
  // zeros, and the file says it changed. Held bytes are not touched.
  ASSERT_EQ(truncate(file.Path().c_str(), 1000), 0);
  pieces.ReadAt(900, 300, piece.data());
  EXPECT_EQ(piece, bytes.substr(900, 100) + std::string(200, '\0'));
  EXPECT_TRUE(pieces.Changed());
  EXPECT_FALSE(held.Changed());
  EXPECT_TRUE(held.View() == bytes);

  // A pipe has no size and cannot be mapped: it is read to its end, once its
  // first kilobyte shows a PDF header (a pipe of anything else may never end).
  const std::string piped = std::string(1000, ' ') + "%PDF-1.4\n" + Pattern(40000);
  TPipe pipe(piped);
  TFileBytes read;
  ASSERT_TRUE(TFileBytes::Read(pipe.Handle(), INT64_MAX, read, reason)) << reason;
  EXPECT_TRUE(read.Held());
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

TEST(FileBytes, MovesKeepTheBytes) {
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
  EXPECT_FALSE(c.Held());
  std::string all(5000, '\0');
  c.ReadAt(0, 5000, all.data());
  EXPECT_TRUE(all == Pattern(5000));
}

}  // namespace
}  // namespace pagelore
