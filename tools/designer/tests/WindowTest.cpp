// The designer's window, driven through its canvas as a user drives it (Qt's offscreen platform,
// mouse and key events on the widgets): drags that link and refuse, deleting a link, moving a
// box, the inspector, the palette, undo and the unsaved-edits prompt; and the program's own
// answers on its command line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/widgetsets/qt/tests/OutsideLeaks.h>
#include <plexa/testcomponents/STestComponent.h>

#include "Canvas.h"
#include "Document.h"
#include "Files.h"
#include "MainWindow.h"
#include "TestClasses.h"

namespace designer::test {
namespace {

// A copy in a folder of the test's own, under its own name.
std::string TempCopy(const std::string& Name, const std::string& Text) {
  // One folder per test, so that tests opening the same file name do not overwrite each other's
  // copy. The file name itself is kept because the window title shows it.
  const std::string Dir = testing::TempDir() + "window-" +
                          testing::UnitTest::GetInstance()->current_test_info()->name();
  std::system(("mkdir -p '" + Dir + "'").c_str());
  const std::string Path = Dir + "/" + Name;
  WriteText(Path, Text);
  return Path;
}

// Holds one window on a temporary copy of a form. Tests find things by kind and name through the
// canvas's places, send real mouse and key events to its viewport, and then read states, the last
// message, the title or the saved file.
class WindowTest : public ::testing::Test {
 protected:
  void Open(const std::string& Text, const std::string& Name = "Unit1.dfm") {
    Path = TempCopy(Name, Text);
    Window = std::make_unique<TMainWindow>();
    QString Error;
    ASSERT_TRUE(Window->OpenFile(QString::fromStdString(Path), &Error)) << Error.toStdString();
    Window->show();
    // Places are read in screen coordinates and events go to the viewport, so the window must be
    // on screen before a test goes on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    QApplication::processEvents();
  }
  void TearDown() override {
    // The window goes first, because the list of pending links belongs to the library and not to
    // the window: closing a form must leave no waiting name behind for the next test.
    Window.reset();
    EXPECT_TRUE(plexa::PendingLinks().empty());
  }

  TCanvasView* Canvas() { return Window->Canvas(); }
  QWidget* Viewport() { return Canvas()->viewport(); }
  // Asks the canvas anew on each call, so the result is the picture at that moment; a list taken
  // before an edit does not follow it.
  std::vector<TCanvasView::TPlace> Places(const std::string& Kind) {
    std::vector<TCanvasView::TPlace> Out;
    for (TCanvasView::TPlace& P : Canvas()->Places())
      if (P.Kind == Kind) Out.push_back(std::move(P));
    return Out;
  }
  // The place's centre in the canvas viewport's coordinates.
  QPoint At(const std::string& Kind, const std::string& Name) {
    for (const TCanvasView::TPlace& P : Canvas()->Places())
      if (P.Kind == Kind && P.Name == Name) return Viewport()->mapFromGlobal(P.Rect.center());
    // A missing place is a recorded failure, and the null point returned lets the test run on to
    // its end.
    ADD_FAILURE() << "no " << Kind << " " << Name;
    return {};
  }
  // Unlike At, a missing place is an ordinary answer here, so tests can check that an edge has
  // gone.
  std::string State(const std::string& Kind, const std::string& Name) {
    for (const TCanvasView::TPlace& P : Canvas()->Places())
      if (P.Kind == Kind && P.Name == Name) return P.State;
    return "absent";
  }
  // Presses at From, moves in steps to To (calling Midway halfway), and lets go.
  void Drag(QPoint From, QPoint To, const std::function<void()>& Midway = {}) {
    // Eight even steps, the last exactly on To. For a 90-pixel drag, Midway runs at pixel 45 with
    // the button still down, the only time at which states such as "target" and "dimmed" can be
    // seen.
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, From);
    for (int I = 1; I <= 8; ++I) {
      QTest::mouseMove(Viewport(), From + (To - From) * I / 8);
      if (I == 4 && Midway) Midway();
    }
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, To);
    QApplication::processEvents();
  }
  // Handling an event can post further ones; the extra rounds let those run before the test looks.
  void Settle() {
    for (int I = 0; I < 3; ++I) QApplication::processEvents();
  }
  std::string Title() {
    // Qt keeps a literal [*] in the title and draws it as a star only while the window is
    // modified. This does the same, so a test compares the text that a user sees.
    QString T = Window->windowTitle();
    return T.replace("[*]", Window->isWindowModified() ? "*" : "").toStdString();
  }

