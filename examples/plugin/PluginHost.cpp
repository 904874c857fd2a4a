// Loads a plugin, runs its entry point twice (the units start and end each time) and unloads it.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plugin_host PLUGIN.so\n");
    return 2;
  }
  void* Plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!Plugin) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  auto* Run = reinterpret_cast<int (*)()>(dlsym(Plugin, "PlexaPluginRun"));
  if (!Run) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  const int Failures = Run() + Run();
  if (dlclose(Plugin) != 0) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  return Failures == 0 ? 0 : 1;
}
