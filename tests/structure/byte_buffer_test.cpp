#include "structure/byte_buffer.h"

#include <gtest/gtest.h>

namespace pagelore {
namespace {

TEST(ByteBuffer, ReadsAndSeeksWithinTheSource) {
  TByteBuffer b;
  b.SetText("abc def");
  EXPECT_EQ(b.Length(), 7);
  EXPECT_EQ(b.ReadText(2), "ab");
  EXPECT_EQ(b.ReadText(-1), "");
  EXPECT_EQ(b.ReadText(100), "c def");
  EXPECT_TRUE(b.AtEnd());
  EXPECT_EQ(b.ReadChunk(1), "");
  b.SeekTo(8);  // past the end: ignored
  EXPECT_EQ(b.Position(), 7);
  b.SeekTo(-1);
  EXPECT_EQ(b.Position(), 7);
  b.SeekTo(3);
  EXPECT_EQ(b.ByteAt(0), ' ');
  EXPECT_EQ(b.ByteAt(-4), -1);
  EXPECT_EQ(b.ByteAt(4), -1);
  b.Clear();
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Position(), 0);
}

TEST(ByteBuffer, LookAheadDoesNotMove) {
  std::string text = "ab  %x";
  TByteBuffer b;
  b.SetMemory(text);
  EXPECT_EQ(b.SourceKind(), TByteBuffer::TSourceKind::MemoryRange);
  constexpr TByteSet blanks(" %");
  EXPECT_EQ(b.FindByte('%'), 4);
  EXPECT_EQ(b.FindByte('!'), -1);
  EXPECT_EQ(b.FindAnyOf(blanks), 2);
  EXPECT_EQ(b.FindNotIn(blanks), 0);
  b.SeekTo(2);
  EXPECT_EQ(b.FindNotIn(blanks), 3);
  EXPECT_EQ(b.FindByte(' '), 0);
  b.SeekTo(6);
  EXPECT_EQ(b.FindByte('x'), -1);
  EXPECT_EQ(b.Position(), 6);
}

}  // namespace
}  // namespace pagelore
