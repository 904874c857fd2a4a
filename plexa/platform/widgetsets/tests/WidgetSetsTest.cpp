#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/forms/WidgetSet.h>
#include <plexa/platform/widgetsets/WidgetSets.h>

namespace cp {
namespace {

// Runs a program that reports the widget set it got, and ends.
void ReportWidgetSet() {
  int Code = RunProgram({}, [] {
    std::fprintf(stderr, "running on %s\n", std::string(WidgetSet()->Name()).c_str());
    Application->Initialize();
    TForm* Form = nullptr;
    Application->CreateForm(Form);
  });
  std::exit(Code);
}

#ifdef PLX_HAVE_QT
constexpr const char* NoDisplayNote = "^No display found.*\nrunning on terminal\n$";
#else
constexpr const char* NoDisplayNote =
    "^Built without a windowing toolkit.*\nrunning on terminal\n$";
#endif

TEST(WidgetSetsTest, WithoutADisplayTheProgramSaysSoAndUsesTheTerminal) {
  EXPECT_EXIT(
      {
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        ReportWidgetSet();
      },
      testing::ExitedWithCode(0), NoDisplayNote);
}

#ifdef PLX_HAVE_QT
TEST(WidgetSetsTest, QtIsChosenWhereItCanOpenWindows) {
  EXPECT_EXIT(
      {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ReportWidgetSet();
      },
      testing::ExitedWithCode(0), "running on qt\n$");
}
#endif

}  // namespace
}  // namespace cp
