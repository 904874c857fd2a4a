// Plugins: shared libraries that register the component classes of their authors, so that the
// designer can edit forms of them. A plugin exports one C function, PlexaRegisterClasses (see
// <plexa/designer/Plugin.h>), which the designer calls once it has loaded the library.
#pragma once

#include <string>

namespace designer {

// Loads the library at Path (once) and calls its entry point. Answers false, with the reason in
// Why, when the library cannot be loaded, exports no entry point, or raises.
bool LoadPlugin(const std::string& Path, std::string& Why);

}  // namespace designer
