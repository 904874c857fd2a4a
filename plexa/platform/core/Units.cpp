/*
 * Runs the units' initializations in the order given and the finalizations in reverse, at scope
 * end or as soon as an initialization throws.
 */
#include <plexa/platform/core/Units.h>

#include <cstdio>
#include <exception>

namespace cp {

TUnitScope::TUnitScope(std::initializer_list<const TUnit*> Units) {
  try {
    for (const TUnit* U : Units) {
      if (U->Initialization) U->Initialization();
      // Recorded only after its initialization returned, so a unit that threw is not finalized.
      FStarted.push_back(U);
    }
  } catch (...) {
    FinalizeAll();
    throw;
  }
}

TUnitScope::~TUnitScope() { FinalizeAll(); }

void TUnitScope::FinalizeAll() noexcept {
  while (!FStarted.empty()) {
    const TUnit* U = FStarted.back();
    FStarted.pop_back();
    try {
      if (U->Finalization) U->Finalization();
    } catch (const std::exception& E) {
      std::fprintf(stderr, "Finalization of %s failed: %s\n", U->Name, E.what());
    }
  }
}

}  // namespace cp