  std::string Path;
  std::unique_ptr<TMainWindow> Window;
};

// A port is named by its component and pin property. An edge's name is the source port, a space
// and the sink port; a pending edge's is the sink port, a space and the name it waits for.
const std::string Clock = "STestClockComponent1.Output";
const std::string Bar = "STestProgressComponent1.Input";
const std::string Label = "STestLabelComponent1.Input";

// Three components with one pin each and two links, both from the clock: the picture that the
// other tests start from.
TEST_F(WindowTest, TheDemoFormShowsABoxPerComponentAndItsLinksLabelledByStream) {
  Open(ReadText(PLX_DEMO_FORM));
  EXPECT_EQ(Places("box").size(), 3u);
  EXPECT_EQ(Places("port").size(), 3u);
  EXPECT_EQ(Places("edge").size(), 2u);
  EXPECT_TRUE(Places("pending").empty());
  EXPECT_EQ(Title(), "Unit1.dfm \u2014 plexa-designer");
  // Sources on the right of their boxes, sinks on the left; the boxes in the form's layout (the
  // clock right of the progress bar and left of the label, as Left says).
  EXPECT_LT(At("box", "STestProgressComponent1").x(), At("box", "STestClockComponent1").x());
  EXPECT_LT(At("box", "STestClockComponent1").x(), At("box", "STestLabelComponent1").x());
  EXPECT_GT(At("port", Clock).x(), At("box", "STestClockComponent1").x());
  EXPECT_LT(At("port", Label).x(), At("box", "STestLabelComponent1").x());
  // Saves a picture of the window, but only when the environment names a folder for it.
  if (const char* Dir = std::getenv("PLX_ARTIFACTS")) {
    std::system(("mkdir -p " + std::string(Dir)).c_str());
    Window->grab().save(QString(Dir) + "/designer-demo.png");
  }
}

// Deletes a link with the mouse and the keyboard, draws it again, and expects the saved file to
// equal the original in every byte, so a change in the order of entries or in the layout would
// show as well.
TEST_F(WindowTest, ALinkDeletedAndDrawnAgainSavesTheFileAsItWas) {
  const std::string Original = ReadText(PLX_DEMO_FORM);
  Open(Original);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At("edge", Clock + " " + Bar));
  EXPECT_EQ(State("edge", Clock + " " + Bar), "selected");
  QTest::keyClick(Viewport(), Qt::Key_Delete);
  Settle();
  EXPECT_EQ(Places("edge").size(), 1u);
  EXPECT_EQ(Title(), "Unit1.dfm* \u2014 plexa-designer");
  EXPECT_EQ(Window->LastMessage().toStdString(), "Unlinked " + Bar);

  // While dragging from the clock, the bar's pin is the one that can take the link (the label
  // has it already).
  std::string BarState, LabelState, ClockState;
  // The states are copied out during the drag because the release puts the ports back to "plain",
  // as checked below.
  Drag(At("port", Clock), At("port", Bar), [&] {
    BarState = State("port", Bar);
    LabelState = State("port", Label);
    ClockState = State("port", Clock);
  });
  EXPECT_EQ(BarState, "target");
  EXPECT_EQ(LabelState, "dimmed");
  EXPECT_EQ(ClockState, "origin");
  Settle();
  EXPECT_EQ(State("port", Bar), "plain");
  EXPECT_EQ(Places("edge").size(), 2u);
  EXPECT_EQ(Window->LastMessage().toStdString(), "Linked " + Clock + " to " + Bar);

  ASSERT_TRUE(Window->SaveDocument());
  EXPECT_EQ(ReadText(Path), Original);
  EXPECT_EQ(Title(), "Unit1.dfm \u2014 plexa-designer");
}

