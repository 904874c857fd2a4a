/*
 * Decides at start-up where the program's forms appear. Choose is the factory behind
 * WidgetSetsUnit, and RunProgram passes that unit on ahead of the caller's, so a widget set is in
 * place before their initialisation runs.
 */
#include <plexa/platform/widgetsets/WidgetSets.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include <plexa/platform/core/Errors.h>
#include <plexa/platform/forms/Program.h>
#include <plexa/platform/widgetsets/terminal/TerminalWidgetSet.h>
#ifdef PLX_HAVE_QT
#include <plexa/platform/widgetsets/qt/QtWidgetSet.h>
#endif

namespace cp {

namespace {
std::unique_ptr<TWidgetSet> Choose() {
#ifdef PLX_HAVE_QT
  // Asked before construction, since QApplication ends the process when it cannot open a display.
  if (TQtWidgetSet::DisplayReachable()) return std::make_unique<TQtWidgetSet>();
  const char* Why = "No display found";
#else
  const char* Why = "Built without a windowing toolkit";
#endif
  // Full-screen drawing into a file or a pipe would only fill it with escape sequences.
  if (!isatty(STDOUT_FILENO))
    throw EInvalidOperation(std::string(Why) +
                            " and standard output is not a terminal: nowhere to show the form");
  // Goes to standard error and is flushed now, before the form takes over the terminal.
  std::fprintf(stderr, "%s; showing the form in the terminal (q quits)\n", Why);
  std::fflush(stderr);
  return std::make_unique<TTerminalWidgetSet>();
}
}  // namespace

constinit const TUnit WidgetSetsUnit = TWidgetSetUnit<TWidgetSet, &Choose>::Unit("WidgetSets");

int RunProgram(std::initializer_list<const TUnit*> ProgramUnits,
               const std::function<void()>& Body) {
  return RunProgramWith({&WidgetSetsUnit}, ProgramUnits, Body);
}

}  // namespace cp
