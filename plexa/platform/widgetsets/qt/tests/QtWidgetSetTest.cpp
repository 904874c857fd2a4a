/*
 * Drives the Qt widget set through the forms layer and checks the resulting Qt objects, rendered
 * pixels, message loop, application icon and display detection. A global test environment owns the
 * single widget set and publishes it through a plain pointer, which the fixture installs around
 * each of its tests. Those tests build forms as an application would, let pending events run, then
 * compare the model with the widgets behind it. The display test uses no fixture: it changes
 * environment variables and opens a listening socket to stand in for an X server.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <plexa/platform/forms/Controls.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/forms/Resources.h>
#include <plexa/platform/forms/Timer.h>
#include <plexa/platform/widgetsets/qt/QtWidgetSet.h>

namespace cp {
namespace {

// Not owning: set by TQtEnvironment before the first test and null again after the last. The
// fixture dereferences it, so it must be set before any QtTest is constructed.
TQtWidgetSet* Qt = nullptr;

// An unset and an empty PLX_ARTIFACTS both fall back to the build directory.
std::filesystem::path ArtifactDir() {
  const char* Dir = std::getenv("PLX_ARTIFACTS");
  std::filesystem::path P = Dir && *Dir ? Dir : PLX_TEST_BINARY_DIR;
  std::filesystem::create_directories(P);
  return P;
}

// Handling one event can queue others, such as a repaint after a resize, so a single pass may not
// be enough.
void Settle() {
  for (int I = 0; I < 5; ++I) Qt->ProcessMessages();
}

class QtTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the widget set's scope ends while the forms unit's
  // scope still stands.
  TUnitScope Units{&FormsUnit};
  TWidgetSetScope Installed{*Qt};
};

// Pixels in Rect darker than a label's text on the button face.
int DarkPixels(const QImage& Image, const QRect& Rect) {
  int N = 0;
  // QRect's bottom and right are the last pixels inside it, hence the inclusive loops.
  for (int Y = Rect.top(); Y <= Rect.bottom(); ++Y)
    for (int X = Rect.left(); X <= Rect.right(); ++X)
      if (qGray(Image.pixel(X, Y)) < 110) ++N;
  return N;
}

// The share of the bar's middle row drawn in the highlight colour.
double FilledShare(const QImage& Image, const QRect& Bar, const QColor& Highlight) {
  int Y = Bar.center().y();
  int N = 0;
  for (int X = Bar.left(); X <= Bar.right(); ++X) {
    QColor C(Image.pixel(X, Y));
    int D = std::abs(C.red() - Highlight.red()) + std::abs(C.green() - Highlight.green()) +
            std::abs(C.blue() - Highlight.blue());
    // The three channel differences are summed, so shades close to the highlight still count as
    // filled.
    if (D < 90) ++N;
  }
  return static_cast<double>(N) / Bar.width();
}

TEST_F(QtTest, GrabbedWindowShowsTheLabelTextAndTheBarFilledInProportion) {
  auto* Form = TComponent::Create<TForm>(Application);
  Form->SetBounds(421, 207, 471, 232);
  Form->SetCaption("Grab");
  auto* Label = TComponent::Create<TLabel>(Form);
  Label->SetParent(Form);
  Label->SetLeft(272);
  Label->SetTop(48);
  Label->SetCaption("Hello 42");
  auto* Bar = TComponent::Create<TProgressBar>(Form);
  Bar->SetParent(Form);
  Bar->SetBounds(83, 112, 289, 16);
  Bar->SetPosition(25);
  Form->Show();
  Settle();

  QWidget* W = TQtWidgetSet::WidgetOf(*Form);
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(W->isVisible());
  EXPECT_EQ(W->windowTitle(), "Grab");
  EXPECT_EQ(W->frameGeometry(), QRect(421, 207, 471, 232));
  auto* QL = W->findChild<QLabel*>();
  ASSERT_NE(QL, nullptr);
  EXPECT_EQ(QL->text(), "Hello 42");
  EXPECT_EQ(QL->geometry(), QRect(272, 48, Label->Width(), Label->Height()));
  // The label took the size Qt measures for its text.
  EXPECT_EQ(Label->Width(), QFontMetrics(QL->font()).horizontalAdvance("Hello 42"));
  auto* QB = W->findChild<QProgressBar*>();
  ASSERT_NE(QB, nullptr);
  EXPECT_EQ(QB->geometry(), QRect(83, 112, 289, 16));

  const std::string Path = (ArtifactDir() / "qt_form_25.png").string();
  ASSERT_TRUE(TQtWidgetSet::GrabWindowToPng(*Form, Path));
  QImage Image(QString::fromStdString(Path));
  ASSERT_FALSE(Image.isNull());
  // Equal sizes mean widget coordinates can index the image's pixels directly.
  ASSERT_EQ(Image.size(), W->size());
  EXPECT_EQ(QColor(Image.pixel(5, 5)), QColor(0xF0, 0xF0, 0xF0));  // clBtnFace
  QRect LabelRect(Label->Left(), Label->Top(), Label->Width(), Label->Height());
  EXPECT_GT(DarkPixels(Image, LabelRect), 20);
  // The same area moved left to x = 122 is bare form, which shows that the dark pixels counted
  // above come from the text and not from the background.
  EXPECT_EQ(DarkPixels(Image, LabelRect.translated(-150, 0)), 0);
  QColor Highlight = QB->palette().color(QPalette::Highlight);
  // On a bar 289 pixels wide, 0.25 is about 72 pixels and the tolerance about 14 either way.
  EXPECT_NEAR(FilledShare(Image, QB->geometry(), Highlight), 0.25, 0.05);

  Bar->SetPosition(75);
  Label->SetCaption("");
  Settle();
  const std::string Path2 = (ArtifactDir() / "qt_form_75.png").string();
  ASSERT_TRUE(TQtWidgetSet::GrabWindowToPng(*Form, Path2));
  Image = QImage(QString::fromStdString(Path2));
  EXPECT_NEAR(FilledShare(Image, QB->geometry(), Highlight), 0.75, 0.05);
  // LabelRect still holds the bounds from before the caption was emptied, so this checks that the
  // old text was erased.
  EXPECT_EQ(DarkPixels(Image, LabelRect), 0);

  QPointer<QWidget> Window = W;
  Form->Free();
  // QPointer turns null when its widget is destroyed. No events run after Free, so the window has
  // to go at once rather than by a deferred delete.
  EXPECT_TRUE(Window.isNull());
}

TEST_F(QtTest, RememberedTextSizesAreThoseMeasuredAfresh) {
  // Texts that repeat, in fonts that change between them, as labels measure them.
  std::mt19937 Random(12);
  const char* Pieces[] = {"0", "1", "7", "42", "100", "W", "ii", " ", "\xc3\xa4", "Form1", ""};
  std::vector<TFont> Fonts(4);
  Fonts[1].SetHeight(-17);
  Fonts[2].SetStyle(TFontStyles{fsBold});
  Fonts[3].SetName("DejaVu Serif");
  for (int I = 0; I < 3000; ++I) {
    // The first 1500 rounds stay on font 0 (anything modulo 1 is 0), so sizes can be reused; after
    // that the font changes at random, and a size kept from another font would show up.
    const TFont& Font = Fonts[Random() % (I < 1500 ? 1 : Fonts.size())];
    std::string Text;
    // Joins one to three pieces. The 11 must match the number of entries in Pieces.
    for (int K = static_cast<int>(Random() % 3); K >= 0; --K) Text += Pieces[Random() % 11];
    ASSERT_EQ(Qt->TextExtent(Font, Text), TQtWidgetSet::MeasureText(Font, Text))
        << "\"" << Text << "\" at " << Font.Height() << " " << Font.Name();
  }
}

// Scripts one run of the loop by tick: 1 does nothing, 2 closes the window and is refused, 3
// throws, 4 closes it again and is accepted.
class TRunProbe : public TObject {
 public:
  void Tick(TObject*) {
    ++Ticks;
    if (Ticks == FailAt) throw EInvalidOperation("tick failed");
    if (Ticks == 2 || Ticks == 4) TQtWidgetSet::WidgetOf(*Main)->close();  // as the user does
  }
  void OnClose(TObject*, TCloseAction& Action) {
    ++Closes;
    Action = Closes == 1 ? caNone : caHide;
  }
  void Caught(TObject*, const std::exception& E) { Errors.push_back(E.what()); }
  TCustomForm* Main = nullptr;
  int Ticks = 0;
  int Closes = 0;
  int FailAt = 3;
  std::vector<std::string> Errors;
};

TEST_F(QtTest, ClosingTheMainWindowEndsRunAndTickErrorsAreReported) {
  TRunProbe Probe;
  TForm* Main = nullptr;
  Application->CreateForm(Main);
  Probe.Main = Main;
  Main->SetOnClose(TCloseEvent::Bind<&TRunProbe::OnClose>(&Probe));
  Application->OnException = TExceptionEvent::Bind<&TRunProbe::Caught>(&Probe);
  auto* Timer = TComponent::Create<TTimer>(Main);
  Timer->SetInterval(20);
  Timer->SetOnTimer(TNotifyEvent::Bind<&TRunProbe::Tick>(&Probe));

  QElapsedTimer Clock;
  Clock.start();
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Probe.Ticks, 4);  // the first close was refused, the second ended the loop
  EXPECT_EQ(Probe.Closes, 2);
  // Four ticks of 20 ms take about 80 ms; the lower limit leaves room for timers that fire
  // slightly early.
  EXPECT_GE(Clock.elapsed(), 70);
  // The fourth tick came after this error, so an exception in a handler is reported without ending
  // the loop.
  EXPECT_EQ(Probe.Errors, (std::vector<std::string>{"tick failed"}));
  EXPECT_TRUE(TQtWidgetSet::WidgetOf(*Main)->isVisible());  // shown by Run until the exit step
}

TEST_F(QtTest, ApplicationIconComesFromTheMainIconResource) {
  static const char Xpm[] =
      "/* XPM */\n"
      "static const char* icon[] = {\n"
      "\"4 4 2 1\",\n"
      "\"a c #FF0000\",\n"
      "\"b c #0000FF\",\n"
      "\"abab\",\n"
      "\"baba\",\n"
      "\"abab\",\n"
      "\"baba\"};\n";
  // The size leaves out the literal's terminating zero.
  RegisterResource("MAINICON", std::span(reinterpret_cast<const uint8_t*>(Xpm), sizeof Xpm - 1));
  Application->Initialize();
  // With the resource gone again, the checks below depend on what Initialize already took from it.
  UnregisterResource("MAINICON");
  QIcon Icon = QApplication::windowIcon();
  ASSERT_FALSE(Icon.isNull());
  QImage Picture = Icon.pixmap(4, 4).toImage();
  // The picture's first row is "abab": pixel 0 is a, red, and pixel 1 is b, blue.
  EXPECT_EQ(QColor(Picture.pixel(0, 0)), QColor(0xFF, 0, 0));
  EXPECT_EQ(QColor(Picture.pixel(1, 0)), QColor(0, 0, 0xFF));
  auto* Form = TComponent::Create<TForm>(Application);
  Form->Show();
  EXPECT_FALSE(TQtWidgetSet::WidgetOf(*Form)->windowIcon().isNull());
}

