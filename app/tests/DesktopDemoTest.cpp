// The demo program on a real desktop (Xvfb with openbox, at the resolution PLX_TEST_DPI names):
// its window is named after the program, stands on the form's bounds scaled to the screen, and
// Ctrl-C or a request to terminate ends it with exit code 0.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include <plexa/platform/widgetsets/qt/tests/OutsideLeaks.h>
#include <plexa/platform/widgetsets/qt/tests/XSession.h>

namespace {

std::unique_ptr<cp::TXSession> Session;
int Dpi = 96;

class DesktopDemoTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Session->Ok()) << Session->Error(); }
};

// The same suppressions for the program, which a sanitizer build checks for leaks at its end.
std::string LeakSuppressionsFile() {
  std::string Path = testing::TempDir() + "plexa-outside-leaks.supp";
  std::ofstream(Path) << cp::OutsideLeaks;
  return Path;
}

pid_t StartDemo() {
  static const std::string Suppressions = LeakSuppressionsFile();
  pid_t Pid = fork();
  if (Pid == 0) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("LSAN_OPTIONS", ("suppressions=" + Suppressions).c_str(), 1);
    execl(PLX_PROJECT1, "Project1", static_cast<char*>(nullptr));
    _exit(127);
  }
  return Pid;
}

// Waits for the program to end; kills it when it has not ended in time.
std::optional<int> WaitForExit(pid_t Pid, int TimeoutMs) {
  int Status = 0;
  if (cp::WaitFor([&] { return waitpid(Pid, &Status, WNOHANG) == Pid; }, TimeoutMs)) return Status;
  kill(Pid, SIGKILL);
  waitpid(Pid, &Status, 0);
  return std::nullopt;
}

TEST_F(DesktopDemoTest, WindowIsNamedAfterTheProgramStandsOnTheFormsBoundsAndSignalsEndIt) {
  // Form1 is stored at 96 pixels per inch: 421, 207, 471 by 232; halves round away from zero.
  const cp::TXFrame Expected =
      Dpi == 144 ? cp::TXFrame{632, 311, 707, 348} : cp::TXFrame{421, 207, 471, 232};
  for (int Signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(Signal));
    pid_t Pid = StartDemo();
    ASSERT_GT(Pid, 0);
    std::optional<std::string> Found;
    cp::WaitFor(
        [&] {
          Found = cp::RunTool({"xdotool", "search", "--onlyvisible", "--name", "^Form1$"});
          return Found && !Found->empty();
        },
        20000);
    ASSERT_TRUE(Found && !Found->empty()) << "no window appeared";
    const unsigned long Id = std::stoul(*Found);

    auto Class = cp::RunTool({"xprop", "-id", std::to_string(Id), "WM_CLASS"});
    ASSERT_TRUE(Class.has_value());
    EXPECT_NE(Class->find("\"Project1\", \"Project1\""), std::string::npos) << *Class;

    std::optional<cp::TXFrame> F;
    bool Placed = cp::WaitFor(
        [&] {
          F = cp::FrameOf(Id);
          return F && F->FrameTop > 0 &&
                 cp::TXFrame{F->Left, F->Top, F->Width, F->Height} == Expected;
        },
        5000);
    EXPECT_TRUE(Placed) << (F ? *F : cp::TXFrame{});

    kill(Pid, Signal);
    std::optional<int> Status = WaitForExit(Pid, 10000);
    ASSERT_TRUE(Status.has_value()) << "still running 10 s after the signal";
    ASSERT_TRUE(WIFEXITED(*Status)) << "ended by signal " << WTERMSIG(*Status);
    EXPECT_EQ(WEXITSTATUS(*Status), 0);
  }
}

// The threads of process Pid; Qt starts its first while it connects to the display, early in
// the program's start-up and well before its loop runs.
int ThreadCount(pid_t Pid) {
  std::error_code Error;
  auto Tasks = std::filesystem::directory_iterator("/proc/" + std::to_string(Pid) + "/task", Error);
  return Error ? 0 : static_cast<int>(std::distance(Tasks, std::filesystem::directory_iterator()));
}

// A signal while the program starts (Qt is connecting to the display, the loop does not run yet)
// ends it in order once the loop runs, as a signal later does. Sent at once and after growing
// delays.
TEST_F(DesktopDemoTest, ASignalDuringStartUpEndsTheProgramInOrder) {
  for (int Delay = 0; Delay < 30; Delay += 5)
    for (int Signal : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(strsignal(Signal)) + " after " + std::to_string(Delay) + " ms");
      pid_t Pid = StartDemo();
      ASSERT_GT(Pid, 0);
      auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (ThreadCount(Pid) < 2 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::this_thread::sleep_for(std::chrono::milliseconds(Delay));
      kill(Pid, Signal);
      std::optional<int> Status = WaitForExit(Pid, 20000);
      ASSERT_TRUE(Status.has_value()) << "still running 20 s after the signal";
      ASSERT_TRUE(WIFEXITED(*Status)) << "ended by signal " << WTERMSIG(*Status);
      EXPECT_EQ(WEXITSTATUS(*Status), 0);
    }
}

}  // namespace

PLX_SUPPRESS_OUTSIDE_LEAKS

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (const char* D = std::getenv("PLX_TEST_DPI")) Dpi = std::atoi(D);
  Session = std::make_unique<cp::TXSession>(Dpi);
  int Code = RUN_ALL_TESTS();
  Session.reset();
  return Code;
}
