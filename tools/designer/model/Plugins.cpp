#include "Plugins.h"

#include <dlfcn.h>

#include <algorithm>
#include <exception>
#include <vector>

#include <plexa/platform/core/ClassInfo.h>
#include <plexa/platform/forms/DesignPlugin.h>

namespace designer {

bool PlexaIsShared() {
  // This file is always part of the program; the class registry is in a shared library when
  // the program was built with shared ones.
  Dl_info Here{}, Registry{};
  if (!dladdr(reinterpret_cast<void*>(&PlexaIsShared), &Here) ||
      !dladdr(reinterpret_cast<void*>(&cp::RegisterClass), &Registry))
    return false;
  return Here.dli_fbase != Registry.dli_fbase;
}

bool LoadPlugin(const std::string& Path, std::string& Why) {
  if (!PlexaIsShared()) {
    Why = "this plexa-designer carries Plexa's libraries inside it, where a plugin cannot "
          "register its classes: plugins need a designer built with shared libraries "
          "(BUILD_SHARED_LIBS=ON)";
    return false;
  }
  // A path without a slash is looked up by the dynamic linker's rules, not in the current folder.
  const std::string Name = Path.find('/') == std::string::npos ? "./" + Path : Path;
  void* Library = dlopen(Name.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!Library) {
    const char* E = dlerror();
    Why = std::string("cannot be loaded: ") + (E ? E : "unknown error");
    return false;
  }
  auto* Register = reinterpret_cast<void (*)()>(dlsym(Library, PLX_DESIGNER_PLUGIN_ENTRY));
  if (!Register) {
    Why = "exports no " PLX_DESIGNER_PLUGIN_ENTRY ": it is not a plugin of the designer";
    return false;
  }
  const size_t Before = cp::RegisteredClasses().size();
  try {
    Register();
  } catch (const std::exception& E) {
    Why = PLX_DESIGNER_PLUGIN_ENTRY " failed: " + std::string(E.what());
    return false;
  } catch (...) {
    Why = PLX_DESIGNER_PLUGIN_ENTRY " failed";
    return false;
  }
  // A second load of the same plugin registers the same classes again: nothing new, and fine.
  static std::vector<void*> Loaded;
  const bool Again = std::find(Loaded.begin(), Loaded.end(), Library) != Loaded.end();
  if (!Again && cp::RegisteredClasses().size() == Before) {
    Why = "registered no class that the designer can see: a plugin links Plexa's shared "
          "libraries, as the designer does, instead of carrying a copy of its own";
    return false;
  }
  if (!Again) Loaded.push_back(Library);
  return true;
}

}  // namespace designer
