// Memory that libraries outside the project keep until the process ends, which the leak checker
// of sanitizer builds would report: D-Bus (opened by Qt's X11 platform) and the C library's
// locale search path (set through LOCPATH). A suite that meets them suppresses exactly these.
#pragma once

namespace cp {
inline constexpr const char* OutsideLeaks = "leak:libdbus-1.so\nleak:__argz_add_sep\n";
}  // namespace cp

// Put once in a test program's main file.
#define PLX_SUPPRESS_OUTSIDE_LEAKS                                    \
  extern "C" __attribute__((visibility("default"), used)) const char* \
  __lsan_default_suppressions() {                                     \
    return cp::OutsideLeaks;                                          \
  }
