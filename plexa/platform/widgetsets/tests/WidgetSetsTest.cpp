/*
 * Checks which widget set a program ends up with, given its environment variables and its standard
 * output. The body of each EXPECT_EXIT runs in a child process, so what it changes there never
 * reaches the other tests, and the parent compares the child's exit code and standard error with a
 * pattern. The report goes to standard error because some cases put something else in place of
 * standard output.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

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

void ForgetDisplays() {
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
}

// Exit code 3 tells a failed setup apart from the 0 and 1 the tests expect. Master stays open
// because closing it would hang up the terminal.
void TerminalOnStandardOutput() {
  int Master = -1, Slave = -1;
  if (openpty(&Master, &Slave, nullptr, nullptr, nullptr) != 0) std::exit(3);
  dup2(Slave, STDOUT_FILENO);
}

TEST(WidgetSetsTest, WithoutADisplayTheProgramSaysSoAndUsesTheTerminal) {
  EXPECT_EXIT(
      {
        ForgetDisplays();
        TerminalOnStandardOutput();
        ReportWidgetSet();
      },
      testing::ExitedWithCode(0), NoDisplayNote);
}

#ifdef PLX_HAVE_QT
constexpr const char* NowhereNote =
    "^No display found and standard output is not a terminal: nowhere to show the form\n$";
#else
constexpr const char* NowhereNote =
    "^Built without a windowing toolkit and standard output is not a terminal: nowhere to show "
    "the form\n$";
#endif

// The pattern has room for one line only, so a report line after the note would fail the test.
TEST(WidgetSetsTest, WithoutADisplayOrATerminalTheProgramSaysSoInOneLineAndFails) {
  EXPECT_EXIT(
      {
        ForgetDisplays();
        int File = open("/dev/null", O_WRONLY);
        dup2(File, STDOUT_FILENO);
        ReportWidgetSet();
      },
      testing::ExitedWithCode(1), NowhereNote);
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
