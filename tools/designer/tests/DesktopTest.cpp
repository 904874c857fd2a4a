// plexa-designer on a real desktop (Xvfb with openbox), driven with the pointer and the keyboard
// through the X server as a user drives it. The window reports where its boxes, pins and edges
// stand (PLX_DESIGNER_GEOMETRY), so that the test knows where to press.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <plexa/platform/widgetsets/qt/tests/OutsideLeaks.h>
#include <plexa/platform/widgetsets/qt/tests/XSession.h>

#include "Files.h"

namespace {

using designer::test::ReadText;
using designer::test::WriteText;

// Made in main before the tests run and shared by them all; main resets it after the Qt
// application is gone.
std::unique_ptr<cp::TXSession> Session;

// Named after the running test, so that tests do not share files. It needs a current test and
// therefore cannot be called from main or a static initializer.
std::string TestDir() {
  const std::string Dir = testing::TempDir() + "desktop-" +
                          testing::UnitTest::GetInstance()->current_test_info()->name();
  std::system(("mkdir -p '" + Dir + "'").c_str());
  return Dir;
}

struct TPlace {
  std::string State;
  int X = 0, Y = 0, W = 0, H = 0;
  int CX() const { return X + W / 2; }
  int CY() const { return Y + H / 2; }
};

// The same suppressions for the designer, which a sanitizer build checks for leaks at its end.
std::string LeakSuppressionsFile() {
  std::string Path = testing::TempDir() + "plexa-designer-outside-leaks.supp";
  std::ofstream(Path) << cp::OutsideLeaks;
  return Path;
}

// The designer as a process of its own, and what its window reports.
class TDesigner {
 public:
  // An old report is removed before the fork, so that a waiting test cannot read places left by an
  // earlier run. The variables are set in the child, which leaves the test's own environment as it
  // was.
  explicit TDesigner(const std::string& File) : FGeometry(TestDir() + "/geometry.txt") {
    std::remove(FGeometry.c_str());
    static const std::string Suppressions = LeakSuppressionsFile();
    FPid = fork();
    if (FPid == 0) {
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      setenv("LSAN_OPTIONS", ("suppressions=" + Suppressions).c_str(), 1);
      setenv("PLX_DESIGNER_GEOMETRY", FGeometry.c_str(), 1);
      execl(PLX_DESIGNER, "plexa-designer", File.c_str(), static_cast<char*>(nullptr));
      // Reached just when execl fails; _exit leaves without running the exit handlers copied from
      // the test process.
      _exit(127);
    }
  }
  // Asks the process to end, gives it five seconds, then kills and reaps it so that no child
  // outlives its test. After a successful Wait, FPid is -1 and there is nothing left to do.
  ~TDesigner() {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    if (!cp::WaitFor([this] { return waitpid(FPid, nullptr, WNOHANG) == FPid; }, 5000)) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
  }
  // Waits for the process to end by itself; answers its exit status.
  std::optional<int> Wait(int TimeoutMs) {
    int Status = 0;
    if (!cp::WaitFor([&] { return waitpid(FPid, &Status, WNOHANG) == FPid; }, TimeoutMs))
      return std::nullopt;
    // The process has been reaped and its number may be used again, so the destructor must not
    // signal it.
    FPid = -1;
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }

  // The report's lines by kind and name.
  std::map<std::string, TPlace> Places(const std::string& Kind) {
    std::map<std::string, TPlace> Out;
    std::istringstream In(ReadText(FGeometry));
    for (std::string Line; std::getline(In, Line);) {
      std::istringstream L(Line);
      std::vector<std::string> W;
      for (std::string Word; L >> Word;) W.push_back(Word);
      // A line is the kind, the words of the name, the state and four numbers. Shorter lines are
      // skipped, which also keeps the N - 5 index below in range.
      if (W.empty() || W[0] != Kind || W.size() < 6) continue;
      TPlace P;
      const size_t N = W.size();
      P.X = std::stoi(W[N - 4]);
      P.Y = std::stoi(W[N - 3]);
      P.W = std::stoi(W[N - 2]);
      P.H = std::stoi(W[N - 1]);
      P.State = W[N - 5];
      std::string Name;
      // The name is what lies between the kind and the last five words. An edge line of 8 words
      // has its two pin names at 1 and 2, joined by a space to the key the tests look up, with the
      // state at 3.
      for (size_t I = 1; I + 5 < N; ++I) Name += (I > 1 ? " " : "") + W[I];
      Out[Name] = P;
    }
    return Out;
  }
  // Answers the rest of the first line of that kind, or the empty string when the report has none,
  // so a caller can poll it before the window has reported.
  std::string Line(const std::string& Kind) {
    std::istringstream In(ReadText(FGeometry));
    for (std::string Line; std::getline(In, Line);)
      if (Line.rfind(Kind + " ", 0) == 0) return Line.substr(Kind.size() + 1);
    return {};
  }
  bool Until(const std::function<bool()>& Ready, int TimeoutMs = 5000) {
    return cp::WaitFor(Ready, TimeoutMs);
  }
  // Waits up to five seconds for the place to be reported. If it does not come, the answer is a
  // default TPlace with an empty state and zero coordinates, so a test then fails on the state it
  // expects or on the effect of its click.
  TPlace At(const std::string& Kind, const std::string& Name) {
    TPlace P;
    Until([&] {
      auto All = Places(Kind);
      auto It = All.find(Name);
      if (It == All.end()) return false;
      P = It->second;
      return true;
    });
    return P;
  }