// Covers the two ways a drag can end without a link: on a pin of the wrong kind and on no pin.
// Both must give a message, and neither may count as an edit.
TEST_F(WindowTest, ADropOnAPinThatCannotTakeTheLinkLinksNothingAndSaysWhy) {
  Open(ReadText(PLX_DEMO_FORM));
  Drag(At("port", Label), At("port", Bar));
  Settle();
  EXPECT_EQ(Window->LastMessage().toStdString(),
            "Not done: " + Label + " and " + Bar +
                " are both sink pins: a link joins a source pin to a sink pin");
  EXPECT_EQ(Places("edge").size(), 2u);
  EXPECT_FALSE(Window->isWindowModified());
  // Dropped beside any pin: nothing either.
  Drag(At("port", Clock), At("port", Clock) + QPoint(60, 120));
  Settle();
  EXPECT_EQ(Window->LastMessage().toStdString(), "Dropped on no pin: " + Clock + " is not linked");
  EXPECT_FALSE(Window->isWindowModified());
}

TEST_F(WindowTest, AMovedBoxStoresItsPlaceAndUndoPutsItBack) {
  Open(ReadText(PLX_DEMO_FORM));
  // The centre of the box, which serves as the handle for dragging it.
  const QPoint Header = At("box", "STestClockComponent1");
  Drag(Header, Header + QPoint(0, 90));
  Settle();
  EXPECT_TRUE(Window->isWindowModified());
  const std::string Moved = Window->Document()->DescriptionText();
  // The clock's stored Top moved by the drag in form coordinates: 90 pixels of the view.
  const int Top = 40 + static_cast<int>(std::lround(90 / Canvas()->transform().m22() / Canvas()->Scale()));
  // Left keeps its stored value because the drag was purely vertical.
  EXPECT_NE(Moved.find("    Left = 216\n    Top = " + std::to_string(Top) + "\n"), std::string::npos)
      << Moved;
  // The box stays where it was dropped (to the pixel that the stored position rounds to).
  const QPoint Dropped = At("box", "STestClockComponent1");
  EXPECT_EQ(Dropped.x(), Header.x());
  // The stored position is a whole number of form units, so drawing it again can miss the drop
  // point by a pixel or two.
  EXPECT_NEAR(Dropped.y(), Header.y() + 90, 2);
  Window->Undo();
  Settle();
  // Undoing the only edit returns to the state of the file, so the window must no longer count as
  // modified.
  EXPECT_FALSE(Window->isWindowModified());
  EXPECT_EQ(At("box", "STestClockComponent1"), Header);
  Window->Redo();
  Settle();
  EXPECT_EQ(Window->Document()->DescriptionText(), Moved);
}

// The demo's stored places overlap once drawn, so the canvas spreads them; a box the user moved
// keeps its place and the others make room. Undo must give back the whole picture, not only the
// moved box's stored place.
TEST_F(WindowTest, UndoOfAMoveShowsEveryBoxWhereItStoodBefore) {
  const char* Boxes[] = {"STestClockComponent1", "STestLabelComponent1", "STestProgressComponent1"};
  // Each box takes its turn as the moved one, in a new window, since which boxes have to make room
  // depends on which one moves.
  for (const std::string Moved : Boxes) {
    SCOPED_TRACE(Moved);
    Open(ReadText(PLX_DEMO_FORM));
    std::map<std::string, QPoint> Before;
    // All boxes are recorded, not only the one about to move, because the others may shift as
    // well.
    for (const std::string Name : Boxes) Before[Name] = At("box", Name);
    const QPoint Header = Before[Moved];
    Drag(Header, Header + QPoint(-30, 70));
    Settle();
    ASSERT_TRUE(Window->isWindowModified());
    std::map<std::string, QPoint> AfterMove;
    for (const std::string Name : Boxes) AfterMove[Name] = At("box", Name);
    Window->Undo();
    Settle();
    for (const std::string Name : Boxes) EXPECT_EQ(At("box", Name), Before[Name]) << Name << " after undo";
    Window->Redo();
    Settle();
    // Redo is held to the same standard: the boxes that made room must return to exactly where the
    // move had put them.
    for (const std::string Name : Boxes) EXPECT_EQ(At("box", Name), AfterMove[Name]) << Name << " after redo";
    // Destroys this window before the next Open. The assignment there would build the new window
    // first and only then destroy the old one, so two would exist for a moment.
    Window.reset();
  }
}

