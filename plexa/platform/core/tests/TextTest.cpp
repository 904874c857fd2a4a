/*
 * Pins down the exact text produced by the core helpers for number formatting, identifier checks,
 * case-blind comparison and masking of control characters. The tests share no state: each feeds
 * literal inputs to one or two helpers and compares the whole result or its sign.
 */
#include <plexa/platform/core/Text.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace cp {
namespace {

TEST(TextTest, IntToStrIsPlainDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-5), "-5");
  EXPECT_EQ(IntToStr(2147483647), "2147483647");
  // The lowest int64_t has no positive counterpart, so a conversion that negates first would
  // overflow here.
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
  // In Latin-1 these bytes are one letter in two cases; bytes above 0x7F are compared unfolded.
  EXPECT_FALSE(SameText("\xe4", "\xc4"));
}

TEST(TextTest, ControlCharactersReadAsQuestionMarksFromTheGivenPlace) {
  // The length 14 is passed because the literal holds a zero byte, which would otherwise end the
  // string early.
  std::string S = std::string("a\x1b[2J\x7f\t\x00\x80\xff\xc3\xa4 ~", 14);
  EXPECT_EQ(MaskControlChars(S), std::string("a?[2J???\x80\xff\xc3\xa4 ~"));
  std::string T = "\n1\n2";
  // The place counts from 0: the line break at 0 lies before 2 and stays, the one at 2 is masked.
  EXPECT_EQ(MaskControlChars(T, 2), "\n1?2");
}

TEST(TextTest, FloatToStrUsesGeneralFormatWithFifteenDigits) {
  struct TCase {
    double Value;
    const char* Expected;
  };
  // Plain notation runs from 0.00001 to just below 1E15; beyond either end the exponent form
  // appears, without plus sign or padding.
  const TCase Cases[] = {
      {0.0, "0"},
      {0.5, "0.5"},
      {-2.5, "-2.5"},
      {100, "100"},
      {static_cast<double>(0.1f), "0.100000001490116"},  // a single widened exactly
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {0.0000099999, "9.9999E-6"},
      {1.5e-6, "1.5E-6"},
      {1e20, "1E20"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {1e15, "1E15"},
      {999999999999999.0, "999999999999999"},
      {9999999999999999.0, "1E16"},  // rounding to 15 digits carries into a new digit
      {-1e-300, "-1E-300"},
      {std::nan(""), "NAN"},
      {HUGE_VAL, "INF"},
      {-HUGE_VAL, "-INF"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(FloatToStr(C.Value, '.'), C.Expected) << C.Value;
  EXPECT_EQ(FloatToStr(0.5, ','), "0,5");
  EXPECT_EQ(FloatToStr(1.5e-6, ','), "1,5E-6");
}

}  // namespace
}  // namespace cp