 private:
  pid_t FPid = -1;
  std::string FGeometry;
};

bool Xdo(const std::vector<std::string>& Args) { return cp::RunTool(Args).has_value(); }
bool MoveTo(int X, int Y) {
  return Xdo({"xdotool", "mousemove", std::to_string(X), std::to_string(Y)});
}

class DesignerDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Session->Ok()) << Session->Error(); }
};

const std::string Clock = "STestClockComponent1.Output";
const std::string Bar = "STestProgressComponent1.Input";
const std::string Label = "STestLabelComponent1.Input";

TEST_F(DesignerDesktopTest, ThePointerDeletesTheBarsLinkAndDrawsItBackAndTheSavedFileIsUnchanged) {
  const std::string Original = ReadText(PLX_DEMO_FORM);
  const std::string File = TestDir() + "/Unit1.dfm";
  std::ofstream(File, std::ios::binary) << Original;
  TDesigner D(File);
  // Two edges in the report mean that the window is up and the demo form loaded; starting gets 20
  // seconds, later steps the default five.
  ASSERT_TRUE(D.Until([&] { return D.Places("edge").size() == 2; }, 20000)) << "no window";
  EXPECT_EQ(D.Line("title"), "Unit1.dfm \u2014 plexa-designer");

  // Click the bar's link and delete it.
  const TPlace Edge = D.At("edge", Clock + " " + Bar);
  ASSERT_TRUE(MoveTo(Edge.CX(), Edge.CY()));
  ASSERT_TRUE(Xdo({"xdotool", "click", "1"}));
  EXPECT_TRUE(D.Until([&] { return D.At("edge", Clock + " " + Bar).State == "selected"; }));
  ASSERT_TRUE(Xdo({"xdotool", "key", "Delete"}));
  ASSERT_TRUE(D.Until([&] { return D.Places("edge").size() == 1; }));
  EXPECT_EQ(D.Line("title"), "Unit1.dfm* \u2014 plexa-designer");

  // Drag from the clock's Output to the bar's Input; halfway, only the bar's pin is lit.
  const TPlace From = D.At("port", Clock), To = D.At("port", Bar);
  ASSERT_TRUE(MoveTo(From.CX(), From.CY()));
  ASSERT_TRUE(Xdo({"xdotool", "mousedown", "1"}));
  // The pointer moves in eighths, so that the drag is seen as motion and can be inspected halfway:
  // from X 100 to 180 it passes 110, 120, 130 and stops at 140, and the second loop goes on from
  // 150 to 180.
  for (int I = 1; I <= 4; ++I)
    MoveTo(From.CX() + (To.CX() - From.CX()) * I / 8, From.CY() + (To.CY() - From.CY()) * I / 8);
  EXPECT_TRUE(D.Until([&] { return D.At("port", Bar).State == "target"; }));
  EXPECT_EQ(D.At("port", Label).State, "dimmed");
  for (int I = 5; I <= 8; ++I)
    MoveTo(From.CX() + (To.CX() - From.CX()) * I / 8, From.CY() + (To.CY() - From.CY()) * I / 8);
  ASSERT_TRUE(Xdo({"xdotool", "mouseup", "1"}));
  ASSERT_TRUE(D.Until([&] { return D.Places("edge").size() == 2; }));
  EXPECT_EQ(D.Line("message"), "Linked " + Clock + " to " + Bar);

  ASSERT_TRUE(Xdo({"xdotool", "key", "ctrl+s"}));
  ASSERT_TRUE(D.Until([&] { return D.Line("title") == "Unit1.dfm \u2014 plexa-designer"; }));
  EXPECT_EQ(ReadText(File), Original);

  // The window as it stands, for the record (and the README).
  if (const char* Dir = std::getenv("PLX_ARTIFACTS")) {
    std::system(("mkdir -p " + std::string(Dir)).c_str());
    QScreen* S = QGuiApplication::primaryScreen();
    std::istringstream W(D.Line("window"));
    int X, Y, Wd, H;
    // The numbers are used only when all four were read, since they start without a value.
    if (W >> X >> Y >> Wd >> H) S->grabWindow(0, X, Y, Wd, H).save(QString(Dir) + "/designer-window.png");
  }
}

