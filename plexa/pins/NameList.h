/// @file
/// The sink path names that a source pin still waits for. Each is held under its upper-case form
/// (letters a to z folded, as the letter-case-blind text comparison folds them), so that names
/// differing only in letter case are held once, in the form added first, and the map's order is
/// that comparison's order.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include <plexa/platform/core/Text.h>

namespace plexa {

/// Upper-case form -> the name as first added.
using TPXNameList = std::map<std::string, std::string, std::less<>>;

/// The key under which Name is held.
inline std::string PendingNameKey(std::string_view Name) {
  return cp::UpperCase(Name);
}

}  // namespace plexa
