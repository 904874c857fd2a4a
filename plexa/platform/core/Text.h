// Text helpers shared by the platform: identifier checks, letter-case-insensitive comparison
// (ASCII letters only, as component and property names are ASCII) and number formatting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cp {

// A letter or underscore, then letters, digits and underscores.
bool IsValidIdent(std::string_view S);

// <0, 0, >0 comparing A and B with ASCII letters folded to upper case.
int CompareText(std::string_view A, std::string_view B);
inline bool SameText(std::string_view A, std::string_view B) {
  return CompareText(A, B) == 0;
}

std::string UpperCase(std::string_view S);

// A C0 control character or DEL: bytes that act on a terminal rather than show.
inline bool IsControlChar(char C) {
  const auto U = static_cast<unsigned char>(C);
  return U < 32 || U == 127;
}
// S with its control characters read as '?', from position From on: how names that may hold
// any byte are shown in messages, listings and graphs.
inline std::string& MaskControlChars(std::string& S, size_t From = 0) {
  for (size_t I = From; I < S.size(); ++I)
    if (IsControlChar(S[I])) S[I] = '?';
  return S;
}

// Appends the UTF-8 encoding of the code point C (at most 0x10FFFF) to S.
void AppendUtf8(std::string& S, char32_t C);

// Decimal text of V: a minus sign for negative values, no leading zeros, no grouping.
std::string IntToStr(int64_t V);

// The default float-to-text conversion: general format with up to 15 significant digits and no
// trailing zeros; fixed notation while the value has at most 15 digits before the point and is
// at least 0.00001 in magnitude, otherwise scientific with an "E", a sign only when negative and
// no leading zeros in the exponent (1E20, 1.5E-6). Not-a-number and infinities give "NAN",
// "INF" and "-INF".
std::string FloatToStr(double V, char DecimalSeparator);
// As above with the user's decimal separator, read once from the environment's locale (the
// C library's locale state, which toolkits change, plays no part).
std::string FloatToStr(double V);
char DefaultDecimalSeparator();

}  // namespace cp
