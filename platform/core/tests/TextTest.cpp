/*
 * Pins down the edges of the text helpers: the extremes of number formatting, what an identifier
 * may start with and contain, and the order that case folding gives.
 */
#include "platform/core/Text.h"

#include <gtest/gtest.h>

#include <limits>

namespace cp {
namespace {

TEST(TextTest, IntToStrIsPlainDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-5), "-5");
  EXPECT_EQ(IntToStr(2147483647), "2147483647");
  // This value has no positive counterpart in int64_t, so formatting by negating first would
  // overflow.
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

TEST(TextTest, IdentifiersStartWithALetterOrUnderscore) {
  for (const char* Good : {"A", "_", "Form1", "STestClockComponent1", "a_b_9"})
    EXPECT_TRUE(IsValidIdent(Good)) << Good;
  for (const char* Bad : {"", "1A", "A B", "A.B", "Ä", "-x"}) EXPECT_FALSE(IsValidIdent(Bad)) << Bad;
}

TEST(TextTest, CompareTextFoldsAsciiLettersOnly) {
  EXPECT_EQ(CompareText("Form1", "FORM1"), 0);
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_GT(CompareText("abcd", "ABC"), 0);
  // Letters fold to upper case, so '_' (0x5F) sorts after every letter.
  EXPECT_GT(CompareText("_", "a"), 0);
  EXPECT_TRUE(SameText("x.Y", "X.y"));
  // These bytes differ by 32, as ASCII case pairs do, but lie outside a-z and stay distinct.
  EXPECT_FALSE(SameText("\xe4", "\xc4"));
}

}  // namespace
}  // namespace cp
