// The demo program's own start, run and end, in this process on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QBackingStore>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <plexa/pins/PlexaBasicStreamTypes.h>
#include <plexa/platform/forms/Program.h>
#include <plexa/platform/widgetsets/qt/QtWidgetSet.h>
#include "app/Resources.h"
#include "app/Unit1.h"

namespace {

std::filesystem::path Artifact(const std::string& Name) {
  const char* Dir = std::getenv("PLX_ARTIFACTS");
  std::filesystem::path P = Dir && *Dir ? Dir : ".";
  std::filesystem::create_directories(P);
  return P / Name;
}

// The share of the bar's middle row drawn in the highlight colour.
double FilledShare(const QImage& Image, const QRect& Bar, const QColor& Highlight) {
  int N = 0;
  for (int X = Bar.left(); X <= Bar.right(); ++X) {
    QColor C(Image.pixel(X, Bar.center().y()));
    if (std::abs(C.red() - Highlight.red()) + std::abs(C.green() - Highlight.green()) +
            std::abs(C.blue() - Highlight.blue()) <
        90)
      ++N;
  }
  return static_cast<double>(N) / Bar.width();
}

struct TSeen {
  QString Title;
  QRect Frame;
  QString LabelText;
  QImage Icon;
  double Filled = -1;
  bool Saved = false;
};

TSeen Look(const std::string& Png) {
  TSeen S;
  QWidget* Window = cp::TQtWidgetSet::WidgetOf(*Form1);
  auto* Label = static_cast<QLabel*>(cp::TQtWidgetSet::WidgetOf(*Form1->STestLabelComponent1));
  auto* Bar =
      static_cast<QProgressBar*>(cp::TQtWidgetSet::WidgetOf(*Form1->STestProgressComponent1));
  if (!Window || !Label || !Bar) return S;
  S.Title = Window->windowTitle();
  S.Frame = Window->frameGeometry();
  S.LabelText = Label->text();
  S.Icon = Window->windowIcon().pixmap(32, 32).toImage();
  S.Saved = cp::TQtWidgetSet::GrabWindowToPng(*Form1, Artifact(Png).string());
  QImage Image(QString::fromStdString(Artifact(Png).string()));
  QRect BarRect(Bar->mapTo(Window, QPoint(0, 0)), Bar->size());
  S.Filled =
      FilledShare(Image, BarRect.adjusted(2, 0, -2, 0), Bar->palette().color(QPalette::Highlight));
  return S;
}

// Ends the demo after a known number of ticks, looking at the window first.
class TDemoDriver : public cp::TObject {
 public:
  void OnTimer(cp::TObject*) {
    if (++Ticks != StopAfter) return;
    AtStop = Look("demo_after_ticks.png");
    Form1->Close();
  }
  int Ticks = 0;
  int StopAfter = 41;  // the first tick sends 0 again, so the label then shows 40
  TSeen AtStart, AtStop;
};

TDemoDriver Driver;
std::vector<std::string> Events;

// A component of Form1 that notes when the form's components are destroyed.
class TProbe : public cp::TComponent {
 public:
  using cp::TComponent::TComponent;
  ~TProbe() override { Events.push_back("components destroyed"); }
};

// Sits between the pin framework and the program's other units, so it ends just before the
// framework frees its registries.
const cp::TUnit ProbeUnit{
    "Probe", nullptr, [] {
      Events.push_back("forms left: " + std::to_string(cp::Screen->CustomFormCount()));
      Events.push_back(plexa::PendingSinks->Empty() && plexa::PendingSources->Empty()
                           ? "nothing pending"
                           : "something pending");
    }};

TEST(QtDemoTest, WindowShowsForm1FollowsTheClockAndClosingEndsTheProgram) {
  const int Code = cp::RunProgramWith(
      {&cp::QtWidgetSetUnit},
      {&Project1ResourcesUnit, &plexa::PlexaPinsUnit, &ProbeUnit, &plexa::PlexaBasicStreamTypesUnit,
       &plexa::STestComponentUnit, &Unit1Unit},
      [] {
        cp::Application->Initialize();
        cp::Application->CreateForm(Form1);
        new TProbe(Form1);
        // Runs once the loop has shown the window, before the first tick.
        cp::WidgetSet()->Post([] { Driver.AtStart = Look("demo_at_start.png"); });
        Form1->STestClockComponent1->SetOnTimer(
            cp::TNotifyEvent::Bind<&TDemoDriver::OnTimer>(&Driver));
        cp::Application->Run();
      });
  EXPECT_EQ(Code, 0);

  EXPECT_EQ(Driver.AtStart.Title, "Form1");
  EXPECT_EQ(Driver.AtStart.Frame.size(), QSize(471, 232));
  EXPECT_EQ(Driver.AtStart.Frame.topLeft(), QPoint(421, 207));
  EXPECT_EQ(Driver.AtStart.LabelText, "0");
  EXPECT_TRUE(Driver.AtStart.Saved);
  EXPECT_EQ(Driver.AtStart.Filled, 0.0);
  // The window shows the program's own icon: at 9, 15 lies the olive centre of its source pin.
  ASSERT_EQ(Driver.AtStart.Icon.size(), QSize(32, 32));
  EXPECT_EQ(Driver.AtStart.Icon.pixelColor(9, 15), QColor(0x80, 0x80, 0x00));

  EXPECT_EQ(Driver.Ticks, Driver.StopAfter);
  EXPECT_EQ(Driver.AtStop.LabelText, "40");
  EXPECT_TRUE(Driver.AtStop.Saved);
  EXPECT_NEAR(Driver.AtStop.Filled, 0.40, 0.03);

  EXPECT_EQ(Events,
            (std::vector<std::string>{"components destroyed", "forms left: 0", "nothing pending"}));
}

// What the window shows, read from its backing store (the pixels handed to the window system,
// not a fresh rendering): the label's text and the bar's position, each found by comparing the
// screen with renderings of every value 0 to 100 drawn the same way.
class TScreenReader {
 public:
  TScreenReader() {
    QWidget* Window = cp::TQtWidgetSet::WidgetOf(*Form1);
    auto* Label = static_cast<QLabel*>(cp::TQtWidgetSet::WidgetOf(*Form1->STestLabelComponent1));
    auto* Bar =
        static_cast<QProgressBar*>(cp::TQtWidgetSet::WidgetOf(*Form1->STestProgressComponent1));
    QColor Background = Window->palette().color(QPalette::Window);
    QFontMetrics Metrics(Label->font());
    FLabelRect = QRect(Label->mapTo(Window, QPoint(0, 0)),
                       QSize(Metrics.horizontalAdvance("888") + 4, Label->height()));
    FBarRect = QRect(Bar->mapTo(Window, QPoint(0, 0)), Bar->size());
    QLabel RefLabel;
    RefLabel.setFont(Label->font());
    RefLabel.setPalette(Label->palette());
    RefLabel.setTextFormat(Qt::PlainText);
    RefLabel.setAlignment(Label->alignment());
    QProgressBar RefBar;
    RefBar.setPalette(Bar->palette());
    RefBar.setRange(Bar->minimum(), Bar->maximum());
    RefBar.setTextVisible(false);
    RefBar.resize(Bar->size());
    for (int V = 0; V <= 100; ++V) {
      QString Text = QString::number(V);
      RefLabel.setText(Text);
      RefLabel.resize(Metrics.horizontalAdvance(Text), Label->height());
      FLabels.push_back(Render(RefLabel, FLabelRect.size(), Background));
      RefBar.setValue(V);
      FBars.push_back(Render(RefBar, FBarRect.size(), Background));
    }
  }