// Edits cells of the property table: a value that cannot be read, a good one, and a new name for
// the component, which other components' links refer to.
TEST_F(WindowTest, TheInspectorSetsAPropertyOrSaysWhyNotAndTheFormStays) {
  Open(ReadText(PLX_DEMO_FORM));
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At("box", "STestClockComponent1"));
  Settle();
  auto* Table = Window->findChild<QTableWidget*>("Properties");
  ASSERT_NE(Table, nullptr);
  // Finds a row by the text of its first column, or gives -1. It is asked again after an edit
  // instead of keeping the index, so the test does not rely on the table keeping its rows.
  auto Row = [&](const QString& Path) {
    for (int I = 0; I < Table->rowCount(); ++I)
      if (Table->item(I, 0)->text() == Path) return I;
    return -1;
  };
  const int Interval = Row("Interval");
  ASSERT_GE(Interval, 0);
  EXPECT_EQ(Table->item(Interval, 1)->text(), "20");
  // Changing an item's text emits the table's change signal, as a finished edit by the user does,
  // so this goes through the designer's own handling.
  Table->item(Interval, 1)->setText("abc");
  Settle();
  EXPECT_EQ(Window->LastMessage(), "Not set: 'abc' is not a 32-bit integer");
  // The refused text must not stay in the cell, which shows the stored value again.
  EXPECT_EQ(Table->item(Row("Interval"), 1)->text(), "20");
  EXPECT_FALSE(Window->isWindowModified());
  Table->item(Row("Interval"), 1)->setText("50");
  Settle();
  EXPECT_NE(Window->Document()->DescriptionText().find("Interval = 50"), std::string::npos);
  EXPECT_TRUE(Window->isWindowModified());
  // Renaming through the inspector: the links follow.
  Table->item(Row("Name"), 1)->setText("Clock1");
  Settle();
  EXPECT_EQ(Places("edge").size(), 2u);
  EXPECT_EQ(State("box", "Clock1"), "selected");
  // A link is stored by name, so the stored text at the sink's end must have changed with the
  // component.
  EXPECT_NE(Window->Document()->DescriptionText().find("Input.SourcePin = Clock1.Output"),
            std::string::npos);
}

// Adds a second clock from the palette, then draws a link from it to a pin that already has one,
// which the designer does only after asking.
TEST_F(WindowTest, ThePaletteAddsAComponentOfTheClassNamedAsThePlatformNamesIt) {
  Open(ReadText(PLX_DEMO_FORM));
  auto* Palette = Window->findChild<QListWidget*>("Palette");
  ASSERT_NE(Palette, nullptr);
  QListWidgetItem* Item = nullptr;
  for (int I = 0; I < Palette->count(); ++I)
    if (Palette->item(I)->text() == "TSTestClockComponent") Item = Palette->item(I);
  ASSERT_NE(Item, nullptr);
  // The item's rectangle is in the coordinates of the list's viewport, so the clicks below go to
  // that viewport and not to the list.
  const QPoint P = Palette->visualItemRect(Item).center();
  QTest::mouseClick(Palette->viewport(), Qt::LeftButton, {}, P);
  QTest::mouseDClick(Palette->viewport(), Qt::LeftButton, {}, P);
  Settle();
  EXPECT_EQ(Places("box").size(), 4u);
  // The name is the class name without its leading T and with the first free number; 1 is taken by
  // the form's own clock.
  EXPECT_EQ(State("box", "STestClockComponent2"), "selected");
  // The new clock's pin can take the label (replacing the link it has), once the user says so.
  std::string Asked;
  // The question is a modal box that holds up the mouse release inside Drag, so the answer must be
  // arranged beforehand. The timer fires in the box's own event loop, notes its text and presses
  // Yes.
  QTimer::singleShot(200, [&Asked] {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(Box, nullptr);
    Asked = Box->text().toStdString();
    Box->button(QMessageBox::Yes)->click();
  });
  std::string LabelState;
  Drag(At("port", "STestClockComponent2.Output"), At("port", Label),
       [&] { LabelState = State("port", Label); });
  Settle();
  EXPECT_EQ(LabelState, "target");
  EXPECT_EQ(Asked, Label + " already has a source, " + Clock +
                       ": linking it to STestClockComponent2.Output replaces that link.\n\n"
                       "Replace it?");
  // The sink keeps a single source: the new edge is there and the old one is gone.
  EXPECT_EQ(State("edge", "STestClockComponent2.Output " + Label), "plain");
  EXPECT_EQ(State("edge", Clock + " " + Label), "absent");
}

