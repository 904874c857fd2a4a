// Text helpers shared by the platform: identifier checks, letter-case-insensitive comparison
// (ASCII letters only, as component and property names are ASCII) and number formatting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cp {

// A letter or underscore, then letters, digits and underscores.
bool IsValidIdent(std::string_view S);

// <0, 0, >0 comparing A and B with ASCII letters folded to upper case.
int CompareText(std::string_view A, std::string_view B);
inline bool SameText(std::string_view A, std::string_view B) { return CompareText(A, B) == 0; }

std::string UpperCase(std::string_view S);

// Decimal text of V: a minus sign for negative values, no leading zeros, no grouping.
std::string IntToStr(int64_t V);

}  // namespace cp
