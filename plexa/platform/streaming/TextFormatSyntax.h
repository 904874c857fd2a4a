// Inside the text form of descriptions: what its writer (TextFormatWriter.cpp, binary to text)
// and its parser (TextFormatParser.cpp, text to binary) share, so that both spell names, strings
// and floats alike. README.md describes the notation.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <plexa/platform/core/Text.h>

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
#define PLX_NATIVE_EXTENDED 1  // long double is the 80-bit format, in the same byte order
#endif

namespace cp::textformat {

inline bool IsIdentStart(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_';
}
inline bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}
inline bool IsIdentChar(char C) {
  return IsIdentStart(C) || IsDigit(C) || C == '.';
}

// A name that the text can show as it is: letters, digits, underscores and dots.
inline bool IsPlainName(std::string_view S) {
  if (S.empty() || !IsIdentStart(S[0])) return false;
  for (char C : S)
    if (!IsIdentChar(C)) return false;
  return true;
}

// Identifiers that a plain spelling would turn into the values False, True, Null and nil.
inline bool IsSpecialIdent(std::string_view S) {
  return SameText(S, "False") || SameText(S, "True") || SameText(S, "Null") || SameText(S, "nil");
}

// The integer bit of an extended's mantissa, and the mantissa of the standard quiet NaN.
constexpr uint64_t IntegerBit = uint64_t{1} << 63;
constexpr uint64_t QuietNaNMantissa = IntegerBit | (uint64_t{1} << 62);

// ---- Unicode ------------------------------------------------------------------------------

// The length of the well-formed UTF-8 sequence at S[I] and its code point, or 0.
inline size_t Utf8Sequence(std::string_view S, size_t I, uint32_t& Code) {
  auto B = [&](size_t K) { return I + K < S.size() ? static_cast<uint8_t>(S[I + K]) : uint8_t{0}; };
  auto Cont = [&](size_t K) { return (B(K) & 0xC0) == 0x80; };
  uint8_t B0 = B(0);
  if (B0 >= 0xC2 && B0 <= 0xDF && Cont(1)) {
    Code = ((B0 & 0x1Fu) << 6) | (B(1) & 0x3Fu);
    return 2;
  }
  if (B0 >= 0xE0 && B0 <= 0xEF && Cont(1) && Cont(2)) {
    Code = ((B0 & 0x0Fu) << 12) | ((B(1) & 0x3Fu) << 6) | (B(2) & 0x3Fu);
    if (Code < 0x800 || (Code >= 0xD800 && Code <= 0xDFFF)) return 0;
    return 3;
  }
  if (B0 >= 0xF0 && B0 <= 0xF4 && Cont(1) && Cont(2) && Cont(3)) {
    Code = ((B0 & 0x07u) << 18) | ((B(1) & 0x3Fu) << 12) | ((B(2) & 0x3Fu) << 6) | (B(3) & 0x3Fu);
    if (Code < 0x10000 || Code > 0x10FFFF) return 0;
    return 4;
  }
  return 0;
}

inline void AppendUtf16(std::u16string& S, uint32_t Code) {
  if (Code < 0x10000) {
    S += static_cast<char16_t>(Code);
  } else {
    S += static_cast<char16_t>(0xD800 + ((Code - 0x10000) >> 10));
    S += static_cast<char16_t>(0xDC00 + ((Code - 0x10000) & 0x3FF));
  }
}

}  // namespace cp::textformat
