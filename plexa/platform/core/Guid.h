/// @file
/// 128-bit identifiers of interfaces and stream types, laid out as 32-bit, 16-bit, 16-bit and
/// eight single bytes. Two identifiers are equal when all 16 bytes are equal; there is no order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The component platform: the object model, components, form descriptions, forms and the
/// program's start and end, on which the pin framework (namespace plexa) stands.
namespace cp {

/// A GUID: the identifier of an interface, and of a stream type. Write constants with MakeGUID,
/// which checks the text at compile time.
struct TGUID {
  uint32_t D1 = 0;              ///< the first 8 hex digits
  uint16_t D2 = 0;              ///< the next 4
  uint16_t D3 = 0;              ///< the next 4
  std::array<uint8_t, 8> D4{};  ///< the last 16, two to a byte

  /// Equal when all 16 bytes are.
  friend constexpr bool operator==(const TGUID&, const TGUID&) = default;

  /// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits in either case); nothing for any
  /// other text.
  static constexpr std::optional<TGUID> TryParse(std::string_view Text);
  /// As TryParse; raises EConvertError naming the text when it is not a GUID.
  static TGUID FromString(std::string_view Text);
  /// Upper-case hex in the braced form that TryParse reads.
  std::string ToString() const;
};

static_assert(sizeof(TGUID) == 16);

constexpr std::optional<TGUID> TGUID::TryParse(std::string_view Text) {
  if (Text.size() != 38 || Text.front() != '{' || Text.back() != '}') return std::nullopt;
  auto Nibble = [](char C) -> int {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
  };
  // Dashes exactly at 9, 14, 19 and 24; every other place inside the braces a hex digit.
  std::array<uint8_t, 16> Bytes{};
  size_t Out = 0;
  for (size_t I = 1; I < 37;) {
    if (I == 9 || I == 14 || I == 19 || I == 24) {
      if (Text[I] != '-') return std::nullopt;
      ++I;
      continue;
    }
    int Hi = Nibble(Text[I]);
    int Lo = Nibble(Text[I + 1]);
    if (Hi < 0 || Lo < 0) return std::nullopt;
    Bytes[Out++] = static_cast<uint8_t>(Hi * 16 + Lo);
    I += 2;
  }
  TGUID G;
  G.D1 = static_cast<uint32_t>(Bytes[0]) << 24 | static_cast<uint32_t>(Bytes[1]) << 16 |
         static_cast<uint32_t>(Bytes[2]) << 8 | Bytes[3];
  G.D2 = static_cast<uint16_t>(Bytes[4] << 8 | Bytes[5]);
  G.D3 = static_cast<uint16_t>(Bytes[6] << 8 | Bytes[7]);
  for (size_t I = 0; I < 8; ++I) G.D4[I] = Bytes[8 + I];
  return G;
}

namespace detail {
// Never defined and not constexpr: a MakeGUID literal that reaches it stops the build, and the
// compiler's message names it.
void MalformedGuidLiteral();
}  // namespace detail

/// A GUID constant checked at compile time: `constexpr TGUID IID = MakeGUID("{...}");`. A text
/// that is not a GUID stops the build (the message names `MalformedGuidLiteral`).
consteval TGUID MakeGUID(std::string_view Text) {
  auto G = TGUID::TryParse(Text);
  if (!G) detail::MalformedGuidLiteral();
  return *G;
}

}  // namespace cp
