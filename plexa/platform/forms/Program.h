/// @file
/// Running a program: start-up and shut-down in an explicit order.
#pragma once

#include <functional>
#include <initializer_list>

#include <plexa/platform/core/Units.h>

namespace cp {

/// Initialises the platform's units (FormsUnit, then PlatformUnits, such as the one that installs
/// a widget set) and then the program's, runs Body, then runs the exit step that destroys the
/// application's forms and their components, and finalises the program's units and then the
/// platform's, each in reverse order. An error escaping Body or a unit's initialisation is
/// reported on standard error. Answers the exit code: 0, or 1 after such an error. From its start
/// to its end, SIGINT, SIGTERM and SIGHUP end the program in order once its loop runs
/// (EndSignals.h). Programs call RunProgram (WidgetSets.h), which passes the chosen widget set's
/// unit.
int RunProgramWith(std::initializer_list<const TUnit*> PlatformUnits,
                   std::initializer_list<const TUnit*> ProgramUnits,
                   const std::function<void()>& Body);

}  // namespace cp
