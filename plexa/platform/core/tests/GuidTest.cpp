/*
 * Checks the conversion between GUID text and the fields of a TGUID. One parser stands behind
 * three entries: TryParse answers with an empty optional on bad text, FromString raises, and
 * MakeGUID runs at compile time. The tests cover the field layout, equality and malformed text,
 * and the assertions at the end repeat a few cases during compilation.
 */
#include <plexa/platform/core/Guid.h>

#include <gtest/gtest.h>

#include <plexa/platform/core/Errors.h>

namespace cp {
namespace {

constexpr TGUID Sample = MakeGUID("{2BFF1BE1-1698-4CFA-A427-9E0801C5B357}");

TEST(GuidTest, ParsesFieldsInTheirLayoutAndPrintsBack) {
  EXPECT_EQ(Sample.D1, 0x2BFF1BE1u);
  EXPECT_EQ(Sample.D2, 0x1698u);
  EXPECT_EQ(Sample.D3, 0x4CFAu);
  // D4 holds single bytes in the order of the text, the group "A427" first and then the last
  // twelve digits.
  EXPECT_EQ(Sample.D4, (std::array<uint8_t, 8>{0xA4, 0x27, 0x9E, 0x08, 0x01, 0xC5, 0xB3, 0x57}));
  EXPECT_EQ(Sample.ToString(), "{2BFF1BE1-1698-4CFA-A427-9E0801C5B357}");
  // Hex digits are read in either case, while ToString writes capitals.
  EXPECT_EQ(TGUID::FromString("{2bff1be1-1698-4cfa-a427-9e0801c5b357}"), Sample);
}

// Changes one bit in one byte at a time and expects inequality. Byte 5, for example, is the upper
// byte of D2: 1u << 8 turns 0x1698 into 0x1798.
TEST(GuidTest, EqualOnlyWhenEverySixteenBytesAgree) {
  for (int Byte = 0; Byte < 16; ++Byte) {
    TGUID Other = Sample;
    if (Byte < 4)
      Other.D1 ^= 1u << (8 * Byte);
    else if (Byte < 6)
      Other.D2 = static_cast<uint16_t>(Other.D2 ^ (1u << (8 * (Byte - 4))));
    else if (Byte < 8)
      Other.D3 = static_cast<uint16_t>(Other.D3 ^ (1u << (8 * (Byte - 6))));
    else
      Other.D4[static_cast<size_t>(Byte - 8)] ^= 0x80;
    EXPECT_NE(Other, Sample) << "byte " << Byte;
  }
  TGUID Copy = Sample;
  EXPECT_EQ(Copy, Sample);
}

TEST(GuidTest, MalformedTextIsRefused) {
  // Many cases keep the right length of 38 characters, so a length check alone would let them
  // pass: "{1234567-81234-..." merely has its first dash one place early.
  const char* Cases[] = {
      "",
      "2BFF1BE1-1698-4CFA-A427-9E0801C5B357",
      "{2BFF1BE1-1698-4CFA-A427-9E0801C5B35}",
      "{2BFF1BE1-1698-4CFA-A427-9E0801C5B3577}",
      "{2BFF1BE1+1698-4CFA-A427-9E0801C5B357}",
      "{2BFF1BE1-1698-4CFA-A427-9E0801C5B35G}",
      "(2BFF1BE1-1698-4CFA-A427-9E0801C5B357)",
      // Dashes only at the four places, hex digits everywhere else.
      "{--234567-1234-1234-1234-123456789012}",
      "{12345678-1234-1234-1234-1234567890--}",
      "{1234567-81234-1234-1234-123456789012}",
      "{12345678-123-41234-1234-123456789012}",
      "{12345678-1234-1234-1234-12345678901-}",
      "{12345678-1234-1234-1234--23456789012}",
      "{-2345678-1234-1234-1234-123456789012}",
      "{12345678-1234-1234-1234-1234567-9012}",
      "{12345678-1234-1234-1234-123456789012 ",
      "{ 2345678-1234-1234-1234-123456789012}",
      "{12345678-1234-1234-1234-12345678901x}",
  };
  for (const char* Bad : Cases) {
    EXPECT_FALSE(TGUID::TryParse(Bad).has_value()) << Bad;
    EXPECT_THROW(TGUID::FromString(Bad), EConvertError) << Bad;
  }
  // An embedded zero byte is no hex digit either.
  const std::string_view Zero("{12345678-1234-1234-1234-12345678901\0}", 38);
  // The view was given its length, 38, explicitly; built from the literal alone it would end at
  // the zero byte and fail for being short instead.
  EXPECT_FALSE(TGUID::TryParse(Zero).has_value());
}

// The parser runs at compile time for MakeGUID: the same answers there.
static_assert(TGUID::TryParse("{2BFF1BE1-1698-4CFA-A427-9E0801C5B357}").has_value());
// A wrong answer here stops the build, before any test can run.
static_assert(!TGUID::TryParse("{--234567-1234-1234-1234-123456789012}").has_value());
static_assert(!TGUID::TryParse("{12345678-1234-1234-1234-1234567890--}").has_value());

}  // namespace
}  // namespace cp
