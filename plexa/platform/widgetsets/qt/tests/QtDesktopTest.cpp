// The Qt widget set on a real X server with a window manager: where a form's window stands once
// it is framed, and how the form follows the user moving and resizing it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>

#include <plexa/platform/forms/Controls.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/widgetsets/qt/QtWidgetSet.h>
#include <plexa/platform/widgetsets/qt/tests/OutsideLeaks.h>
#include <plexa/platform/widgetsets/qt/tests/XSession.h>

namespace cp {
namespace {

std::unique_ptr<TXSession> Session;
std::unique_ptr<TQtWidgetSet> Qt;
int Dpi = 96;

class QtDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Session->Ok()) << Session->Error(); }
  TUnitScope Units{&FormsUnit};
  TWidgetSetScope Installed{*Qt};
};

// Handles window-system events until Ready or the time limit.
bool Until(const std::function<bool()>& Ready, int TimeoutMs = 5000) {
  return WaitFor(
      [&] {
        Qt->ProcessMessages();
        return Ready();
      },
      TimeoutMs);
}

TXFrame BoundsOf(const TControl& C) {
  return {C.Left(), C.Top(), C.Width(), C.Height()};
}
// Only the outer bounds, for comparing with a form's.
TXFrame Outer(const std::optional<TXFrame>& F) {
  return F ? TXFrame{F->Left, F->Top, F->Width, F->Height} : TXFrame{};
}

TEST_F(QtDesktopTest, TheScreenAnswersTheDesktopsPixelsPerInch) {
  EXPECT_EQ(Screen->PixelsPerInch(), Dpi);
  // Qt scales nothing itself: a form's pixels are the screen's (the frame test below measures
  // them through the X server).
  EXPECT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.0);
}

TEST_F(QtDesktopTest, OuterBoundsAreTheFormsOnceFramedAndFollowTheUsersMoveAndResize) {
  auto* Form = TComponent::Create<TForm>(Application);
  Form->SetBounds(421, 207, 471, 232);
  Form->SetCaption("Framed");
  auto* Bar = TComponent::Create<TProgressBar>(Form);
  Bar->SetParent(Form);
  Bar->SetBounds(83, 112, 289, 16);
  Form->Show();
  const unsigned long Id = TQtWidgetSet::WidgetOf(*Form)->winId();

  // Framed: the window manager announces its frame, and the frame stands on the form's bounds.
  std::optional<TXFrame> F;
  bool Placed = Until([&] {
    F = FrameOf(Id);
    return F && F->FrameTop > 0 && Outer(F) == TXFrame{421, 207, 471, 232};
  });
  ASSERT_TRUE(F.has_value()) << "the window was never framed";
  EXPECT_TRUE(Placed) << *F;
  EXPECT_EQ(BoundsOf(*Form), (TXFrame{421, 207, 471, 232}));

  // The user drags the title bar by 100, 60: the window stays where it was dropped and the
  // form's bounds follow it.
  const int TitleX = F->Left + F->Width / 2, TitleY = F->Top + F->FrameTop / 2;
  ASSERT_TRUE(Drag(TitleX, TitleY, TitleX + 100, TitleY + 60));
  const TXFrame Dropped{521, 267, 471, 232};
  bool Moved = Until([&] { return BoundsOf(*Form) == Dropped; });
  F = FrameOf(Id);
  EXPECT_TRUE(Moved) << "form " << BoundsOf(*Form);
  EXPECT_EQ(Outer(F), Dropped) << Outer(F);
  // Nothing puts it back later: the model's next change of the window leaves the place alone.
  Form->SetCaption("Moved");
  Until([] { return false; }, 300);
  EXPECT_EQ(Outer(FrameOf(Id)), Dropped);
  EXPECT_EQ(BoundsOf(*Form), Dropped);

  // The user drags the bottom right corner by 40, 30.
  const int CornerX = Dropped.Left + Dropped.Width - 2, CornerY = Dropped.Top + Dropped.Height - 2;
  ASSERT_TRUE(Drag(CornerX, CornerY, CornerX + 40, CornerY + 30));
  const TXFrame Resized{521, 267, 511, 262};
  bool Followed = Until([&] { return BoundsOf(*Form) == Resized; });
  EXPECT_TRUE(Followed) << "form " << BoundsOf(*Form);
  EXPECT_EQ(Outer(FrameOf(Id)), Resized) << Outer(FrameOf(Id));

  // A later write of the form stores where the user left it.
  std::string Text = ObjectBinaryToText(WriteComponentToBytes(Form));
  for (const char* Line : {"Left = 521", "Top = 267", "Width = 511", "Height = 262"})
    EXPECT_NE(Text.find(Line), std::string::npos) << Line << " in\n" << Text;

  // The program moves it again: the frame goes where the form says.
  Form->SetBounds(300, 200, 471, 232);
  EXPECT_TRUE(Until([&] {
    return Outer(FrameOf(Id)) == TXFrame{300, 200, 471, 232};
  })) << Outer(FrameOf(Id));
  Form->Free();
}

}  // namespace
}  // namespace cp

PLX_SUPPRESS_OUTSIDE_LEAKS

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Only when tests run, not when they are listed.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (const char* D = std::getenv("PLX_TEST_DPI")) cp::Dpi = std::atoi(D);
  cp::Session = std::make_unique<cp::TXSession>(cp::Dpi);
  int Code = 1;
  if (cp::Session->Ok()) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    cp::Qt = std::make_unique<cp::TQtWidgetSet>();
    Code = RUN_ALL_TESTS();
    cp::Qt.reset();
  } else {
    std::fprintf(stderr, "%s\n", cp::Session->Error().c_str());
  }
  cp::Session.reset();
  return Code;
}