TEST_F(DesignerDesktopTest, ADragOntoAPinThatCannotTakeTheLinkLinksNothingAndTheWindowSaysWhy) {
  const std::string File = TestDir() + "/Unit1.dfm";
  WriteText(File, ReadText(PLX_DEMO_FORM));
  TDesigner D(File);
  ASSERT_TRUE(D.Until([&] { return D.Places("edge").size() == 2; }, 20000)) << "no window";
  const TPlace From = D.At("port", Label), To = D.At("port", Bar);
  ASSERT_TRUE(cp::Drag(From.CX(), From.CY(), To.CX(), To.CY()));
  // Waits for the start of the message alone, so that a different reason shows up as a text
  // difference below and not as a timeout.
  ASSERT_TRUE(D.Until([&] { return D.Line("message").rfind("Not done", 0) == 0; }));
  EXPECT_EQ(D.Line("message"), "Not done: " + Label + " and " + Bar +
                                   " are both sink pins: a link joins a source pin to a sink pin");
  EXPECT_EQ(D.Places("edge").size(), 2u);
  EXPECT_EQ(D.Line("title"), "Unit1.dfm \u2014 plexa-designer");
}

// Two grabs of the window's inside, some ticks apart.
bool Changes(unsigned long Id) {
  QScreen* S = QGuiApplication::primaryScreen();
  const QImage A = S->grabWindow(static_cast<WId>(Id)).toImage();
  usleep(300000);
  const QImage B = S->grabWindow(static_cast<WId>(Id)).toImage();
  // A failed grab or a resized window does not count as a change; the pixels must differ at the
  // same size.
  return !A.isNull() && A.size() == B.size() && A != B;
}

TEST_F(DesignerDesktopTest, RunShowsTheFormLiveInAWindowOfItsOwnUntilTheDesignerEnds) {
  const std::string File = TestDir() + "/Unit1.dfm";
  WriteText(File, ReadText(PLX_DEMO_FORM));
  auto D = std::make_unique<TDesigner>(File);
  ASSERT_TRUE(D->Until([&] { return D->Places("edge").size() == 2; }, 20000)) << "no window";
  ASSERT_TRUE(Xdo({"xdotool", "key", "F5"}));
  std::optional<std::string> Found;
  ASSERT_TRUE(cp::WaitFor(
      [&] {
        Found = cp::RunTool({"xdotool", "search", "--onlyvisible", "--name", "^Form1$"});
        return Found && !Found->empty();
      },
      20000))
      << "no window of the running form";
  // The tool prints one window number a line; stoul stops at the first line's end, so the first
  // match is taken.
  const unsigned long Id = std::stoul(*Found);
  // Live, not in design state: the clock counts, and the label and bar follow.
  EXPECT_TRUE(cp::WaitFor([&] { return Changes(Id); }, 5000));
  // Ctrl+Q ends the designer (nothing is unsaved), and the running form goes with it.
  ASSERT_TRUE(Xdo({"xdotool", "search", "--onlyvisible", "--name", "plexa-designer$", "windowactivate",
                   "--sync"}));
  // The designer's window was activated just before, since the running form may have had the
  // keyboard and would have received the keys.
  ASSERT_TRUE(Xdo({"xdotool", "key", "ctrl+q"}));
  EXPECT_EQ(D->Wait(10000), 0);
  D.reset();
  EXPECT_TRUE(cp::WaitFor(
      [&] {
        auto Still = cp::RunTool({"xdotool", "search", "--onlyvisible", "--name", "^Form1$"});
        // No answer from the tool counts as no window found.
        return !Still || Still->empty();
      },
      10000));
}

}  // namespace

PLX_SUPPRESS_OUTSIDE_LEAKS

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no X server, so it is done before the session is started.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  Session = std::make_unique<cp::TXSession>();
  int Code;
  {
    // Qt here only grabs the screen.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int QtArgc = 1;
    char Name[] = "designer_desktop_tests";
    char* QtArgv[] = {Name, nullptr};
    std::unique_ptr<QGuiApplication> App;
    // QGuiApplication ends the process when it has no display. Without a session it is not made,
    // and each test instead reports the session's error from SetUp.
    if (Session->Ok()) App = std::make_unique<QGuiApplication>(QtArgc, QtArgv);
    // Runs inside the block so that the application is destroyed, and its connection closed,
    // before the X session is reset.
    Code = RUN_ALL_TESTS();
  }
  Session.reset();
  return Code;
}
