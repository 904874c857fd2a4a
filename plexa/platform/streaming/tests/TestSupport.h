// Helpers for writing expected descriptions byte by byte in the tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace cp::streamtest {

// One byte (an integer) or the bytes of a text, as they stand.
struct TPart {
  TPart(int Byte) : Data{static_cast<uint8_t>(Byte)} {}
  TPart(const char* Text) : Data(Text, Text + std::strlen(Text)) {}
  TPart(const std::string& Text) : Data(Text.begin(), Text.end()) {}
  std::vector<uint8_t> Data;
};

inline std::vector<uint8_t> Bytes(std::initializer_list<TPart> Parts) {
  std::vector<uint8_t> R;
  for (const TPart& P : Parts) R.insert(R.end(), P.Data.begin(), P.Data.end());
  return R;
}

inline std::string Hex(const std::vector<uint8_t>& B) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string S;
  for (uint8_t X : B) {
    if (!S.empty()) S += ' ';
    S += Digits[X >> 4];
    S += Digits[X & 15];
  }
  return S;
}

}  // namespace cp::streamtest
