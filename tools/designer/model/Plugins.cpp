#include "Plugins.h"

#include <dlfcn.h>

#include <exception>

namespace designer {

bool LoadPlugin(const std::string& Path, std::string& Why) {
  // A path without a slash is looked up by the dynamic linker's rules, not in the current folder.
  const std::string Name = Path.find('/') == std::string::npos ? "./" + Path : Path;
  void* Library = dlopen(Name.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!Library) {
    const char* E = dlerror();
    Why = std::string("cannot be loaded: ") + (E ? E : "unknown error");
    return false;
  }
  auto* Register = reinterpret_cast<void (*)()>(dlsym(Library, "PlexaRegisterClasses"));
  if (!Register) {
    Why = "exports no PlexaRegisterClasses: it is not a plugin of the designer";
    return false;
  }
  try {
    Register();
  } catch (const std::exception& E) {
    Why = std::string("PlexaRegisterClasses failed: ") + E.what();
    return false;
  } catch (...) {
    Why = "PlexaRegisterClasses failed";
    return false;
  }
  return true;
}

}  // namespace designer
