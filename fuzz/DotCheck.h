// Checks of a DOT graph as LinkGraphDot writes it, for the fuzz targets that draw one.
#pragma once

#include <string_view>

namespace fuzz_dot {

// Whether S holds a control character other than a line end: names may hold any bytes, and a
// graph or listing passes none of them on.
inline bool HasControl(std::string_view S) {
  for (char C : S)
    if (C != '\n' && (static_cast<unsigned char>(C) < 32 || C == 127)) return true;
  return false;
}

// Whether Dot reads as DOT does: each quoted string ends on its line (a backslash escapes the
// next character), and the braces outside them close in order, the last at the end.
inline bool Balanced(std::string_view Dot) {
  int Depth = 0;
  bool Quoted = false, Closed = false;
  for (size_t I = 0; I < Dot.size(); ++I) {
    const char C = Dot[I];
    if (Quoted) {
      if (C == '\\' && I + 1 < Dot.size() && Dot[I + 1] != '\n')
        ++I;
      else if (C == '"')
        Quoted = false;
      else if (C == '\n')
        return false;
    } else if (C == '"') {
      Quoted = true;
    } else if (C == '{') {
      if (Closed) return false;
      ++Depth;
    } else if (C == '}') {
      if (--Depth < 0) return false;
      Closed = Depth == 0;
    } else if (Closed && C != '\n') {
      return false;
    }
  }
  return !Quoted && Closed;
}

}  // namespace fuzz_dot
