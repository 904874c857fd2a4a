/*
 * Tests the terminal drawing on two levels. The render tests build a form, call RenderWindows and
 * compare exact cells, with no terminal involved. The pseudo-terminal tests fork a child that runs
 * a small program on the widget set; the parent feeds the child's output to a screen model, waits
 * for expected text, sends a key and then checks the exit code and the restored terminal.
 */
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <plexa/platform/forms/Controls.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/forms/Program.h>
#include <plexa/platform/forms/Timer.h>
#include <plexa/platform/widgetsets/terminal/TerminalWidgetSet.h>
#include <plexa/platform/widgetsets/terminal/tests/PtySession.h>

namespace cp {
namespace {

// The demo's layout: a 471 by 232 form with a label at 272, 48 and a bar at 83, 112, 289 wide.
TForm* DemoLikeForm(const std::string& Caption, int32_t Position) {
  auto* Form = TComponent::Create<TForm>(Application);
  Form->SetBounds(421, 207, 471, 232);
  Form->SetCaption(Caption);
  auto* Label = TComponent::Create<TLabel>(Form);
  // Parented before the bar, which makes the label Controls(0), the one that the render test
  // hides.
  Label->SetParent(Form);
  Label->SetBounds(272, 48, 6, 13);
  Label->SetCaption("42");
  auto* Bar = TComponent::Create<TProgressBar>(Form);
  Bar->SetParent(Form);
  Bar->SetBounds(83, 112, 289, 16);
  Bar->SetPosition(Position);
  return Form;
}

TEST(TerminalRenderTest, FormIsABoxWithItsCaptionAndControlsAtScaledPlaces) {
  TUnitScope Units{&FormsUnit};
  TForm* Form = DemoLikeForm("Form1", 25);
  Form->Show();
  std::vector<std::string> L = RenderWindows({Form}, 80, 24);
  ASSERT_EQ(L.size(), 24u);
  // 8 by 16 pixels a cell: 59 by 15 cells.
  EXPECT_EQ(L[0].substr(0, 12), "+- Form1 ---");
  // The box is 59 cells wide, so its right corner is cell 58 and the 21 columns after it stay
  // blank.
  EXPECT_EQ(L[0].substr(58), "+" + std::string(21, ' '));
  // 232 / 16 is 14.5, rounded up to 15 rows, so the bottom border is row 14.
  EXPECT_EQ(L[14].substr(0, 12), "+- q quits -");
  EXPECT_EQ(L[15], std::string(80, ' '));
  EXPECT_EQ(L[4].substr(34, 4), " 42 ");  // column 1 + 272 / 8, row 1 + 48 / 16
  // Column 1 + 83 / 8, row 1 + 112 / 16; 36 cells, a quarter of them filled.
  EXPECT_EQ(L[8].substr(10, 38), " " + std::string(9, '#') + std::string(27, '.') + " ");
  EXPECT_EQ(L[8][58], '|');

  // A terminal too small for 8 by 16 cells scales the form down to fit.
  L = RenderWindows({Form}, 40, 10);
  // 471 pixels on 40 columns round up to 12 a cell, and 471 / 12 rounds up to 40, so the box fills
  // the whole width.
  EXPECT_EQ(L[0], "+- Form1 " + std::string(30, '-') + "+");
  // Likewise 232 pixels on 10 rows need 24 a cell, which makes 10 rows.
  EXPECT_EQ(L[9][0], '+');
  // Column 1 + 272 / 12 = 23, row 1 + 48 / 24 = 3.
  EXPECT_EQ(L[3].substr(23, 2), "42");  // 12 by 24 pixels a cell

  // A hidden form, or a hidden control, is not drawn.
  Form->Controls(0)->Hide();
  L = RenderWindows({Form}, 80, 24);
  EXPECT_EQ(L[4].find("42"), std::string::npos);
  Form->Hide();
  EXPECT_EQ(RenderWindows({Form}, 80, 24)[0], std::string(80, ' '));
}

TEST(TerminalRenderTest, TextIsClippedToTheBoxAndControlCharactersAreNotPassedOn) {
  TUnitScope Units{&FormsUnit};
  auto* Form = TComponent::Create<TForm>(Application);
  Form->SetBounds(0, 0, 160, 64);  // 20 by 4 cells
  Form->SetCaption("A very long caption indeed");
  auto* Label = TComponent::Create<TLabel>(Form);
  Label->SetParent(Form);
  // Column 1 + 72 / 8 = 10, which leaves 9 cells before the right border at 19.
  Label->SetLeft(72);
  // The escape byte has to come out as '?', and the two bytes of the accented letter have to share
  // one cell: together with the text between them they fill exactly those 9 cells.
  Label->SetCaption("\x1b[2Jtext\xC3\xA9 and more");
  Form->Show();
  std::vector<std::string> L = RenderWindows({Form}, 30, 10);
  EXPECT_EQ(L[0], "+- A very long cap-+          ");
  EXPECT_EQ(L[1], "|         ?[2Jtext\xC3\xA9|          ");
}

// ---- through a pseudo-terminal ----

class TTicker : public TObject {
 public:
  void Tick(TObject*) {
    ++Count;
    Label->SetCaption("tick " + std::to_string(Count));
    // Half full at the first tick and full from the second on, so later ticks leave the bar as it
    // is.
    Bar->SetPosition(Count >= 2 ? 100 : 50);
  }
  TLabel* Label = nullptr;
  TProgressBar* Bar = nullptr;
  int Count = 0;
};

// The child's program: a small form on the terminal widget set, changed by a timer.
int SmallTerminalProgram() {
  return RunProgramWith({&TerminalWidgetSetUnit}, {}, [] {
    // Static, so that it outlives the form's timer, whose event is bound to its address.
    static TTicker Ticker;
    TForm* Form = nullptr;
    Application->CreateForm(Form);
    Form->SetBounds(0, 0, 320, 160);  // 40 by 10 cells
    Form->SetCaption("Small");
    Ticker.Label = TComponent::Create<TLabel>(Form);
    Ticker.Label->SetParent(Form);
    // The size does not matter here, as a label is drawn from its Left, Top and caption alone.
    Ticker.Label->SetBounds(80, 32, 0, 0);
    Ticker.Label->SetCaption("start");
    Ticker.Bar = TComponent::Create<TProgressBar>(Form);
    Ticker.Bar->SetParent(Form);
    Ticker.Bar->SetBounds(16, 96, 160, 16);
    auto* Timer = TComponent::Create<TTimer>(Form);
    Timer->SetInterval(30);
    Timer->SetOnTimer(TNotifyEvent::Bind<&TTicker::Tick>(&Ticker));
    Application->Run();
  });
}

class PtyTest : public ::testing::Test {
 protected:
  // Without a child there is nothing to read or wait for, so the test stops before its body.
  void SetUp() override { ASSERT_TRUE(Session.Started()); }
  bool ReadUntil(const std::function<bool()>& Done) { return Session.ReadUntil(Done); }
  bool Shows(const std::string& S) const { return Session.Shows(S); }
  // The child's exit code, or -1 when it did not exit normally.
  int ExitCode() {
    // Blocks until the child ends and reaps it, so it can succeed only once per session.
    std::optional<int> Status = Session.Wait();
    return Status && WIFEXITED(*Status) ? WEXITSTATUS(*Status) : -1;
  }

