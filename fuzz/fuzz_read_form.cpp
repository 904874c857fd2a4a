// Reads descriptions into the demo's form classes the way the program reads its own form: the
// input is Form1's description, the application creates TForm1 from it (clock, label, progress
// bar and their pins), a few ticks run, the form is written back and freed. Each step ends in
// success or a platform error, and nothing is left behind: no form, no pending link, no leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/tests/DemoFormCase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The program's units stay up for the whole run.
  static demo_case::TDemoRig* Rig = new demo_case::TDemoRig;
  demo_case::TCaseResult R = Rig->Run({Data, Size});
  if (!R.Fault.empty()) {
    std::fprintf(stderr, "fault: %s\n", R.Fault.c_str());
    std::abort();
  }
  return 0;
}
