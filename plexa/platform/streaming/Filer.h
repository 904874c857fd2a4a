/// @file
/// What the binary form-description format is made of, shared by the reader, the writer and the
/// text format: the value types, the object flags, the 80-bit float payload and the nesting limit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp {

/// The type byte in front of every value.
enum TValueType : uint8_t {
  vaNull,        ///< also the end of a list, of properties and of children
  vaList,        ///< a list: values up to a vaNull
  vaInt8,        ///< an 8-bit integer
  vaInt16,       ///< a 16-bit integer
  vaInt32,       ///< a 32-bit integer
  vaExtended,    ///< an 80-bit float
  vaString,      ///< a string of up to 255 bytes
  vaIdent,       ///< an identifier (an enumeration member, a stored pin name)
  vaFalse,       ///< False
  vaTrue,        ///< True
  vaBinary,      ///< binary data
  vaSet,         ///< a set: member names up to an empty one
  vaLString,     ///< a long string
  vaNil,         ///< nil
  vaCollection,  ///< a collection of items
  vaSingle,      ///< a single-precision float
  vaCurrency,    ///< a currency value, the amount times CurrencyScale
  vaDate,        ///< a date, as a double
  vaWString,     ///< a wide (UTF-16) string
  vaInt64,       ///< a 64-bit integer
  vaUTF8String,  ///< a UTF-8 string
  vaDouble,      ///< a double
};
/// The highest value type.
constexpr uint8_t vaLast = vaDouble;

/// How error messages name a kind of value ("an integer", "a list").
std::string_view ValueTypeName(TValueType Type);

/// The flags of an object's optional prefix byte, which is 0xF0 | flags.
enum TFilerFlag : uint8_t {
  ffInherited = 1,  ///< the object comes from an ancestor's description
  ffChildPos = 2,   ///< a child position follows
  ffInline = 4      ///< an inline (frame) object
};
/// Every flag.
constexpr uint8_t ffAll = ffInherited | ffChildPos | ffInline;
/// The high half of a prefix byte.
constexpr uint8_t PrefixMark = 0xF0;

/// Objects, lists and collections nested deeper than this are refused when reading and writing,
/// so that a hostile description cannot exhaust the stack.
constexpr int MaxNestingDepth = 64;

/// The payload of an extended float: the x87 80-bit format (64-bit mantissa with an explicit
/// integer bit, then 15-bit exponent and sign), kept as its bytes so that it passes through
/// unchanged on every platform.
struct TExtended {
  std::array<uint8_t, 10> Bytes{};  ///< little-endian: mantissa, then sign and exponent

  /// Exact: every double has an 80-bit form.
  static TExtended FromDouble(double V);
  /// Rounded to the nearest double; the encodings the x87 treats as invalid give a NaN.
  double ToDouble() const;

  /// The 64-bit mantissa.
  uint64_t Mantissa() const;
  /// The sign bit and the 15-bit exponent.
  uint16_t SignExponent() const;
  /// The payload of these parts.
  static TExtended Make(uint16_t SignExponent, uint64_t Mantissa);

  /// Equal when the bytes are.
  friend bool operator==(const TExtended&, const TExtended&) = default;
};

/// Currency values are stored as the amount times 10000.
constexpr int64_t CurrencyScale = 10000;

/// UTF-16 to UTF-8 for wide strings read into byte-string properties; an unpaired surrogate
/// becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view S);

}  // namespace cp