// Sets environment variables for one scope and puts the old values back.
class TEnvironment {
 public:
  ~TEnvironment() {
    for (auto& [Name, Old] : FSaved)
      if (Old)
        setenv(Name.c_str(), Old->c_str(), 1);
      else
        unsetenv(Name.c_str());
  }
  void Set(const std::string& Name, const char* Value) {
    // Only the first Set of a name saves the old value. DISPLAY is set several times in one test,
    // and later calls would otherwise save the test's own values.
    if (!FSaved.count(Name)) {
      const char* Old = std::getenv(Name.c_str());
      FSaved[Name] = Old ? std::optional<std::string>(Old) : std::nullopt;
    }
    if (Value)
      setenv(Name.c_str(), Value, 1);
    else
      unsetenv(Name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> FSaved;
};

// A listening socket in the abstract namespace, as an X server has.
class TFakeXServer {
 public:
  explicit TFakeXServer(const std::string& Display) {
    FFd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un A{};
    A.sun_family = AF_UNIX;
    std::string Path = "/tmp/.X11-unix/X" + Display;
    // An abstract name starts with a zero byte, left by the zeroed struct, so the path goes in at
    // index 1. The length counts that byte but no terminator, because every byte within it is part
    // of the name: for display 4242, 1 + 20 bytes.
    std::memcpy(A.sun_path + 1, Path.data(), Path.size());
    auto Len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + Path.size());
    // Listening is enough for a client to connect, since the kernel completes connections up to
    // the backlog without an accept.
    Ok = bind(FFd, reinterpret_cast<sockaddr*>(&A), Len) == 0 && listen(FFd, 4) == 0;
  }
  ~TFakeXServer() { close(FFd); }
  bool Ok = false;

 private:
  int FFd = -1;
};

TEST(QtDisplayTest, ReachableOnlyWhereQtCanOpenWindows) {
  TEnvironment Env;
  // Removed so that a Wayland session on the developer's machine cannot make the display
  // reachable.
  Env.Set("WAYLAND_DISPLAY", nullptr);
  Env.Set("QT_QPA_PLATFORM", "offscreen");
  EXPECT_TRUE(TQtWidgetSet::DisplayReachable());
  Env.Set("QT_QPA_PLATFORM", "nosuchplatform");
  EXPECT_FALSE(TQtWidgetSet::DisplayReachable());
  Env.Set("QT_QPA_PLATFORM", "nosuchplatform;offscreen");  // Qt's list of fallbacks
  EXPECT_TRUE(TQtWidgetSet::DisplayReachable());

  Env.Set("QT_QPA_PLATFORM", nullptr);
  Env.Set("DISPLAY", nullptr);
  EXPECT_FALSE(TQtWidgetSet::DisplayReachable());
  Env.Set("DISPLAY", ":4242");
  EXPECT_FALSE(TQtWidgetSet::DisplayReachable());  // nobody listens
  Env.Set("DISPLAY", "garbage");
  EXPECT_FALSE(TQtWidgetSet::DisplayReachable());
  TFakeXServer Server("4242");
  ASSERT_TRUE(Server.Ok);
  // The ".0" selects a screen and is not part of the socket's name, so this must find the server
  // for 4242.
  Env.Set("DISPLAY", ":4242.0");
  EXPECT_TRUE(TQtWidgetSet::DisplayReachable());
  Env.Set("QT_QPA_PLATFORM", "xcb");
  EXPECT_TRUE(TQtWidgetSet::DisplayReachable());
  Env.Set("DISPLAY", "unix:4243");
  EXPECT_FALSE(TQtWidgetSet::DisplayReachable());
}

}  // namespace
}  // namespace cp

// One QApplication for the whole suite, made only when tests run (not when they are listed).
class TQtEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // The final 0 keeps a platform already chosen in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    FWS = std::make_unique<cp::TQtWidgetSet>();
    cp::Qt = FWS.get();
  }
  void TearDown() override {
    cp::Qt = nullptr;
    FWS.reset();
  }

 private:
  std::unique_ptr<cp::TQtWidgetSet> FWS;
};

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // GoogleTest takes ownership of the environment and deletes it.
  testing::AddGlobalTestEnvironment(new TQtEnvironment);
  return RUN_ALL_TESTS();
}
