// Program units with explicit start and end steps. C++ does not order static initialisation
// across files, so the program runs its units' steps itself: initialisation in the order given,
// finalisation in reverse.
#pragma once

#include <initializer_list>
#include <vector>

namespace cp {

struct TUnit {
  const char* Name;
  void (*Initialization)();  // may be null
  void (*Finalization)();    // may be null
};

// Initialises the given units in order; finalises those it initialised, in reverse order, when
// it ends (also when a later unit's initialisation fails).
class TUnitScope {
 public:
  explicit TUnitScope(std::initializer_list<const TUnit*> Units);
  ~TUnitScope();
  TUnitScope(const TUnitScope&) = delete;
  TUnitScope& operator=(const TUnitScope&) = delete;

 private:
  void FinalizeAll() noexcept;
  std::vector<const TUnit*> FStarted;
};

}  // namespace cp