TEST_F(WindowTest, ClosingWithUnsavedEditsAsksFirst) {
  Open(ReadText(PLX_DEMO_FORM));
  // Edits the document directly, since any unsaved change will do here.
  ASSERT_TRUE(Window->Document()->Move("STestClockComponent1", 1, 1));
  // Arranges the reply to the next question. It must be called before close(), which does not
  // return until the box is answered. Button is captured by value because the timer fires after
  // this lambda has returned.
  auto Answer = [](QMessageBox::StandardButton Button) {
    QTimer::singleShot(100, [Button] {
      auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(Box, nullptr);
      EXPECT_NE(Box->text().indexOf("not saved"), -1) << Box->text().toStdString();
      Box->button(Button)->click();
    });
  };
  Answer(QMessageBox::Cancel);
  // Cancel refuses the close event, so close() returns false and the window stays for the second
  // attempt.
  EXPECT_FALSE(Window->close());
  EXPECT_TRUE(Window->isVisible());
  Answer(QMessageBox::Discard);
  EXPECT_TRUE(Window->close());
  EXPECT_EQ(ReadText(Path), ReadText(PLX_DEMO_FORM));  // discarded: the file as it was
}

TEST_F(WindowTest, APendingNameIsADanglingEdgeWhoseEndDroppedOnAPinLinksIt) {
  std::string Text = ReadText(PLX_DEMO_FORM);
  const std::string Right = "Caption = '0'\n    Input.SourcePin = STestClockComponent1.Output";
  // Only the label's side is misspelt here. If the demo form no longer held this text, find would
  // give npos and replace would throw, so the test cannot pass on an unchanged form.
  Text.replace(Text.find(Right), Right.size(),
               "Caption = '0'\n    Input.SourcePin = STestClokComponent1.Output");
  const std::string Claim = "      STestLabelComponent1.Input\n";
  // The clock's own list names the label too, and that alone would link the two when the form is
  // read. With this entry gone, the label's misspelt name is left waiting.
  Text.replace(Text.find(Claim), Claim.size(), "");
  Open(Text, "Misspelt.dfm");
  ASSERT_EQ(Places("pending").size(), 1u);
  const std::string Pending = Label + " STestClokComponent1.Output";
  auto* List = Window->findChild<QListWidget*>("PendingNames");
  ASSERT_NE(List, nullptr);
  ASSERT_EQ(List->count(), 1);
  EXPECT_EQ(List->item(0)->text().toStdString(),
            "Form1: STestLabelComponent1.Input waits for source STestClokComponent1.Output");
  std::string ClockState;
  // Starts at the dangling edge and not at the label's port, and ends on the pin that the name
  // should have meant.
  Drag(At("pending", Pending), At("port", Clock), [&] { ClockState = State("port", Clock); });
  EXPECT_EQ(ClockState, "target");
  Settle();
  EXPECT_TRUE(Places("pending").empty());
  EXPECT_EQ(List->count(), 0);
  EXPECT_EQ(Places("edge").size(), 2u);
  ASSERT_TRUE(Window->SaveDocument());
  // Linking must repair both ends, the label's source name and the clock's list entry, to give
  // back the demo form exactly.
  EXPECT_EQ(ReadText(Path), ReadText(PLX_DEMO_FORM));
}

