// The demo program as a user without a display starts it: the form in the terminal, counting up,
// until q ends it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <plexa/platform/widgetsets/terminal/tests/PtySession.h>

namespace {

int StartDemoWithoutDisplay() {
  for (const char* Var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(Var);
  execl(PLX_PROJECT1, "Project1", static_cast<char*>(nullptr));
  return 127;
}

// Cells of Row drawn as the filled part of a bar.
int Filled(const std::string& Row) {
  return static_cast<int>(std::count(Row.begin(), Row.end(), '#'));
}

TEST(TerminalDemoTest, ShowsTheFormCountingUpAndQEndsItWithExitCodeZero) {
  cp::TPtySession Session(80, 24, StartDemoWithoutDisplay);
  ASSERT_TRUE(Session.Started());
  ASSERT_TRUE(Session.ReadUntil([&] { return Session.Shows("Form1"); })) << Session.Raw();
  // "No display found" or, in a build without Qt, "Built without a windowing toolkit".
  EXPECT_NE(Session.Raw().find("; showing the form in the terminal"), std::string::npos)
      << Session.Raw();

  // The label sits at 272, 48 and the bar at 83, 112: cells of 8 by 16 pixels inside the frame.
  const auto& Rows = Session.Screen().Rows();
  auto LabelShows = [&](const std::string& Text) {
    return Rows[4].substr(35, Text.size()) == Text;
  };
  ASSERT_TRUE(Session.ReadUntil([&] { return LabelShows("50"); })) << Session.Screen().Text();
  const int AtFifty = Filled(Rows[8]);
  EXPECT_GT(AtFifty, 0) << Session.Screen().Text();
  ASSERT_TRUE(Session.ReadUntil([&] { return LabelShows("90"); })) << Session.Screen().Text();
  EXPECT_GT(Filled(Rows[8]), AtFifty) << Session.Screen().Text();

  ASSERT_TRUE(Session.Send("q"));
  Session.Drain();
  std::optional<int> Status = Session.Wait();
  ASSERT_TRUE(Status.has_value());
  ASSERT_TRUE(WIFEXITED(*Status)) << *Status;
  EXPECT_EQ(WEXITSTATUS(*Status), 0) << Session.Raw();
}

// A signal while the program starts (it has said where it shows the form, its loop does not run
// yet) ends it in order once the loop runs, as a signal later does: the loop draws the form,
// restores the terminal and the program answers 0. Sent at once and after growing delays.
TEST(TerminalDemoTest, ASignalDuringStartUpEndsTheProgramInOrder) {
  for (int Delay = 0; Delay < 10; ++Delay)
    for (int Signal : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(strsignal(Signal)) + " after " + std::to_string(Delay) + " ms");
      cp::TPtySession Session(80, 24, StartDemoWithoutDisplay);
      ASSERT_TRUE(Session.Started());
      ASSERT_TRUE(Session.ReadUntil([&] {
        return Session.Raw().find("; showing the form in the terminal") != std::string::npos;
      })) << Session.Raw();
      std::this_thread::sleep_for(std::chrono::milliseconds(Delay));
      kill(Session.Pid(), Signal);
      Session.Drain();
      std::optional<int> Status = Session.Wait();
      ASSERT_TRUE(Status.has_value());
      ASSERT_TRUE(WIFEXITED(*Status)) << "ended by signal " << WTERMSIG(*Status);
      EXPECT_EQ(WEXITSTATUS(*Status), 0) << Session.Raw();
      EXPECT_NE(Session.Raw().rfind("\x1b[?25h\x1b[?1049l"), std::string::npos) << Session.Raw();
    }
}

// Runs the demo without a display, its output going to File and its errors collected; kills it
// when it has not ended within the time limit.
struct TRunResult {
  bool Ended = false;
  int Status = 0;
  std::string Errors;
};
TRunResult RunDemoWithOutputTo(const std::string& File) {
  TRunResult R;
  int ErrPipe[2];
  if (pipe(ErrPipe) != 0) return R;
  pid_t Pid = fork();
  if (Pid == 0) {
    int In = open("/dev/null", O_RDONLY);
    int Out = open(File.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(In, STDIN_FILENO);
    dup2(Out, STDOUT_FILENO);
    dup2(ErrPipe[1], STDERR_FILENO);
    close(ErrPipe[0]);
    _exit(StartDemoWithoutDisplay());
  }
  close(ErrPipe[1]);
  fcntl(ErrPipe[0], F_SETFL, O_NONBLOCK);
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < Deadline) {
    char Buf[256];
    ssize_t N;
    while ((N = read(ErrPipe[0], Buf, sizeof Buf)) > 0)
      R.Errors.append(Buf, static_cast<size_t>(N));
    if (waitpid(Pid, &R.Status, WNOHANG) == Pid) {
      R.Ended = true;
      break;
    }
    usleep(20000);
  }
  if (!R.Ended) {
    kill(Pid, SIGKILL);
    waitpid(Pid, &R.Status, 0);
  }
  char Buf[256];
  ssize_t N;
  while ((N = read(ErrPipe[0], Buf, sizeof Buf)) > 0) R.Errors.append(Buf, static_cast<size_t>(N));
  close(ErrPipe[0]);
  return R;
}

TEST(TerminalDemoTest, WithoutADisplayOrATerminalItSaysSoInOneLineAndFails) {
  const std::string File = testing::TempDir() + "demo_output.txt";
  TRunResult R = RunDemoWithOutputTo(File);
  ASSERT_TRUE(R.Ended) << "still running after 20 s; wrote " << std::filesystem::file_size(File)
                       << " bytes";
  ASSERT_TRUE(WIFEXITED(R.Status)) << R.Status;
  EXPECT_NE(WEXITSTATUS(R.Status), 0);
  const std::string Note = " and standard output is not a terminal: nowhere to show the form\n";
  EXPECT_TRUE(R.Errors.size() > Note.size() && R.Errors.ends_with(Note)) << R.Errors;
  EXPECT_EQ(std::count(R.Errors.begin(), R.Errors.end(), '\n'), 1) << R.Errors;
  EXPECT_EQ(std::filesystem::file_size(File), 0u);
  std::filesystem::remove(File);
}

}  // namespace
