// Plugins: shared libraries that register the component classes of their authors, so that the
// designer can edit forms of them. A plugin exports one C function, PlexaRegisterClasses (see
// <plexa/platform/forms/DesignPlugin.h>), which the designer calls once it has loaded it.
#pragma once

#include <string>

namespace designer {

// Loads the library at Path (once) and calls its entry point. Answers false, with the reason in
// Why, when the designer cannot take plugins (it carries Plexa's static libraries); when the
// library's file, read before loading it, is no shared library, exports no entry point, carries
// its own copy of Plexa's libraries or links none of the shared ones; or when it cannot be
// loaded, its entry point raises (a class under a name taken by another, say), or it registers
// no class the designer does not have already.
bool LoadPlugin(const std::string& Path, std::string& Why);

// Whether Plexa's libraries are shared ones that a plugin can share with this program.
bool PlexaIsShared();

}  // namespace designer