TEST_F(WindowTest, AFormWithoutPositionsIsLaidOutWithSourcesLeftOfTheirSinks) {
  // The objects are listed against the direction of the links, which run from Clock1 to Mixer1 to
  // Mixer2, so a layout in file order would fail. Inputs.Count = 1 creates the pin that each link
  // names as _Pin0.
  Open("object Module1: TDataModule\n"
       "  object Mixer2: TTestMixer\n    Inputs.Count = 1\n  end\n"
       "  object Mixer1: TTestMixer\n    Inputs.Count = 1\n"
       "    Output.SinkPins = (\n      Mixer2.Inputs._Pin0)\n  end\n"
       "  object Clock1: TSTestClockComponent\n"
       "    Output.SinkPins = (\n      Mixer1.Inputs._Pin0)\n  end\n"
       "end\n",
       "Module1.dfm");
  EXPECT_LT(At("box", "Clock1").x(), At("box", "Mixer1").x());
  EXPECT_LT(At("box", "Mixer1").x(), At("box", "Mixer2").x());
  // Only the links between components count; the dependency of a mixer's output on its own inputs
  // is not drawn.
  EXPECT_EQ(Places("edge").size(), 2u);
}

// The program's own command line.
struct TRun {
  // The exit code, or -1 when the program did not end by exiting, for example when a signal killed
  // it.
  int Status;
  std::string Output;
};
TRun RunDesigner(const std::string& Args) {
  TRun R{};
  // The shell splits Args into arguments and sends error output into the same pipe, so Output
  // holds both streams.
  FILE* P = popen((std::string(PLX_DESIGNER) + " " + Args + " 2>&1").c_str(), "r");
  char Buf[4096];
  // Reads to the end of the output before pclose waits for the program; a program with more to
  // write than the pipe holds would otherwise block.
  for (size_t N; (N = fread(Buf, 1, sizeof Buf, P)) > 0;) R.Output.append(Buf, N);
  const int S = pclose(P);
  R.Status = WIFEXITED(S) ? WEXITSTATUS(S) : -1;
  return R;
}

// Checks a window with no document open: its frame must lie within the part of the screen that
// panels leave free, with nothing at its lower or right edge cut off.
TEST(DesignerWindowSizeTest, TheWindowFitsItsScreenWithItsInspectorAndStatusBarAndStaysResizable) {
  TMainWindow Window;
  Window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  const QRect Room = Window.screen()->availableGeometry();
  EXPECT_TRUE(Room.contains(Window.frameGeometry()))
      << Window.frameGeometry().width() << "x" << Window.frameGeometry().height() << " on "
      << Room.width() << "x" << Room.height();
  auto* Inspector = Window.findChild<QTableWidget*>("Properties");
  ASSERT_NE(Inspector, nullptr);
  // The inspector may sit inside other widgets, so its corner is first mapped into the window's
  // coordinates. The whole rectangle must fit, not only the corner.
  EXPECT_TRUE(Window.rect().contains(QRect(Inspector->mapTo(&Window, QPoint()), Inspector->size())));
  EXPECT_TRUE(Window.rect().contains(Window.statusBar()->geometry()));
  // Equal limits would mean a window of fixed size.
  EXPECT_LT(Window.minimumWidth(), Window.maximumWidth());
  EXPECT_LT(Window.minimumHeight(), Window.maximumHeight());
}

