#include <plexa/platform/widgetsets/WidgetSets.h>

#include <cstdio>
#include <memory>

#include <plexa/platform/forms/Program.h>
#include <plexa/platform/widgetsets/terminal/TerminalWidgetSet.h>
#ifdef PLX_HAVE_QT
#include <plexa/platform/widgetsets/qt/QtWidgetSet.h>
#endif

namespace cp {

namespace {
std::unique_ptr<TWidgetSet> Chosen;

std::unique_ptr<TWidgetSet> Choose() {
#ifdef PLX_HAVE_QT
  if (TQtWidgetSet::DisplayReachable()) return std::make_unique<TQtWidgetSet>();
  std::fputs("No display found; showing the form in the terminal (q quits)\n", stderr);
#else
  std::fputs("Built without a windowing toolkit; showing the form in the terminal (q quits)\n",
             stderr);
#endif
  std::fflush(stderr);
  return std::make_unique<TTerminalWidgetSet>();
}
}  // namespace

const TUnit WidgetSetsUnit{
    "WidgetSets",
    [] {
      Chosen = Choose();
      SetWidgetSet(Chosen.get());
    },
    [] { Chosen.reset(); },
};

int RunProgram(std::initializer_list<const TUnit*> ProgramUnits,
               const std::function<void()>& Body) {
  return RunProgramWith({&WidgetSetsUnit}, ProgramUnits, Body);
}

}  // namespace cp
