/*
 * Names value types for error messages and converts the payloads that C++ has no portable type
 * for: 80-bit floats and UTF-16 strings. An extended float stays as ten little-endian bytes, which
 * Make, Mantissa and SignExponent pack and unpack with shifts, so the byte order of the host does
 * not matter. The conversions from and to double work on those parts.
 */
#include <plexa/platform/streaming/Filer.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <plexa/platform/core/Text.h>

namespace cp {

// The switch has no default: a value outside the enumeration falls through to the last return.
std::string_view ValueTypeName(TValueType Type) {
  switch (Type) {
    case vaNull:
      return "Null";
    case vaList:
      return "a list";
    case vaInt8:
    case vaInt16:
    case vaInt32:
      return "an integer";
    case vaExtended:
      return "an extended float";
    case vaString:
    case vaLString:
      return "a string";
    case vaIdent:
      return "an identifier";
    case vaFalse:
    case vaTrue:
      return "a boolean";
    case vaBinary:
      return "binary data";
    case vaSet:
      return "a set";
    case vaNil:
      return "nil";
    case vaCollection:
      return "a collection";
    case vaSingle:
      return "a single float";
    case vaCurrency:
      return "a currency value";
    case vaDate:
      return "a date";
    case vaWString:
      return "a wide string";
    case vaInt64:
      return "a 64-bit integer";
    case vaUTF8String:
      return "a UTF-8 string";
    case vaDouble:
      return "a double float";
  }
  return "an unknown value";
}

uint64_t TExtended::Mantissa() const {
  uint64_t M = 0;
  for (int I = 7; I >= 0; --I) M = (M << 8) | Bytes[static_cast<size_t>(I)];
  return M;
}

uint16_t TExtended::SignExponent() const {
  return static_cast<uint16_t>(Bytes[8] | (Bytes[9] << 8));
}

TExtended TExtended::Make(uint16_t SignExponent, uint64_t Mantissa) {
  TExtended E;
  for (size_t I = 0; I < 8; ++I) E.Bytes[I] = static_cast<uint8_t>(Mantissa >> (8 * I));
  E.Bytes[8] = static_cast<uint8_t>(SignExponent);
  E.Bytes[9] = static_cast<uint8_t>(SignExponent >> 8);
  return E;
}

TExtended TExtended::FromDouble(double V) {
  auto Bits = std::bit_cast<uint64_t>(V);
  // Moves the sign from bit 63 to bit 15, its place in the 80-bit sign and exponent word.
  auto Sign = static_cast<uint16_t>((Bits >> 48) & 0x8000);
  auto Exp = static_cast<int>((Bits >> 52) & 0x7FF);
  uint64_t Frac = Bits & ((uint64_t{1} << 52) - 1);
  constexpr uint64_t IntegerBit = uint64_t{1} << 63;
  // An infinity has no fraction and becomes the integer bit alone; a NaN keeps its fraction bits.
  if (Exp == 0x7FF) return Make(Sign | 0x7FFF, IntegerBit | (Frac << 11));
  if (Exp == 0) {
    if (Frac == 0) return Make(Sign, 0);
    // Subnormal: normalise, the 80-bit exponent reaches far lower.
    int Top = 63 - std::countl_zero(Frac);
    // The highest set bit moves up to the integer bit. The smallest subnormal has Frac 1 and Top
    // 0, giving exponent 15309 and mantissa 1 << 63.
    return Make(static_cast<uint16_t>(Sign | (Top - 1074 + 16383)), Frac << (63 - Top));
  }
  // Swaps the exponent bias 1023 for 16383 and moves the 52 fraction bits up by 11, just below the
  // integer bit. 1.0 has Exp 1023 and becomes 16383 with the integer bit alone.
  return Make(static_cast<uint16_t>(Sign | (Exp - 1023 + 16383)), IntegerBit | (Frac << 11));
}

double TExtended::ToDouble() const {
  uint16_t SE = SignExponent();
  bool Negative = (SE & 0x8000) != 0;
  int Exp = SE & 0x7FFF;
  uint64_t M = Mantissa();
  constexpr uint64_t IntegerBit = uint64_t{1} << 63;
  double R;
  if (Exp == 0x7FFF) {
    // Shifting left drops the integer bit, so this asks for that bit set and an empty fraction.
    R = (M & IntegerBit) && (M << 1) == 0 ? std::numeric_limits<double>::infinity()
                                          : std::numeric_limits<double>::quiet_NaN();
  } else if (Exp != 0 && !(M & IntegerBit)) {
    R = std::numeric_limits<double>::quiet_NaN();  // an unnormal
  } else {
    // Exponent 0 holds denormals (and pseudo-denormals) with the exponent of 1.
    int E = (Exp == 0 ? 1 : Exp) - 16383 - 63;
    // M counts as a whole number, hence the extra 63 in E: for 1.0, M is 2^63 and E is -63.
    R = std::ldexp(static_cast<double>(M), E);
  }
  return Negative ? -R : R;
}

std::string Utf16ToUtf8(std::u16string_view S) {
  std::string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    uint32_t C = S[I];
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF)
      C = 0x10000 + ((C - 0xD800) << 10) + (S[++I] - 0xDC00);
    else if (C >= 0xD800 && C <= 0xDFFF)
      C = 0xFFFD;
    AppendUtf8(R, C);
  }
  return R;
}

}  // namespace cp
