/// @file
/// The widget set a program runs on, chosen at start-up: Qt when a display is reachable (or Qt is
/// told to use a platform that needs none, such as offscreen), the terminal otherwise.
#pragma once

#include <functional>
#include <initializer_list>

#include <plexa/platform/core/Units.h>

namespace cp {

/// Initialisation chooses and installs the widget set, saying on standard error when no display
/// was found; without a display and without a terminal on standard output it raises
/// EInvalidOperation, which RunProgram reports in one line before it answers 1. Finalisation
/// removes the widget set.
extern const TUnit WidgetSetsUnit;

/// Runs a program on the chosen widget set: the platform's units (FormsUnit, WidgetSetsUnit),
/// then ProgramUnits, then Body, then the exit step that destroys the application's forms, then
/// the units' finalisations in reverse order. Answers the exit code (0 after a normal end, 1
/// after an error, which it reports on standard error). A program with pins lists
/// `&plexa::PlexaPinsUnit` and `&plexa::PlexaBasicStreamTypesUnit` first among its units, and
/// in Body creates its forms and runs the application:
/// `return cp::RunProgram({&plexa::PlexaPinsUnit, ...}, [] { ...; cp::Application->Run(); });`
int RunProgram(std::initializer_list<const TUnit*> ProgramUnits, const std::function<void()>& Body);

}  // namespace cp
