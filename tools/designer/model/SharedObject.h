// What a shared library's file says about its links, read before the library is loaded: loading
// runs its constructors, which is too late to refuse a plugin that carries copies of the
// designer's own libraries. The file is outside input: every offset and size is checked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace designer {

struct TSharedObject {
  std::string SoName;               ///< DT_SONAME, empty when it has none
  std::vector<std::string> Needed;  ///< DT_NEEDED, in order
  std::vector<std::string> Defined; ///< those of the asked-for symbols that it defines, exported
};

// Reads the ELF file at Path (of this program's class and byte order): its dynamic section and
// which of Symbols its dynamic symbol table defines. Answers false, with the reason in Why, when
// the file cannot be read or is no such shared library.
bool ReadSharedObject(const std::string& Path, const std::vector<std::string_view>& Symbols,
                      TSharedObject& Out, std::string& Why);
// The same of the file's bytes, Bytes (its name Path only for the reasons).
bool ReadSharedObject(std::string Bytes, const std::string& Path,
                      const std::vector<std::string_view>& Symbols, TSharedObject& Out,
                      std::string& Why);

}  // namespace designer
