#include "Plugins.h"

#include <dlfcn.h>

#include <algorithm>
#include <exception>
#include <string_view>
#include <vector>

#include <plexa/platform/core/ClassInfo.h>
#include <plexa/platform/forms/DesignPlugin.h>

#include "SharedObject.h"

namespace designer {

namespace {

// The designer's own class registry: the file of the library that holds it and the symbol
// name of cp::RegisterClass there.
bool RegistryLibrary(Dl_info& Registry) {
  return dladdr(reinterpret_cast<void*>(&cp::RegisterClass), &Registry) != 0;
}

// What marks a file name of Plexa's own libraries (libplx_core.so.0.1).
constexpr std::string_view PlexaLibrary = "libplx_";

constexpr const char* LinkShared =
    ": a plugin links Plexa's shared libraries, the designer's own; build it against Plexa "
    "built with -DBUILD_SHARED_LIBS=ON, with PLEXA_SHARED_LIBS ON before find_package(Plexa)";

// Refuses, before it is loaded, a plugin that is no plugin or that carries copies of Plexa's
// libraries: loading one would construct the copies' globals over the designer's (one class
// registry and framework state in two minds) and destroy them twice at exit.
bool InspectPlugin(const std::string& Name, std::string& Why) {
  Dl_info Registry{};
  const std::string Marker = RegistryLibrary(Registry) && Registry.dli_sname
                                 ? Registry.dli_sname
                                 : "_ZN2cp13RegisterClassERKNS_10TClassInfoE";
  TSharedObject Plugin;
  if (!ReadSharedObject(Name, {PLX_DESIGNER_PLUGIN_ENTRY, Marker}, Plugin, Why)) {
    Why = "cannot be loaded: " + Why;
    return false;
  }
  auto Defines = [&](std::string_view Symbol) {
    return std::find(Plugin.Defined.begin(), Plugin.Defined.end(), Symbol) != Plugin.Defined.end();
  };
  if (!Defines(PLX_DESIGNER_PLUGIN_ENTRY)) {
    Why = "exports no " PLX_DESIGNER_PLUGIN_ENTRY ": it is not a plugin of the designer";
    return false;
  }
  if (Defines(Marker)) {
    Why = std::string("carries its own copy of Plexa's libraries (it defines cp::RegisterClass)") +
          LinkShared;
    return false;
  }
  if (std::none_of(Plugin.Needed.begin(), Plugin.Needed.end(), [](const std::string& N) {
        return N.rfind(PlexaLibrary, 0) == 0;
      })) {
    Why = std::string("does not link Plexa's shared libraries (it needs no ") +
          std::string(PlexaLibrary) + "*.so)" + LinkShared;
    return false;
  }
  return true;
}

}  // namespace

bool PlexaIsShared() {
  // This file is always part of the program; the class registry is in a shared library when
  // the program was built with shared ones.
  Dl_info Here{}, Registry{};
  if (!dladdr(reinterpret_cast<void*>(&PlexaIsShared), &Here) || !RegistryLibrary(Registry))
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
  if (!InspectPlugin(Name, Why)) return false;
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
    Why = PLX_DESIGNER_PLUGIN_ENTRY " registered no class that the designer does not have "
          "already";
    return false;
  }
  if (!Again) Loaded.push_back(Library);
  return true;
}

}  // namespace designer
