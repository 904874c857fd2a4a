/*
 * Turns GUIDs into braced text and back at run time; parsing is left to TryParse, whose empty
 * answer becomes an EConvertError.
 */
#include <plexa/platform/core/Guid.h>

#include <cstdio>

#include <plexa/platform/core/Errors.h>

namespace cp {

TGUID TGUID::FromString(std::string_view Text) {
  if (auto G = TryParse(Text)) return *G;
  throw EConvertError("'" + std::string(Text) + "' is not a valid GUID value");
}

std::string TGUID::ToString() const {
  // 32 hex digits, 4 dashes and 2 braces make 38 characters, plus the terminating null.
  char Buf[39];
  std::snprintf(Buf, sizeof Buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", D1, D2, D3,
                D4[0], D4[1], D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
  return Buf;
}

}  // namespace cp
