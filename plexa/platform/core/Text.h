// Text helpers shared by the platform: identifier checks, letter-case-insensitive comparison
// (ASCII letters only, as component and property names are ASCII) and number formatting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace cp {

// A letter or underscore, then letters, digits and underscores.
bool IsValidIdent(std::string_view S);

// <0, 0, >0 comparing A and B with ASCII letters folded to upper case.
int CompareText(std::string_view A, std::string_view B);

// A hash of a name for the name indexes, eight bytes at a step (names are short and looked up
// often). Each byte is masked with the matching byte of Mask first: NameFold makes the hash
// ignore letter case as SameText does (a letter and its capital differ in bit 5 alone; a few
// other pairs of bytes then share a hash too).
inline constexpr uint64_t NameFold = ~0x2020202020202020ull;
inline size_t NameHash(std::string_view S, uint64_t Mask = ~0ull) {
  uint64_t H = 0x9E3779B97F4A7C15ull ^ S.size();
  size_t I = 0;
  for (; I + 8 <= S.size(); I += 8) {
    uint64_t W;
    std::memcpy(&W, S.data() + I, sizeof W);
    H = (H ^ (W & Mask)) * 0xFF51AFD7ED558CCDull;
    H ^= H >> 29;
  }
  if (I < S.size()) {
    uint64_t W = 0;
    for (size_t K = 0; I + K < S.size(); ++K)
      W |= static_cast<uint64_t>(static_cast<unsigned char>(S[I + K])) << (8 * K);
    H = (H ^ (W & Mask)) * 0xFF51AFD7ED558CCDull;
  }
  return static_cast<size_t>(H ^ (H >> 32));
}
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
