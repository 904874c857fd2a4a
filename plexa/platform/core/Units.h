/// @file
/// Program units with explicit start and end steps. C++ does not order static initialisation
/// across files, so the program runs its units' steps itself: initialisation in the order given,
/// finalisation in reverse.
#pragma once

#include <initializer_list>
#include <vector>

namespace cp {

/// A unit: a named pair of start and end steps, such as cp::FormsUnit or plexa::PlexaPinsUnit.
/// A program lists the units it uses, in dependency order, to RunProgram or TUnitScope.
struct TUnit {
  const char* Name;          ///< for messages
  void (*Initialization)();  ///< the start step; may be null
  void (*Finalization)();    ///< the end step; may be null
};

/// Initialises the given units in order; finalises those it initialised, in reverse order, when
/// it ends (also when a later unit's initialisation fails). A program without a message loop (a
/// test, a tool) starts the platform and the pins with one, `cp::TUnitScope Units{...}`, listing
/// `&cp::FormsUnit`, `&plexa::PlexaPinsUnit` and `&plexa::PlexaBasicStreamTypesUnit`.
class TUnitScope {
 public:
  /// Runs the units' start steps; an error raised by one finalises those started before it and
  /// passes on.
  explicit TUnitScope(std::initializer_list<const TUnit*> Units);
  /// Runs the end steps of the units started, last first.
  ~TUnitScope();
  TUnitScope(const TUnitScope&) = delete;
  TUnitScope& operator=(const TUnitScope&) = delete;

 private:
  void FinalizeAll() noexcept;
  std::vector<const TUnit*> FStarted;
};

}  // namespace cp