  // The value the label shows and the one the bar shows, -1 where nothing fits.
  std::pair<int, int> Read() const {
    QWidget* Window = cp::TQtWidgetSet::WidgetOf(*Form1);
    QPaintDevice* Device = Window->backingStore()->paintDevice();
    if (Device->devType() != QInternal::Image) return {-1, -1};
    const QImage& Shown = *static_cast<QImage*>(Device);
    return {Match(Shown.copy(FLabelRect), FLabels), Match(Shown.copy(FBarRect), FBars)};
  }

 private:
  static QImage Render(QWidget& W, QSize Size, QColor Background) {
    QImage I(Size, QImage::Format_RGB32);
    I.fill(Background);
    W.render(&I, QPoint(), QRegion(), QWidget::DrawChildren);
    return I;
  }
  static int64_t Distance(const QImage& A, const QImage& B) {
    int64_t D = 0;
    for (int Y = 0; Y < A.height(); ++Y)
      for (int X = 0; X < A.width(); ++X) {
        QRgb P = A.pixel(X, Y), Q = B.pixel(X, Y);
        D += std::abs(qRed(P) - qRed(Q)) + std::abs(qGreen(P) - qGreen(Q)) +
             std::abs(qBlue(P) - qBlue(Q));
      }
    return D;
  }
  // The value whose rendering the screen shows exactly, or -1.
  static int Match(const QImage& Shown, const std::vector<QImage>& Renderings) {
    for (size_t V = 0; V < Renderings.size(); ++V)
      if (Distance(Shown, Renderings[V]) == 0) return static_cast<int>(V);
    return -1;
  }

