// A plugin built from the guide's chapter (docs/designer.md), loaded as --plugin loads it: its
// classes in the palette, a form of them opened, edited with the pointer and saved; and the
// plugins the designer refuses, with their reasons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <cstdlib>
#include <string>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/widgetsets/qt/tests/OutsideLeaks.h>
#include <plexa/testcomponents/STestComponent.h>

#include "Canvas.h"
#include "Document.h"
#include "Files.h"
#include "MainWindow.h"
#include "Plugins.h"

namespace designer::test {
namespace {

// Drives the designer's main window with a plugin's classes and checks which libraries LoadPlugin
// refuses and with what words. Form gives the text of one form in two states: the first test opens
// the unlinked one, drags between pins on the canvas and compares the saved file with the linked
// one. The tests share the process-wide class registry, which main fills before they run: first
// the built-in units and test components, then the plugin's classes.
const char* const Head =
    "object Form1: TForm1\n  Left = 0\n  Top = 0\n  Width = 320\n  Height = 240\n"
    "  Caption = 'Meters'\n  Color = clBtnFace\n  Font.Charset = DEFAULT_CHARSET\n"
    "  Font.Color = clWindowText\n  Font.Height = -11\n  Font.Name = 'MS Sans Serif'\n"
    "  Font.Style = []\n  OldCreateOrder = False\n  PixelsPerInch = 96\n  TextHeight = 13\n";

// Linked adds both ends of one link, the sink listed under Doubler1 and the source named under
// Meter1; the link from the clock to the doubler is there in either state. The result is compared
// character by character with what the designer writes, so order, indentation and line breaks here
// must follow its output.
std::string Form(bool Linked) {
  return std::string(Head) +
         "  object STestClockComponent1: TSTestClockComponent\n"
         "    Output.SinkPins = (\n      Doubler1.Input)\n    Left = 40\n    Top = 40\n  end\n"
         "  object Doubler1: TDoubler\n    Input.SourcePin = STestClockComponent1.Output\n" +
         (Linked ? "    Output.SinkPins = (\n      Meter1.Input)\n" : "") +
         "    Left = 240\n    Top = 40\n  end\n"
         "  object Meter1: TMeter\n" +
         (Linked ? "    Input.SourcePin = Doubler1.Output\n" : "") +
         "    Left = 440\n    Top = 40\n  end\n"
         "end\n";
}

TEST(PluginTest, ItsClassesAreInThePaletteAndAFormOfThemIsEditedAndSaved) {
  std::vector<std::string> Classes = TDesignDocument::ComponentClasses();
  EXPECT_NE(std::find(Classes.begin(), Classes.end(), "TDoubler"), Classes.end());
  EXPECT_NE(std::find(Classes.begin(), Classes.end(), "TMeter"), Classes.end());

  const std::string Path = testing::TempDir() + "Meters.dfm";
  WriteText(Path, Form(false));
  TMainWindow Window;
  auto* Palette = Window.findChild<QListWidget*>("Palette");
  ASSERT_NE(Palette, nullptr);
  // A count of exactly 1 fails both for a missing class and for one listed twice.
  EXPECT_EQ(Palette->findItems("TDoubler", Qt::MatchExactly).size(), 1);
  EXPECT_EQ(Palette->findItems("TMeter", Qt::MatchExactly).size(), 1);
  QString Error;
  ASSERT_TRUE(Window.OpenFile(QString::fromStdString(Path), &Error)) << Error.toStdString();
  Window.show();
  // The drags below need pin positions on the screen, so the window has to be exposed first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  // The form reads and writes back as it was.
  EXPECT_EQ(Window.Document()->DescriptionText(), Form(false));

  TCanvasView* C = Window.Canvas();
  QWidget* V = C->viewport();
  // Pin rectangles are in global coordinates, while the mouse events go to the viewport, hence the
  // mapping. Places is read afresh on each call. An unknown pin records a failure and yields the
  // point (0, 0), since a fatal assertion cannot be used in a lambda that returns a value.
  auto At = [&](const std::string& Port) {
    for (const auto& P : C->Places())
      if (P.Kind == "port" && P.Name == Port) return V->mapFromGlobal(P.Rect.center());
    ADD_FAILURE() << "no pin " << Port;
    return QPoint();
  };
  auto Drag = [&](QPoint From, QPoint To) {
    QTest::mousePress(V, Qt::LeftButton, {}, From);
    // The move is split into eight steps, the last one landing on To: over a distance of 80 pixels
    // the pointer goes to 10, 20 and so on up to 80.
    for (int I = 1; I <= 8; ++I) QTest::mouseMove(V, From + (To - From) * I / 8);
    QTest::mouseRelease(V, Qt::LeftButton, {}, To);
    // Lets events queued by the release be handled before the caller reads the message or the pin
    // positions.
    for (int I = 0; I < 3; ++I) QApplication::processEvents();
  };
  // A loop through the doubler is refused, in words.
  Drag(At("Doubler1.Output"), At("Doubler1.Input"));
  EXPECT_EQ(Window.LastMessage().toStdString(),
            "Not done: linking Doubler1.Output to Doubler1.Input would close a dependency loop: "
            "Doubler1.Output already depends on Doubler1.Input");
  // The doubler feeds the meter.
  Drag(At("Doubler1.Output"), At("Meter1.Input"));
  EXPECT_EQ(Window.LastMessage().toStdString(), "Linked Doubler1.Output to Meter1.Input");
  ASSERT_TRUE(Window.SaveDocument());
  // This also shows that the refused loop left no trace, as Form(true) holds only the link to the
  // meter.
  EXPECT_EQ(ReadText(Path), Form(true));
  if (const char* Dir = std::getenv("PLX_ARTIFACTS")) {
    std::system(("mkdir -p " + std::string(Dir)).c_str());
    Window.grab().save(QString(Dir) + "/designer-plugin.png");
  }
  Window.close();
}

TEST(PluginTest, WhatIsNoPluginIsRefusedWithTheReason) {
  std::string Why;
  EXPECT_FALSE(LoadPlugin("/nonexistent/libnothing.so", Why));
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the rest of the reason open.
  EXPECT_EQ(Why.rfind("cannot be loaded: ", 0), 0u) << Why;
  // A library of the designer's own, without the entry point.
  EXPECT_FALSE(LoadPlugin(PLX_NOT_A_PLUGIN, Why));
  EXPECT_EQ(Why, "exports no PlexaRegisterClasses: it is not a plugin of the designer");
  // Loaded again, the plugin is taken once more without complaint.
  EXPECT_TRUE(LoadPlugin(PLX_PLUGIN, Why)) << Why;
}

TEST(PluginTest, APluginWithItsOwnPlexaOrAClashingClassIsRefusedWithTheReason) {
  const std::string Advice =
      ": a plugin links Plexa's shared libraries, the designer's own; build it against Plexa "
      "built with -DBUILD_SHARED_LIBS=ON, with PLEXA_SHARED_LIBS ON before find_package(Plexa)";
  // A text file under a library's name, to reach the check of the ELF header. The string must
  // outlive Cases, which keeps a pointer to its characters.
  const std::string Garbage = testing::TempDir() + "libgarbage.so";
  WriteText(Garbage, "object Form1: TForm1\nend\n");
  const struct {
    const char* Plugin;
    std::string Why;
  } Cases[] = {
      // Refused before loading: loading would run the copy's constructors over the designer's.
      {PLX_COPY_PLUGIN,
       "carries its own copy of Plexa's libraries (it defines cp::RegisterClass)" + Advice},
      {PLX_UNLINKED_PLUGIN, "does not link Plexa's shared libraries (it needs no libplx_*.so)" + Advice},
      {Garbage.c_str(), "cannot be loaded: " + Garbage + " is not a shared library (no ELF header)"},
      // Loaded, and refused for what it registers.
      {PLX_CLASH_PLUGIN,
       "PlexaRegisterClasses failed: A different class named TSTestClockComponent is registered "
       "already"},
      {PLX_SAME_PLUGIN,
       "PlexaRegisterClasses registered no class that the designer does not have already"},
  };
  for (const auto& C : Cases) {
    // Declared anew for each case, so a reason left from the previous plugin cannot pass for this
    // one.
    std::string Why;
    EXPECT_FALSE(LoadPlugin(C.Plugin, Why)) << C.Plugin;
    EXPECT_EQ(Why, C.Why) << C.Plugin;
  }
  // The built-in class keeps its name.
  EXPECT_EQ(cp::GetClass("TSTestClockComponent"), &plexa::TSTestClockComponent::StaticClass());
}

}  // namespace
}  // namespace designer::test

PLX_SUPPRESS_OUTSIDE_LEAKS

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests returns before the plugin is loaded or the application created, so it needs
  // neither a display nor a plugin that loads.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // Has to come before the QApplication, which picks its platform when constructed. A value
  // already set by the caller is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit,
                       &plexa::STestComponentUnit};
  plexa::RegisterTestComponents();
  std::string Why;
  // The tests take the plugin's classes for granted, so a failed load ends the run with its reason
  // and exit code 1.
  if (!designer::LoadPlugin(PLX_PLUGIN, Why)) {
    std::fprintf(stderr, "%s: %s\n", PLX_PLUGIN, Why.c_str());
    return 1;
  }
  // Widgets can be created only once this exists. Being declared after Units, it is also destroyed
  // before that scope ends.
  QApplication App(argc, argv);
  return RUN_ALL_TESTS();
}
