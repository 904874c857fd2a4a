/// @file
/// The sink path names that a source pin still waits for. Each is held under its upper-case form
/// (letters a to z folded, as the letter-case-blind text comparison folds them), so that names
/// differing only in letter case are held once, in the form added first, and the map's order is
/// that comparison's order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include <plexa/platform/core/Text.h>

namespace plexa {

/// The byte order of std::less<std::string> (bytes unsigned, a prefix first), eight bytes at a
/// step: keys of one form share long beginnings ("LABEL12.INPUT"), and a lookup in a list of
/// thousands compares some twenty times; the library's comparison calls memcmp each time.
struct TNameKeyLess {
  using is_transparent = void;  ///< compares strings and string views alike
  /// Whether A comes before B.
  bool operator()(std::string_view A, std::string_view B) const {
    const size_t N = A.size() < B.size() ? A.size() : B.size();
    size_t I = 0;
    for (; I + 8 <= N; I += 8) {
      uint64_t X, Y;
      std::memcpy(&X, A.data() + I, 8);
      std::memcpy(&Y, B.data() + I, 8);
      if (X != Y) return BigEndian(X) < BigEndian(Y);
    }
    for (; I < N; ++I)
      if (A[I] != B[I]) return static_cast<unsigned char>(A[I]) < static_cast<unsigned char>(B[I]);
    return A.size() < B.size();
  }

 private:
  static uint64_t BigEndian(uint64_t V) {
    if constexpr (std::endian::native == std::endian::big) return V;
    return __builtin_bswap64(V);
  }
};

/// Upper-case form -> the name as first added.
using TPXNameList = std::map<std::string, std::string, TNameKeyLess>;

/// The key under which Name is held.
inline std::string PendingNameKey(std::string_view Name) {
  return cp::UpperCase(Name);
}

}  // namespace plexa