  QRect FLabelRect, FBarRect;
  std::vector<QImage> FLabels, FBars;
};

// Reads the screen as each tick begins, before the tick sends its value: the window then shows
// what the previous ticks left, which must be the model's current value in label and bar alike.
class TScreenWatcher : public QObject, public cp::TObject {
 public:
  bool eventFilter(QObject* Target, QEvent* E) override {
    if (E->type() == QEvent::Timer && qobject_cast<QTimer*>(Target) && Ticks > 0) {
      if (!FReader) FReader = std::make_unique<TScreenReader>();
      auto [Label, Bar] = FReader->Read();
      Seen.push_back({Form1->STestProgressComponent1->Position(), Label, Bar});
    }
    return false;
  }
  void OnTimer(cp::TObject*) {
    if (++Ticks == StopAfter) Form1->Close();
  }
  struct TSample {
    int Model, Label, Bar;
  };
  int Ticks = 0;
  int StopAfter = 130;  // past 100 and round again
  std::vector<TSample> Seen;

 private:
  std::unique_ptr<TScreenReader> FReader;
};

TEST(QtDemoTest, AtEveryTickTheScreenShowsTheSameValueInLabelAndBar) {
  TScreenWatcher Watcher;
  const int Code = cp::RunProgramWith(
      {&cp::QtWidgetSetUnit},
      {&Project1ResourcesUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit,
       &plexa::STestComponentUnit, &Unit1Unit},
      [&] {
        cp::Application->Initialize();
        cp::Application->CreateForm(Form1);
        Form1->STestClockComponent1->SetOnTimer(
            cp::TNotifyEvent::Bind<&TScreenWatcher::OnTimer>(&Watcher));
        QApplication::instance()->installEventFilter(&Watcher);
        cp::Application->Run();
        QApplication::instance()->removeEventFilter(&Watcher);
      });
  EXPECT_EQ(Code, 0);
  ASSERT_EQ(Watcher.Seen.size(), static_cast<size_t>(Watcher.StopAfter - 1));
  std::vector<TScreenWatcher::TSample> Wrong;
  for (const auto& S : Watcher.Seen)
    if (S.Label != S.Model || S.Bar != S.Model) Wrong.push_back(S);
  std::string Shown;
  for (const auto& S : Wrong)
    Shown += " model " + std::to_string(S.Model) + ": label " + std::to_string(S.Label) + ", bar " +
             std::to_string(S.Bar) + ";";
  EXPECT_TRUE(Wrong.empty()) << Wrong.size() << " of " << Watcher.Seen.size() << " ticks:" << Shown;
}

// Stands in for Ctrl-C in the launching terminal, or a request to terminate, a few ticks in.
class TSignaller : public cp::TObject {
 public:
  void OnTimer(cp::TObject*) {
    if (++Ticks == 5) kill(getpid(), Signal);
  }
  int Signal = 0;
  int Ticks = 0;
};

TEST(QtDemoTest, InterruptAndTerminateEndTheProgramAsClosingTheWindowDoes) {
  for (int Signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(Signal));
    Events.clear();
    TSignaller Signaller;
    Signaller.Signal = Signal;
    const int Code = cp::RunProgramWith(
        {&cp::QtWidgetSetUnit},
        {&Project1ResourcesUnit, &plexa::PlexaPinsUnit, &ProbeUnit,
         &plexa::PlexaBasicStreamTypesUnit, &plexa::STestComponentUnit, &Unit1Unit},
        [&] {
          cp::Application->Initialize();
          cp::Application->CreateForm(Form1);
          new TProbe(Form1);
          Form1->STestClockComponent1->SetOnTimer(
              cp::TNotifyEvent::Bind<&TSignaller::OnTimer>(&Signaller));
          cp::Application->Run();
          Events.push_back("loop ended");
        });
    EXPECT_EQ(Code, 0);
    EXPECT_LT(Signaller.Ticks, 50);
    EXPECT_EQ(Events, (std::vector<std::string>{"loop ended", "components destroyed",
                                                "forms left: 0", "nothing pending"}));
    // The default handling is back once the program has ended.
    struct sigaction Now {};
    sigaction(Signal, nullptr, &Now);
    EXPECT_EQ(Now.sa_handler, SIG_DFL);
  }
}

}  // namespace
