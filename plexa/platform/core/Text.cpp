/*
 * Converts text and numbers without relying on the C library's locale. Letter case is handled for
 * ASCII letters alone, so bytes of multi-byte UTF-8 characters pass through unchanged. Number
 * formatting rests on std::to_chars, whose digits FloatToStr lays out anew; only the default
 * decimal separator comes from the environment.
 */
#include <plexa/platform/core/Text.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <locale>

namespace cp {

namespace {
constexpr char Upper(char C) {
  return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C;
}
constexpr bool IsAlpha(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_';
}
constexpr bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}
}  // namespace

bool IsValidIdent(std::string_view S) {
  if (S.empty() || !IsAlpha(S[0])) return false;
  return std::all_of(S.begin() + 1, S.end(), [](char C) { return IsAlpha(C) || IsDigit(C); });
}

int CompareText(std::string_view A, std::string_view B) {
  size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    if (A[I] == B[I]) continue;  // names in sorted lists share long prefixes
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII. Folding to upper case puts '_'
    // (95) after every letter: "a_" sorts after "AB".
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

void AppendUtf8(std::string& S, char32_t C) {
  auto Byte = [&S](uint32_t B) { S += static_cast<char>(B); };
  if (C < 0x80) {
    Byte(C);
  } else if (C < 0x800) {
    Byte(0xC0 | (C >> 6));
    Byte(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    // Six payload bits go in each continuation byte, the highest first: U+20AC gives E2 82 AC.
    Byte(0xE0 | (C >> 12));
    Byte(0x80 | ((C >> 6) & 0x3F));
    Byte(0x80 | (C & 0x3F));
  } else {
    Byte(0xF0 | (C >> 18));
    Byte(0x80 | ((C >> 12) & 0x3F));
    Byte(0x80 | ((C >> 6) & 0x3F));
    Byte(0x80 | (C & 0x3F));
  }
}

std::string IntToStr(int64_t V) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room.
  char Buf[24];
  auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, V);
  return std::string(Buf, End);
}

std::string FloatToStr(double V, char DecimalSeparator) {
  if (std::isnan(V)) return "NAN";
  if (std::isinf(V)) return V < 0 ? "-INF" : "INF";
  // Also catches negative zero, which would otherwise come out as "-0".
  if (V == 0) return "0";

  constexpr int Precision = 15;
  // d.dddddddddddddde[+-]x, rounded once to the precision. to_chars ignores the C library's
  // locale, which a toolkit may have set from the environment (a decimal comma here would
  // survive into the result).
  char Buf[40];
  auto [End, Ec] =
      std::to_chars(Buf, Buf + sizeof Buf, V, std::chars_format::scientific, Precision - 1);
  std::string_view Text(Buf, static_cast<size_t>(End - Buf));
  bool Negative = Text.front() == '-';
  if (Negative) Text.remove_prefix(1);
  size_t EPos = Text.find('e');
  std::string Digits;
  for (char C : Text.substr(0, EPos))
    if (IsDigit(C)) Digits += C;
  std::string_view ExponentText = Text.substr(EPos + 1);
  // from_chars accepts a minus sign but no plus, and to_chars writes "e+03".
  if (!ExponentText.empty() && ExponentText.front() == '+') ExponentText.remove_prefix(1);
  int Exponent = 0;
  std::from_chars(ExponentText.data(), ExponentText.data() + ExponentText.size(), Exponent);
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();

  std::string R = Negative ? "-" : "";
  // Exponent is taken after rounding, so a carry is already counted: 999999999999999.9 rounds to
  // 1e15 and is written "1E15", while 1e14 stays in fixed notation.
  if (Exponent + 1 <= Precision && Exponent >= -5) {
    if (Exponent >= 0) {
      size_t IntDigits = static_cast<size_t>(Exponent) + 1;
      // Trailing zeros were stripped, so whole numbers get them back: 1500 has digits "15" and
      // exponent 3, hence two zeros. 1234.5 has "12345" and is split after four digits.
      if (Digits.size() <= IntDigits) {
        R += Digits + std::string(IntDigits - Digits.size(), '0');
      } else {
        R += Digits.substr(0, IntDigits);
        R += DecimalSeparator;
        R += Digits.substr(IntDigits);
      }
    } else {
      R += '0';
      R += DecimalSeparator;
      // For 0.00015 the digits are "15" and the exponent -4, so three zeros follow the separator.
      R += std::string(static_cast<size_t>(-Exponent - 1), '0') + Digits;
    }
    return R;
  }
  R += Digits[0];
  if (Digits.size() > 1) {
    R += DecimalSeparator;
    R += Digits.substr(1);
  }
  R += 'E';
  R += IntToStr(Exponent);
  return R;
}

char DefaultDecimalSeparator() {
  // Initialised on the first call alone; later changes to the environment have no effect.
  static const char Separator = [] {
    try {
      return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    } catch (const std::exception&) {
      return '.';  // the environment names no usable locale
    }
  }();
  return Separator;
}

std::string FloatToStr(double V) {
  return FloatToStr(V, DefaultDecimalSeparator());
}

}  // namespace cp