// Runs the program itself and checks its exit codes: 0 for success, 1 for a file or plugin that it
// cannot take or a form with something to report, and 2 for wrong use.
TEST(DesignerProgramTest, AnswersHelpVersionAndWrongUseAndNamesTheFaultOfAFileItCannotRead) {
  TRun Help = RunDesigner("--help");
  EXPECT_EQ(Help.Status, 0);
  EXPECT_EQ(Help.Output.rfind("Usage: plexa-designer [OPTION]... [FILE]\n", 0), 0u) << Help.Output;
  EXPECT_NE(Help.Output.find("--plugin=LIB"), std::string::npos);
  TRun Version = RunDesigner("--version");
  EXPECT_EQ(Version.Status, 0);
  EXPECT_EQ(Version.Output.rfind("plexa-designer (Plexa) ", 0), 0u) << Version.Output;
  EXPECT_EQ(RunDesigner("--frobnicate").Status, 2);
  EXPECT_EQ(RunDesigner("a.dfm b.dfm").Status, 2);

  const std::string Bad = TempCopy("Bad.dfm", "object Form1: TForm1\n  object X1: TNoSuchClass\n  end\nend\n");
  const std::string Before = ReadText(Bad);
  TRun Read = RunDesigner(Bad);
  EXPECT_EQ(Read.Status, 1);
  // The position is line and column, both counted from 1. In "  object X1: TNoSuchClass" the class
  // name starts at column 14, after two spaces, "object ", "X1:" and a space.
  EXPECT_EQ(Read.Output, "plexa-designer: " + Bad + ":2:14: Class TNoSuchClass not found (object X1: TNoSuchClass)\n");
  EXPECT_EQ(ReadText(Bad), Before);  // nothing lost
  // --check reads a form as the designer does and says what waits or would be dropped.
  EXPECT_EQ(RunDesigner("--check " + std::string(PLX_DEMO_FORM)).Status, 0);
  std::string Misspelt = ReadText(PLX_DEMO_FORM);
  // 38 is the length of the text searched for: 15 for "Input.SourcePin", 3 for " = " and 20 for
  // the component's name. The ".Output" after it stays. Unlike in the window test above, the
  // clock's list is left alone.
  Misspelt.replace(Misspelt.find("Input.SourcePin = STestClockComponent1"), 38,
                   "Input.SourcePin = STestClokComponent1");
  TRun Check = RunDesigner("--check " + TempCopy("Misspelt.dfm", Misspelt));
  EXPECT_EQ(Check.Status, 1);
  // The clock's list still claims the label: the label is linked to it, its own misspelt name
  // waits, and a save would store the link in its place.
  EXPECT_EQ(Check.Output,
            "Form1: STestLabelComponent1.Input waits for source STestClokComponent1.Output\n"
            "STestLabelComponent1.Input: saving drops the stored name STestClokComponent1.Output\n");
  // The option without a form to read counts as wrong use.
  EXPECT_EQ(RunDesigner("--check").Status, 2);

  TRun Plugin = RunDesigner("--plugin /nonexistent/libnothing.so");
  EXPECT_EQ(Plugin.Status, 1);
#ifdef PLX_SHARED
  // Each branch leaves its statement open, and the line after the #endif ends whichever one was
  // compiled. An added check must therefore go before the #ifdef or after that line.
  EXPECT_NE(Plugin.Output.find("/nonexistent/libnothing.so: cannot be loaded"), std::string::npos)
#else
  // Built with the static libraries, the designer takes no plugin and says why.
  EXPECT_NE(Plugin.Output.find("/nonexistent/libnothing.so: this plexa-designer carries Plexa's "
                               "libraries inside it"),
            std::string::npos)
#endif
      << Plugin.Output;
}

}  // namespace
}  // namespace designer::test

PLX_SUPPRESS_OUTSIDE_LEAKS

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests returns before any unit, class or QApplication is set up, so a build can ask
  // for their names where no window could be shown.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // Must come before the QApplication, which reads the variable when it is built. A platform
  // already chosen in the environment is kept, so the tests can also be watched on a real screen.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Declared before App and therefore destroyed after it: the units stay in place for as long as
  // Qt and the tests run.
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit,
                       &plexa::STestComponentUnit};
  plexa::RegisterTestComponents();
  // The tests' forms name these classes, so they must be registered before a form is read.
  designer::test::RegisterTestClasses();
  QApplication App(argc, argv);
  return RUN_ALL_TESTS();
}
