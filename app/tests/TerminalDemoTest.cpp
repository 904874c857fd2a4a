// The demo program as a user without a display starts it: the form in the terminal, counting up,
// until q ends it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
  EXPECT_NE(Session.Raw().find("No display"), std::string::npos) << Session.Raw();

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

}  // namespace
