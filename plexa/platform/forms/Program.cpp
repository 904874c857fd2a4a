#include <plexa/platform/forms/Program.h>

#include <cstdio>
#include <exception>

#include <plexa/platform/forms/EndSignals.h>
#include <plexa/platform/forms/Forms.h>

namespace cp {

namespace {
void Report(const std::exception_ptr& E) {
  try {
    std::rethrow_exception(E);
  } catch (const std::exception& Ex) {
    std::fprintf(stderr, "%s\n", Ex.what());
  } catch (...) {
    std::fprintf(stderr, "Unknown error\n");
  }
  std::fflush(stderr);
}

// Runs the exit step when the program's part ends, before its units are finalised.
struct TExitStep {
  ~TExitStep() { DoneApplication(); }
};
}  // namespace

int RunProgramWith(std::initializer_list<const TUnit*> PlatformUnits,
                   std::initializer_list<const TUnit*> ProgramUnits,
                   const std::function<void()>& Body) {
  // First, so that a signal during start-up waits for the loop instead of killing the program.
  TEndSignalScope Signals;
  int Code = 0;
  try {
    TUnitScope Forms{&FormsUnit};
    TUnitScope Platform(PlatformUnits);
    TUnitScope Program(ProgramUnits);
    TExitStep Exit;
    try {
      Body();
    } catch (...) {
      Report(std::current_exception());
      Code = 1;
    }
  } catch (...) {
    Report(std::current_exception());
    Code = 1;
  }
  return Code;
}

}  // namespace cp
