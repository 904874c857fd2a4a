// What the binary form-description format is made of, shared by the reader, the writer and the
// text format: the value types, the object flags, the 80-bit float payload and the nesting limit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp {

// The type byte in front of every value.
enum TValueType : uint8_t {
  vaNull,  // also the end of a list, of properties and of children
  vaList,
  vaInt8,
  vaInt16,
  vaInt32,
  vaExtended,
  vaString,
  vaIdent,
  vaFalse,
  vaTrue,
  vaBinary,
  vaSet,
  vaLString,
  vaNil,
  vaCollection,
  vaSingle,
  vaCurrency,
  vaDate,
  vaWString,
  vaInt64,
  vaUTF8String,
  vaDouble,
};
constexpr uint8_t vaLast = vaDouble;

// How error messages name a kind of value ("an integer", "a list").
std::string_view ValueTypeName(TValueType Type);

// The optional prefix byte of an object is 0xF0 | flags.
enum TFilerFlag : uint8_t { ffInherited = 1, ffChildPos = 2, ffInline = 4 };
constexpr uint8_t ffAll = ffInherited | ffChildPos | ffInline;
constexpr uint8_t PrefixMark = 0xF0;

// Objects, lists and collections nested deeper than this are refused when reading and writing,
// so that a hostile description cannot exhaust the stack.
constexpr int MaxNestingDepth = 64;

// The payload of an extended float: the x87 80-bit format (64-bit mantissa with an explicit
// integer bit, then 15-bit exponent and sign), kept as its bytes so that it passes through
// unchanged on every platform.
struct TExtended {
  std::array<uint8_t, 10> Bytes{};

  // Exact: every double has an 80-bit form.
  static TExtended FromDouble(double V);
  // Rounded to the nearest double; the encodings the x87 treats as invalid give a NaN.
  double ToDouble() const;

  uint64_t Mantissa() const;
  uint16_t SignExponent() const;
  static TExtended Make(uint16_t SignExponent, uint64_t Mantissa);

  friend bool operator==(const TExtended&, const TExtended&) = default;
};

// Currency values are stored as the amount times 10000.
constexpr int64_t CurrencyScale = 10000;

// UTF-16 to UTF-8 for wide strings read into byte-string properties; an unpaired surrogate
// becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view S);

}  // namespace cp
