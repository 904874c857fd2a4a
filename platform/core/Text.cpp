/*
 * Locale-free ASCII text helpers: the private character functions know just a-z, A-Z, 0-9 and
 * underscore, so a byte from 0x80 up is never folded and never accepted in an identifier.
 */
#include "platform/core/Text.h"

#include <algorithm>
#include <charconv>

namespace cp {

namespace {
constexpr char Upper(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C; }
constexpr bool IsAlpha(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; }
constexpr bool IsDigit(char C) { return C >= '0' && C <= '9'; }
}  // namespace

bool IsValidIdent(std::string_view S) {
  if (S.empty() || !IsAlpha(S[0])) return false;
  return std::all_of(S.begin() + 1, S.end(), [](char C) { return IsAlpha(C) || IsDigit(C); });
}

int CompareText(std::string_view A, std::string_view B) {
  size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    // Compared as unsigned, bytes from 0x80 up sort after ASCII even where char is signed.
    auto X = static_cast<unsigned char>(Upper(A[I]));
    auto Y = static_cast<unsigned char>(Upper(B[I]));
    if (X != Y) return X < Y ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

std::string UpperCase(std::string_view S) {
  std::string R(S);
  for (char& C : R) C = Upper(C);
  return R;
}

std::string IntToStr(int64_t V) {
  // The longest result, the minimum int64_t, takes 20 characters, so to_chars always has room.
  char Buf[24];
  auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, V);
  return std::string(Buf, End);
}

}  // namespace cp
