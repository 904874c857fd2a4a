// Plugins: shared libraries that register the component classes of their authors, so that the
// designer can edit forms of them. A plugin exports one C function, PlexaRegisterClasses (see
// <plexa/platform/forms/DesignPlugin.h>), which the designer calls once it has loaded it.
#pragma once

#include <string>

namespace designer {

// Loads the library at Path (once) and calls its entry point. Answers false, with the reason in
// Why, when the designer cannot take plugins (it carries Plexa's static libraries), or the
// library cannot be loaded, exports no entry point, raises, or registers no class that the
// designer sees.
bool LoadPlugin(const std::string& Path, std::string& Why);

// Whether Plexa's libraries are shared ones that a plugin can share with this program.
bool PlexaIsShared();

}  // namespace designer
