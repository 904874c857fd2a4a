// Whole files read and written by the designer's tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace designer::test {

inline std::string ReadText(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

inline void WriteText(const std::string& Path, const std::string& Data) {
  std::ofstream(Path, std::ios::binary) << Data;
}

}  // namespace designer::test