  // Larger than the form's 40 by 10 cells, so nothing is scaled down. Each test gets a new fixture
  // and with it a child of its own. Session must stay declared before Screen, which refers into
  // it.
  TPtySession Session{60, 16, SmallTerminalProgram};
  const TScreenModel& Screen = Session.Screen();
};

TEST_F(PtyTest, DrawsTheFormRedrawsOnChangeAndQEndsAndRestoresTheTerminal) {
  ASSERT_TRUE(ReadUntil([&] { return Shows("start"); })) << Screen.Text();
  const std::vector<std::string>& R = Screen.Rows();
  EXPECT_EQ(R[0].substr(0, 41), "+- Small " + std::string(30, '-') + "+ ");
  EXPECT_EQ(R[3].substr(10, 7), " start ");               // column 1 + 80 / 8, row 1 + 32 / 16
  EXPECT_EQ(R[7].substr(3, 20), "....................");  // column 1 + 16 / 8, row 1 + 96 / 16
  EXPECT_EQ(R[9].substr(0, 12), "+- q quits -");

  termios Mode{};
  // The master side reports the settings of the terminal that the child draws on, so the parent
  // can see its raw mode.
  ASSERT_EQ(tcgetattr(Session.Master(), &Mode), 0);
  EXPECT_EQ(Mode.c_lflag & (ICANON | ECHO), 0u);

  ASSERT_TRUE(ReadUntil([&] { return Shows("tick 2"); })) << Screen.Text();
  EXPECT_EQ(Screen.Rows()[7].substr(3, 20), "####################");
  EXPECT_EQ(Screen.Rows()[3].substr(10, 8), " tick 2 ");

  ASSERT_TRUE(Session.Send("q"));
  // Reads to the end of the output before waiting for the exit: a child blocked on a full terminal
  // buffer would never end, and the restoring sequences checked below would be missed.
  Session.Drain();
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_NE(Session.Raw().find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(Session.Raw().rfind("\x1b[?25h\x1b[?1049l"), std::string::npos);
  // The settings belong to the terminal, not to the process, so they can still be read after the
  // child has ended.
  ASSERT_EQ(tcgetattr(Session.Master(), &Mode), 0);
  EXPECT_EQ(Mode.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

TEST_F(PtyTest, CtrlCEndsTheProgramToo) {
  ASSERT_TRUE(ReadUntil([&] { return Shows("start"); })) << Screen.Text();
  // The text "start" on the screen shows that raw mode is already on, as it is set before the
  // first drawing. The byte therefore arrives as a key and not as SIGINT.
  ASSERT_TRUE(Session.Send("\x03"));
  Session.Drain();
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_NE(Session.Raw().rfind("\x1b[?1049l"), std::string::npos);
}

}  // namespace
}  // namespace cp
