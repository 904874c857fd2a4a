// Whether a name can be the array of the C++ source that -c writes: the source defines NAME and
// NAME_Size at global scope and includes <cstddef> and <cstdint>.
#pragma once

#include <string>
#include <string_view>

namespace formconv {

// Why the generated source could not use Name for its array (a keyword, a reserved name, main,
// a name that the source or its headers use), or the empty text when it can. Name must already
// be an identifier.
std::string WhyNotAnArrayName(std::string_view Name);

}  // namespace formconv
