/*
 * Checks that reads, writes and seeks move one shared position, and that a read which cannot be
 * filled throws and leaves that position unchanged.
 */
#include <plexa/platform/streaming/Streams.h>

#include <gtest/gtest.h>

#include <cstring>

namespace cp {
namespace {

TEST(StreamsTest, MemoryStreamReadsWritesAndSeeks) {
  TMemoryStream S;
  S.Write("abcdef", 6);
  EXPECT_EQ(S.Size(), 6);
  EXPECT_EQ(S.Seek(2), 2);
  // Overwrites c and d in place, so the size stays 6 and the next seek, -1 from the end, gives 5.
  S.Write("XY", 2);
  EXPECT_EQ(S.Seek(-1, soEnd), 5);
  char C;
  S.Read(&C, 1);
  EXPECT_EQ(C, 'f');
  EXPECT_EQ(S.Remaining(), 0);
  S.Write("g", 1);  // at the end: grows
  EXPECT_EQ(std::string(S.Bytes().begin(), S.Bytes().end()), "abXYefg");
  EXPECT_THROW(S.Seek(-1), EFilerError);
  EXPECT_EQ(S.TakeBytes().size(), 7u);
  EXPECT_EQ(S.Size(), 0);
}

TEST(StreamsTest, ReadingPastTheEndRaisesAndKeepsThePosition) {
  const uint8_t Data[] = {1, 2, 3};
  TMemoryStream M(std::span<const uint8_t>(Data, 3));
  TSpanStream V(Data);
  for (TStream* S : {static_cast<TStream*>(&M), static_cast<TStream*>(&V)}) {
    uint8_t Buf[4] = {};
    S->Seek(1);
    // Two bytes are left after position 1, so a request for three is refused whole.
    EXPECT_THROW(S->Read(Buf, 3), EReadError);
    EXPECT_EQ(S->Position(), 1);
    S->Read(Buf, 2);
    EXPECT_EQ(Buf[1], 3);
    S->Seek(10);  // beyond the end is a position, not a read
    EXPECT_THROW(S->Read(Buf, 1), EReadError);
    EXPECT_EQ(S->Remaining(), 0);
  }
  EXPECT_THROW(V.Write(Data, 1), EWriteError);
}

}  // namespace
}  // namespace cp
