// The designer's document on the demo form and on forms made for the case: what it lists, the
// edits with their undo and redo, refusals, pending names, and saving without losing anything.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/testcomponents/STestComponent.h>

#include "Document.h"
#include "Files.h"
#include "TestClasses.h"

namespace designer::test {
namespace {

std::string DemoText() { return ReadText(PLX_DEMO_FORM); }

// Turns a byte vector into the string form that OpenData takes and ReadText answers, so that
// binary forms can be opened and compared like text.
std::string Bytes(const std::vector<uint8_t>& B) { return std::string(B.begin(), B.end()); }

// Counts overlapping matches too, since the search goes on one character after each hit: \"aa\" is
// found twice in \"aaa\".
size_t Count(const std::string& Text, const std::string& Part) {
  size_t N = 0;
  for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++N;
  return N;
}

// A scratch file for one test.
std::string TempFile(const std::string& Name) {
  // The test's name is part of the path, so tests using the same file name do not overwrite each
  // other's file. As it asks for the current test, it can be called only while one runs.
  return testing::TempDir() + "designer-" +
         testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + Name;
}

class DocumentTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The document goes first because the pending links are kept outside it; the check below then
    // shows that destroying it took its waiting names off that list.
    Doc.reset();
    // Nothing the documents held is left waiting.
    EXPECT_TRUE(plexa::PendingLinks().empty());
  }
  void OpenDemo() { Doc = TDesignDocument::OpenData(DemoText(), "Unit1.dfm"); }
  // Starts empty for each test. Tests that open a second form reset it before opening, so that the
  // two documents do not exist at the same time.
  std::unique_ptr<TDesignDocument> Doc;
};

TEST_F(DocumentTest, TheDemoFormIsListedInDesignStateAsTheFrameworkSeesIt) {
  OpenDemo();
  const std::vector<TComponentInfo> C = Doc->Components();
  // The indexes used below rest on this order: the two controls, label and progress bar, come
  // first and the clock, which is no control, last. The sizes are asserted so that a shorter list
  // stops the test before it is indexed.
  ASSERT_EQ(C.size(), 3u);
  EXPECT_EQ(C[0].Name, "STestLabelComponent1");
  EXPECT_EQ(C[1].ClassName, "TSTestProgressComponent");
  EXPECT_EQ(C[2].Name, "STestClockComponent1");
  EXPECT_TRUE(C[0].IsControl);
  EXPECT_FALSE(C[2].IsControl);
  // The clock stores its design position as Left and Top.
  EXPECT_TRUE(C[2].HasPosition);
  EXPECT_EQ(C[2].Left, 216);
  EXPECT_EQ(C[2].Top, 40);
  ASSERT_EQ(C[2].Pins.size(), 1u);
  EXPECT_EQ(C[2].Pins[0].Path, "STestClockComponent1.Output");
  EXPECT_TRUE(C[2].Pins[0].IsSource);
  EXPECT_TRUE(C[0].Pins[0].IsSink);
  for (const TComponentInfo& I : C) EXPECT_TRUE(I.Component->IsDesigning()) << I.Name;
  EXPECT_TRUE(Doc->Root()->IsDesigning());
  EXPECT_EQ(Doc->Root()->ClassName(), "TForm1");

  const std::vector<TLinkInfo> L = Doc->Links();
  ASSERT_EQ(L.size(), 2u);
  EXPECT_EQ(L[0].Source, "STestClockComponent1.Output");
  EXPECT_EQ(L[0].Sink, "STestLabelComponent1.Input");
  EXPECT_EQ(L[1].Sink, "STestProgressComponent1.Input");
  EXPECT_EQ(L[0].Stream, "IIntegerStream");
  EXPECT_TRUE(Doc->PendingNames().empty());

  // Design-time rules: the clock sends 0 and starts no handler of its own.
  auto* Clock = dynamic_cast<plexa::TSTestClockComponent*>(Doc->FindComponent("STestClockComponent1"));
  ASSERT_NE(Clock, nullptr);
  EXPECT_FALSE(Clock->OnTimer());
  // Set to 42 so that the label's 0 cannot be explained by a counter that happened to stand at 0:
  // the tick is sent by hand and the design state decides what arrives.
  Clock->Counter = 42;
  Clock->Timer();
  auto* Label = dynamic_cast<cp::TLabel*>(Doc->FindComponent("STestLabelComponent1"));
  EXPECT_EQ(Label->Caption(), "0");

  // The clock is linked to both sinks of the form already, so no pin is left to offer as a target.
  EXPECT_EQ(Doc->LinkTargets("STestClockComponent1.Output"), std::vector<std::string>{});
  EXPECT_FALSE(Doc->Modified());
  EXPECT_FALSE(Doc->CanUndo());
}

TEST_F(DocumentTest, OpenedTextOrBinaryItGivesBackWhatFormconvWrites) {
  const std::string Text = DemoText();
  const std::vector<uint8_t> Binary = cp::ObjectTextToBinary(Text);  // formconv -b
  OpenDemo();
  EXPECT_EQ(Doc->Format(), TFormat::Text);
  EXPECT_EQ(Doc->DescriptionText(), Text);
  EXPECT_EQ(Doc->DescriptionBytes(), Binary);
  // The text document is released before the binary one is read, so the second set of checks rests
  // on the binary form alone.
  Doc.reset();
  Doc = TDesignDocument::OpenData(Bytes(Binary), "Unit1.bin");
  EXPECT_EQ(Doc->Format(), TFormat::Binary);
  EXPECT_EQ(Doc->DescriptionBytes(), Binary);
  // Compared with the text converted from the binary, which is what the other direction of the
  // conversion gives, and not with the demo's source text.
  EXPECT_EQ(Doc->DescriptionText(), cp::ObjectBinaryToText(Binary));  // formconv -t
}

// Every edit of the table, then undo back to the start and redo to the end, the form matching at
// each step what it was; undone completely and saved, the file is the one opened.
TEST_F(DocumentTest, EditsOfTheDemoFormUndoAndRedoExactlyAndUndoneAllSaveTheOpenedBytes) {
  const std::string Original = DemoText();
  const std::string Path = TempFile("Unit1.dfm");
  // The table works on a real file, so that the last check can compare what a save wrote with the
  // bytes that were opened.
  WriteText(Path, Original);
  Doc = TDesignDocument::OpenFile(Path);

  // One row of the table. Links and Components are totals after the step, not changes, and Holds
  // lists pieces of text that must appear in the description. Edit is a function because it has to
  // run in its turn, on the form that the rows before it left.
  struct TStep {
    const char* What;
    std::function<TEditResult()> Edit;
    size_t Links, Components;
    std::vector<std::string> Holds;  // parts of the text after the step
  };
  const std::string Clock = "STestClockComponent1", Label = "STestLabelComponent1",
                    Bar = "STestProgressComponent1";
  // Filled through its address when the step that adds a clock runs, long after the table has been
  // built; it is checked after the loop.
  std::string NewName;
  // The rows depend on each other, so moving one changes the totals of those after it. Deleting
  // Clock1 takes its two links along, 3 to 1. Dropping the mixer from three inputs to two takes
  // the link of _Pin2, 3 to 2, while _Pin0 keeps its own. The caption can be set at the end
  // because that delete left the first label without a source; a linked label shows what its link
  // sends, and the edit would be refused.
  const std::vector<TStep> Steps = {
      {"unlink the label", [&] { return Doc->Unlink(Label + ".Input"); }, 1, 3,
       {"Output.SinkPins = (\n      STestProgressComponent1.Input)"}},
      {"relink the label", [&] { return Doc->Link(Clock + ".Output", Label + ".Input"); }, 2, 3,
       {"    Caption = '0'\n    Input.SourcePin = STestClockComponent1.Output"}},
      {"unlink the bar", [&] { return Doc->Unlink(Bar + ".Input"); }, 1, 3,
       {"TabOrder = 0\n  end"}},
      {"relink the bar from its side", [&] { return Doc->Link(Bar + ".Input", Clock + ".Output"); },
       2, 3, {"TabOrder = 0\n    Input.SourcePin = STestClockComponent1.Output"}},
      {"rename the clock", [&] { return Doc->Rename(Clock, "Clock1", true); }, 2, 3,
       {"object Clock1: TSTestClockComponent", "Input.SourcePin = Clock1.Output"}},
      {"add a clock", [&] { return Doc->AddComponent("TSTestClockComponent", 40, 8, &NewName); },
       2, 4, {"object STestClockComponent1: TSTestClockComponent\n    Left = 40\n    Top = 8"}},
      {"add a label", [&] { return Doc->AddComponent("TSTestLabelComponent", 16, 160); }, 2, 5,
       {"object STestLabelComponent2: TSTestLabelComponent\n    Left = 16\n    Top = 160\n"
        "    Width = 120\n    Height = 13\n    Caption = 'STestLabelComponent2'"}},
      {"link the new ones",
       [&] { return Doc->Link("STestClockComponent1.Output", "STestLabelComponent2.Input"); }, 3, 5,
       {"Input.SourcePin = STestClockComponent1.Output"}},
      {"delete the renamed clock", [&] { return Doc->DeleteComponent("Clock1"); }, 1, 4,
       {"TabOrder = 0\n  end"}},
      {"add a mixer", [&] { return Doc->AddComponent("TTestMixer", 300, 100); }, 1, 5,
       {"object TestMixer1: TTestMixer\n    Inputs.Count = 0"}},
      {"give it three inputs", [&] { return Doc->SetPinListCount("TestMixer1", "Inputs", 3); }, 1,
       5, {"Inputs.Count = 3"}},
      {"link its last input",
       [&] { return Doc->Link("STestClockComponent1.Output", "TestMixer1.Inputs._Pin2"); }, 2, 5,
       {"Inputs.Pins = (\n      nil\n      nil\n      STestClockComponent1.Output)"}},
      {"and the first through the inspector",
       [&] { return Doc->Link("TestMixer1.Inputs._Pin0", "STestClockComponent1.Output"); }, 3, 5,
       {"Inputs.Pins = (\n      STestClockComponent1.Output\n      nil\n"}},
      {"drop to two inputs", [&] { return Doc->SetProperty("TestMixer1", "Inputs.Count", "2"); }, 2,
       5, {"Inputs.Count = 2\n    Inputs.Pins = (\n      STestClockComponent1.Output\n      nil)"}},
      {"move the clock", [&] { return Doc->Move("STestClockComponent1", 300, 20); }, 2, 5,
       {"Left = 300\n    Top = 20"}},
      {"set a caption", [&] { return Doc->SetProperty("STestLabelComponent1", "Caption", "Hello"); },
       2, 5, {"Width = 30\n    Height = 13\n    Caption = 'Hello'"}},
  };
  std::vector<std::string> Texts{Doc->DescriptionText()};
  for (const TStep& S : Steps) {
    SCOPED_TRACE(S.What);
    const TEditResult R = S.Edit();
    // Stops at the first step that fails, since the later rows would then start from a form they
    // were not written for.
    ASSERT_EQ(R.Outcome, TOutcome::Done) << R.Message;
    EXPECT_EQ(Doc->Links().size(), S.Links);
    EXPECT_EQ(Doc->Components().size(), S.Components);
    const std::string Text = Doc->DescriptionText();
    for (const std::string& Part : S.Holds) EXPECT_NE(Text.find(Part), std::string::npos) << Text;
    EXPECT_TRUE(Doc->Modified());
    Texts.push_back(Text);
  }
  // Clock1 left the name free, so the added clock takes it. At the end that clock feeds the second
  // label and the mixer's first input, and each of these stores its full pin name, which makes the
  // two occurrences counted below.
  EXPECT_EQ(NewName, "STestClockComponent1");  // the name the rename freed is the first free one
  // Both ends of every link are stored.
  EXPECT_EQ(Count(Texts.back(), "STestClockComponent1.Output"), 2u);

  // Counts down from the last step; I - 1 is both the step being undone and the text that stood
  // before it. For I = 16 the caption edit is undone and Texts[15] must come back.
  for (size_t I = Steps.size(); I > 0; --I) {
    SCOPED_TRACE(std::string("undo ") + Steps[I - 1].What);
    ASSERT_TRUE(Doc->CanUndo());
    Doc->Undo();
    EXPECT_EQ(Doc->DescriptionText(), Texts[I - 1]);
    // Compares two sources: the description that the document answers, and what its live
    // components write when streamed. An undo that restored one without the other would fail here.
    EXPECT_EQ(cp::ObjectBinaryToText(Doc->WriteForm()), Doc->DescriptionText());  // as stored
  }
  EXPECT_FALSE(Doc->CanUndo());
  // Reaching the opened state again by undoing clears the modified mark, though edits were made
  // and still wait to be redone.
  EXPECT_FALSE(Doc->Modified());
  for (size_t I = 0; I < Steps.size(); ++I) {
    SCOPED_TRACE(std::string("redo ") + Steps[I].What);
    // Undo and Redo answer whether there was a step to take, which also lets the empty loop below
    // run back to the start.
    ASSERT_TRUE(Doc->Redo());
    EXPECT_EQ(Doc->DescriptionText(), Texts[I + 1]);
    EXPECT_EQ(cp::ObjectBinaryToText(Doc->WriteForm()), Doc->DescriptionText());
    EXPECT_EQ(Doc->Links().size(), Steps[I].Links);
  }
  EXPECT_FALSE(Doc->CanRedo());
  while (Doc->Undo()) {
  }
  EXPECT_EQ(Doc->Links().size(), 2u);
  // An empty name saves to the file the document was opened from, as the read of Path below shows.
  const TSaveResult Saved = Doc->Save("", TFormat::Text);
  ASSERT_EQ(Saved.Outcome, TOutcome::Done) << Saved.Message;
  EXPECT_EQ(ReadText(Path), Original);
}

// Forms whose description the designer writes otherwise than the file (a link stored at one
// end only, in an order a read does not make again; a misspelt name beside the link that the
// other end stores): an edit, its undo and its redo each leave the form as its components write
// it, and the undo gives back the form as opened, its waiting names too.
TEST_F(DocumentTest, AnUndoBackToTheOpenedFormGivesItBackAsOpened) {
  std::string Misspelt = DemoText();
  // The first match is the label's line, since the label comes before the bar. 38 is the length of
  // the text looked for, so the pin name after it, .Output, stays and only the component's name is
  // changed.
  Misspelt.replace(Misspelt.find("Input.SourcePin = STestClockComponent1"), 38,
                   "Input.SourcePin = STestClokComponent1");
  // The clock lists both sinks, but of the two only the bar names the clock back. The label's link
  // is thus stored at one end.
  const std::string OneSided =
      "object Form1: TForm1\n"
      "  object STestLabelComponent1: TSTestLabelComponent\n"
      "  end\n"
      "  object STestProgressComponent1: TSTestProgressComponent\n"
      "    Input.SourcePin = STestClockComponent1.Output\n"
      "  end\n"
      "  object STestClockComponent1: TSTestClockComponent\n"
      "    Output.SinkPins = (\n"
      "      STestLabelComponent1.Input\n"
      "      STestProgressComponent1.Input)\n"
      "  end\n"
      "end\n";
  // Reads Doc anew at each call, so it can be used across the resets in the loop.
  auto Waiting = [this] {
    std::vector<std::string> Said;
    for (const TPendingName& N : Doc->PendingNames()) Said.push_back(N.Description);
    return Said;
  };
  for (const std::string& Text : {OneSided, Misspelt}) {
    SCOPED_TRACE(Text);
    Doc.reset();
    Doc = TDesignDocument::OpenData(Text, "Form.dfm");
    // The expected text is taken from the document and not from the file, because for these forms
    // the designer's own writing differs from what was read.
    const std::string Opened = Doc->DescriptionText();
    const std::vector<std::string> OpenedWaiting = Waiting();
    EXPECT_EQ(cp::ObjectBinaryToText(Doc->WriteForm()), Opened);
    ASSERT_EQ(Doc->Move("STestLabelComponent1", 12, 34).Outcome, TOutcome::Done);
    const std::string Moved = Doc->DescriptionText();
    EXPECT_EQ(cp::ObjectBinaryToText(Doc->WriteForm()), Moved);
    ASSERT_TRUE(Doc->Undo());
    EXPECT_EQ(Doc->DescriptionText(), Opened);
    EXPECT_EQ(cp::ObjectBinaryToText(Doc->WriteForm()), Opened);
    EXPECT_EQ(Waiting(), OpenedWaiting);
    ASSERT_TRUE(Doc->Redo());
    EXPECT_EQ(Doc->DescriptionText(), Moved);
    EXPECT_EQ(cp::ObjectBinaryToText(Doc->WriteForm()), Moved);
  }
  // The misspelt name waits as opened.
  Doc->Undo();
  // The misspelt form is the second of the loop, so Doc still holds it, and the undo above took
  // back the redone move. The clock's own list still names the label, yet the label's misspelt
  // name is kept as waiting.
  EXPECT_EQ(Waiting(), std::vector<std::string>{
                           "Form1: STestLabelComponent1.Input waits for source "
                           "STestClokComponent1.Output"});
}

TEST_F(DocumentTest, RefusedEditsSayWhyAndChangeNothing) {
  OpenDemo();
  // These additions give the cases something to be refused on: a source of another stream type, a
  // mixer whose output depends on its input, a second clock and a component with a property of
  // each kind.
  ASSERT_TRUE(Doc->AddComponent("TTestFloatSource", 10, 10));
  ASSERT_TRUE(Doc->AddComponent("TTestMixer", 10, 60));
  ASSERT_TRUE(Doc->SetPinListCount("TestMixer1", "Inputs", 1));
  ASSERT_TRUE(Doc->AddComponent("TSTestClockComponent", 10, 90));
  ASSERT_TRUE(Doc->AddComponent("TTestKinds", 10, 120));
  const std::string Before = Doc->DescriptionText();
  // Counts the undo steps by taking them all back and then redoing as many, which leaves the form
  // as it was. The five edits above make five steps.
  const size_t Steps = [&] {
    size_t N = 0;
    while (Doc->CanUndo() && Doc->Undo()) ++N;
    for (size_t I = 0; I < N; ++I) Doc->Redo();
    return N;
  }();
  // The counting must have brought the same form back, or the comparisons with Before in the cases
  // would mean nothing.
  ASSERT_EQ(Doc->DescriptionText(), Before);

  struct TCase {
    std::function<TEditResult()> Edit;
    TOutcome Outcome;
    std::string Message;
  };
  // Messages are compared whole. A sink that already has a source gives Ask, not Refused, because
  // the same link can be made once the replacement is agreed to. Names are compared without regard
  // to case, so stestlabelcomponent1 collides with STestLabelComponent1. 4294967296 is 2 to the
  // 32nd, one more than 32 bits can hold. The loop case links the mixer's output to its own input,
  // on which that output depends.
  const std::vector<TCase> Cases = {
      {[&] { return Doc->Link("TestFloatSource1.Output", "STestProgressComponent1.Input"); },
       TOutcome::Refused,
       "TestFloatSource1.Output and STestProgressComponent1.Input have no stream type in common: "
       "TestFloatSource1.Output serves IFloatStream, STestProgressComponent1.Input takes "
       "IIntegerStream"},
      {[&] { return Doc->Link("STestClockComponent1.Output", "STestClockComponent2.Output"); },
       TOutcome::Refused,
       "STestClockComponent1.Output and STestClockComponent2.Output are both source pins: a link "
       "joins a source pin to a sink pin"},
      {[&] { return Doc->Link("STestClockComponent2.Output", "STestLabelComponent1.Input"); },
       TOutcome::Ask,
       "STestLabelComponent1.Input already has a source, STestClockComponent1.Output: linking it "
       "to STestClockComponent2.Output replaces that link"},
      {[&] { return Doc->Link("TestMixer1.Output", "TestMixer1.Inputs._Pin0"); }, TOutcome::Refused,
       "linking TestMixer1.Output to TestMixer1.Inputs._Pin0 would close a dependency loop: "
       "TestMixer1.Output already depends on TestMixer1.Inputs._Pin0"},
      {[&] { return Doc->Link("STestClockComponent1.Output", "STestLabelComponent1.Input"); },
       TOutcome::Refused,
       "STestClockComponent1.Output and STestLabelComponent1.Input are linked already"},
      {[&] { return Doc->Link("STestClockComponent1.Output", "Nowhere1.Input"); },
       TOutcome::Refused, "no pin of the form is named Nowhere1.Input"},
      {[&] { return Doc->Unlink("TestMixer1.Inputs._Pin0"); }, TOutcome::Refused,
       "TestMixer1.Inputs._Pin0 has no source"},
      {[&] { return Doc->Rename("STestClockComponent1", "1Clock", true); }, TOutcome::Refused,
       "'1Clock' is not a valid component name"},
      {[&] { return Doc->Rename("STestClockComponent1", "stestlabelcomponent1", true); },
       TOutcome::Refused, "A component named stestlabelcomponent1 already exists"},
      {[&] { return Doc->AddComponent("TNoSuchThing", 0, 0); }, TOutcome::Refused,
       "no component class TNoSuchThing is registered"},
      {[&] { return Doc->DeleteComponent("Nowhere1"); }, TOutcome::Refused,
       "no component of the form is named Nowhere1"},
      {[&] { return Doc->SetPinListCount("TestMixer1", "Inputs", -1); }, TOutcome::Refused,
       "a pin list cannot hold fewer than 0 pins"},
      {[&] { return Doc->SetProperty("TestMixer1", "Inputs.Count", "many"); }, TOutcome::Refused,
       "'many' is not a number of pins (0 to 100000)"},
      {[&] { return Doc->SetProperty("STestClockComponent1", "Interval", "abc"); },
       TOutcome::Refused, "'abc' is not a 32-bit integer"},
      {[&] { return Doc->SetProperty("STestClockComponent1", "Interval", "4294967296"); },
       TOutcome::Refused, "'4294967296' is not a 32-bit integer"},
      // The setter's own refusal.
      {[&] { return Doc->SetProperty("STestClockComponent1", "Interval", "-5"); },
       TOutcome::Refused, "Invalid timer interval -5"},
      {[&] { return Doc->SetProperty("STestClockComponent1", "Enabled", "maybe"); },
       TOutcome::Refused, "'maybe' is neither True nor False"},
      {[&] { return Doc->SetProperty("Form1", "Color", "clNope"); },
       TOutcome::Refused, "'clNope' is not a 32-bit integer nor a name of one"},
      {[&] { return Doc->SetProperty("Form1", "Font.Style", "[fsBold, fsWide]"); },
       TOutcome::Refused, "'fsWide' is not a member of the set Font.Style"},
      {[&] { return Doc->SetProperty("TestKinds1", "Shade", "shGrey"); }, TOutcome::Refused,
       "'shGrey' is not one of shLight, shDark"},
      {[&] { return Doc->SetProperty("TestKinds1", "Ratio", "1,5"); }, TOutcome::Refused,
       "'1,5' is not a number"},
      {[&] { return Doc->SetProperty("TestKinds1", "Buddy", "STestLabelComponent1"); },
       TOutcome::Refused,
       "the property Buddy of TestKinds1 is read-only: descriptions store no references to "
       "components"},
      {[&] { return Doc->SetProperty("TestKinds1", "OnPoke", "not a name"); }, TOutcome::Refused,
       "'not a name' is not a valid name of an event handler"},
      {[&] { return Doc->SetProperty("TestKinds1", "Colour", "1"); }, TOutcome::Refused,
       "TestKinds1 has no property Colour"},
      // A linked label shows what its link sends: read back, it is 0 again.
      {[&] { return Doc->SetProperty("STestLabelComponent1", "Caption", "Hello"); },
       TOutcome::Refused, "the change does not last: read back, the form is as it was"},
  };
  // The cases share one document and none may leave a trace: each ends by undoing and redoing all
  // steps, so that the next one starts from the same form and the same history.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Message);
    const TEditResult R = C.Edit();
    EXPECT_EQ(R.Outcome, C.Outcome);
    EXPECT_EQ(R.Message, C.Message);
    EXPECT_EQ(Doc->DescriptionText(), Before);
    // Nothing to undo was added.
    size_t N = 0;
    while (Doc->CanUndo() && Doc->Undo()) ++N;
    // A refused edit that had still been recorded would make this one more than Steps, even where
    // the text came out the same.
    EXPECT_EQ(N, Steps);
    for (size_t I = 0; I < N; ++I) Doc->Redo();
  }
  // Asked, the replacement is made.
  ASSERT_TRUE(Doc->Link("STestClockComponent2.Output", "STestLabelComponent1.Input", true));
  EXPECT_EQ(Doc->FindComponent("STestClockComponent2") != nullptr, true);
  // The count stays at 2 because the label's link was replaced, not added to: the label now takes
  // from the second clock and the bar still takes from the first.
  EXPECT_EQ(Doc->Links().size(), 2u);
}

TEST_F(DocumentTest, EachKindOfPropertyIsShownAndSetAsText) {
  OpenDemo();
  ASSERT_TRUE(Doc->AddComponent("TTestKinds", 10, 120));
  // Set is what a user types, Shown what the inspector then lists, and Stored the line in the
  // form's text. The three are kept apart because they can differ for the same value.
  struct TCase {
    const char* Path;
    const char* Kind;
    const char* Set;
    const char* Shown;
    const char* Stored;
  };
  // Examples of the differences: $10 is hexadecimal and shows as 16; SHDARK is matched without
  // regard to case and comes back as shDark; the 64-bit number is stored with an L after it; the
  // apostrophe in It's is doubled in the file but not in the inspector.
  const TCase Cases[] = {
      {"Count", "integer", "$10", "16", "Count = 16"},
      {"Big", "int64", "-9000000000", "-9000000000", "Big = -9000000000L"},
      {"On", "boolean", "true", "True", "On = True"},
      {"Shade", "enumeration", "SHDARK", "shDark", "Shade = shDark"},
      {"Sides", "set", "[sdLeft, sdRight]", "[sdLeft, sdRight]", "Sides = [sdLeft, sdRight]"},
      {"Ratio", "float", "2.5", "2.5", "Ratio = 2.5"},
      {"Text", "string", "It's", "It's", "Text = 'It''s'"},
      {"OnPoke", "event", "TestKinds1Poke", "TestKinds1Poke", "OnPoke = TestKinds1Poke"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Path);
    const TEditResult R = Doc->SetProperty("TestKinds1", C.Path, C.Set);
    ASSERT_TRUE(R) << R.Message;
    // Without this flag a property missing from the list would pass unnoticed, since the
    // comparisons in the loop would not run.
    bool Listed = false;
    for (const TPropertyInfo& P : Doc->Properties("TestKinds1"))
      if (P.Path == C.Path) {
        Listed = true;
        EXPECT_EQ(P.Kind, C.Kind);
        EXPECT_EQ(P.Value, C.Shown);
      }
    EXPECT_TRUE(Listed);
    EXPECT_NE(Doc->DescriptionText().find(C.Stored), std::string::npos) << Doc->DescriptionText();
  }
  // Set through the inspector of the demo's classes: a colour by name, a font's set, an event.
  ASSERT_TRUE(Doc->SetProperty("Form1", "Color", "clRed"));
  // A single member may be typed without brackets; it is stored as a set of one, [fsBold], as
  // checked below.
  ASSERT_TRUE(Doc->SetProperty("Form1", "Font.Style", "fsBold"));
  ASSERT_TRUE(Doc->SetProperty("STestClockComponent1", "OnTimer", "ClockTick"));
  const std::string Text = Doc->DescriptionText();
  EXPECT_NE(Text.find("Color = clRed"), std::string::npos);
  EXPECT_NE(Text.find("Font.Style = [fsBold]"), std::string::npos);
  EXPECT_NE(Text.find("OnTimer = ClockTick"), std::string::npos);
  // Shown live, the form has no events: their handlers are the program's.
  const std::string Run = cp::ObjectBinaryToText(Doc->RunBytes());
  // The bytes for running drop the handlers of both components, the clock's OnTimer and the
  // other's OnPoke, while ordinary values such as the colour stay.
  EXPECT_EQ(Run.find("OnTimer"), std::string::npos);
  EXPECT_EQ(Run.find("OnPoke"), std::string::npos);
  EXPECT_NE(Run.find("Color = clRed"), std::string::npos);
  // Read back, every value comes back.
  const std::string Saved = Doc->DescriptionText();
  // Opening the saved text again checks all the kinds at once: a value written in a form the
  // reader takes differently would change the second description.
  Doc.reset();
  Doc = TDesignDocument::OpenData(Saved, "Again.dfm");
  EXPECT_EQ(Doc->DescriptionText(), Saved);
}

// A stored name that nothing matches: listed, kept as it was read, repaired by a link.
TEST_F(DocumentTest, AMisspeltNameIsListedKeptAndRepairedByALink) {
  std::string Text = DemoText();
  // Reaches into the next object's first line on purpose. The bar has the same SourcePin line as
  // the label, and just the label's is followed by the bar's object.
  const std::string Right = "    Input.SourcePin = STestClockComponent1.Output\n  end\n  object STestProgressComponent1";
  const size_t At = Text.find(Right);
  ASSERT_NE(At, std::string::npos);
  Text.replace(At, Right.size(),
               "    Input.SourcePin = STestClokComponent1.Output\n  end\n  object STestProgressComponent1");
  // The clock names the label rightly too: drop that side, so the misspelt name is all there is.
  const std::string Both = "Output.SinkPins = (\n      STestLabelComponent1.Input\n      STestProgressComponent1.Input)";
  ASSERT_NE(Text.find(Both), std::string::npos);
  // With the label taken from the clock's list, neither end stores a link between the two any
  // more, so the form opens with the bar's link alone and one waiting name.
  Text.replace(Text.find(Both), Both.size(), "Output.SinkPins = (\n      STestProgressComponent1.Input)");
  const std::string Path = TempFile("Misspelt.dfm");
  WriteText(Path, Text);

  Doc = TDesignDocument::OpenFile(Path);
  // The entry is described from the holder's side: the label's Input holds the name, and
  // WantsSource says that the pin it waits for is a source.
  const std::vector<TPendingName> Pending = Doc->PendingNames();
  ASSERT_EQ(Pending.size(), 1u);
  EXPECT_EQ(Pending[0].Description,
            "Form1: STestLabelComponent1.Input waits for source STestClokComponent1.Output");
  EXPECT_TRUE(Pending[0].WantsSource);
  EXPECT_EQ(Doc->Links().size(), 1u);
  // Saved untouched, the name is stored as it was read, not as "(Disconnected)".
  EXPECT_EQ(Doc->DescriptionText(), Text);
  // Saves without asking, though a name is unresolved: a waiting name is written back and so is
  // not one that the save would drop.
  ASSERT_TRUE(Doc->Save("", TFormat::Text));
  EXPECT_EQ(ReadText(Path), Text);

  // Renaming the clock to the misspelt name would resolve it; a link repairs it instead.
  const TEditResult R = Doc->RepairPendingName("STestLabelComponent1.Input",
                                               "STestClokComponent1.Output",
                                               "STestClockComponent1.Output");
  // The repair took the pin that holds the name, the name it waited for and the pin to link
  // instead. It is an ordinary edit, so the undo at the end brings the waiting name back.
  ASSERT_TRUE(R) << R.Message;
  EXPECT_TRUE(Doc->PendingNames().empty());
  EXPECT_EQ(Doc->Links().size(), 2u);
  EXPECT_TRUE(Doc->NamesASaveWouldDrop().empty());  // the user replaced it
  // The link is now written at both ends, which also restores the label's entry in the clock's
  // list that this test had cut out.
  ASSERT_TRUE(Doc->Save("", TFormat::Text));
  // Saved with the link, the form is the demo's again, both ends of the link stored.
  EXPECT_EQ(ReadText(Path), DemoText());
  // Undone, the name waits again, as it was read.
  ASSERT_TRUE(Doc->Undo());
  EXPECT_EQ(Doc->PendingNames().size(), 1u);
  EXPECT_EQ(Doc->DescriptionText(), Text);
}

TEST_F(DocumentTest, PendingNamesOfEveryKindAreKeptWhereTheyWereStored) {
  // A source waiting for a sink between two live ones, a pin-list position waiting for a source,
  // one beyond the list's count, and a sink waiting for a source.
  const std::string Text =
      "object Form1: TForm1\n"
      "  Left = 0\n  Top = 0\n  Width = 320\n  Height = 240\n  Color = clBtnFace\n"
      "  Font.Charset = DEFAULT_CHARSET\n  Font.Color = clWindowText\n  Font.Height = -11\n"
      "  Font.Name = 'MS Sans Serif'\n  Font.Style = []\n  OldCreateOrder = False\n"
      "  PixelsPerInch = 96\n  TextHeight = 13\n"
      "  object Mixer1: TTestMixer\n"
      "    Inputs.Count = 2\n"
      "    Inputs.Pins = (\n"
      "      Clock1.Output\n"
      "      Gone1.Output\n"
      "      nil\n"
      "      Far1.Output)\n"
      "    Output.SinkPins = (\n"
      "      Label1.Input\n"
      "      Missing1.Input\n"
      "      Label2.Input)\n"
      "  end\n"
      "  object Clock1: TSTestClockComponent\n"
      "    Output.SinkPins = (\n"
      "      Mixer1.Inputs._Pin0)\n"
      "  end\n"
      "  object Label1: TSTestLabelComponent\n"
      "    Left = 0\n    Top = 0\n    Width = 6\n    Height = 13\n    Caption = '0'\n"
      "    Input.SourcePin = Mixer1.Output\n"
      "  end\n"
      "  object Label2: TSTestLabelComponent\n"
      "    Left = 0\n    Top = 0\n    Width = 6\n    Height = 13\n    Caption = '0'\n"
      "    Input.SourcePin = Mixer1.Output\n"
      "  end\n"
      "  object Label3: TSTestLabelComponent\n"
      "    Left = 0\n    Top = 0\n    Width = 65\n    Height = 17\n"
      "    Input.SourcePin = Elsewhere1.Output\n"
      "  end\n"
      "end\n";
  // Positions in the mixer's list count from 0. Clock1.Output links _Pin0, Gone1.Output waits in
  // _Pin1, nil leaves position 2 empty, and Far1.Output stands at position 3 although the count of
  // 2 gives pins 0 and 1 alone.
  Doc = TDesignDocument::OpenData(Text, "Pending.dfm");
  std::vector<std::string> Said;
  for (const TPendingName& N : Doc->PendingNames()) Said.push_back(N.Description);
  // The order is part of what is checked: names that wait in a sink pin come first, then the one
  // that waits in a source, and last the one whose position has no pin yet.
  EXPECT_EQ(Said, (std::vector<std::string>{
                      "Form1: Mixer1.Inputs._Pin1 waits for source Gone1.Output",
                      "Form1: Label3.Input waits for source Elsewhere1.Output",
                      "Form1: Mixer1.Output waits for sink Missing1.Input",
                      "Form1: Mixer1.Inputs._Pin3 waits for source Far1.Output (no sink pin at "
                      "position 3 yet)",
                  }));
  // The controls' order is the form's, the other components' their own: the text comes back as
  // the designer writes the form, names and all.
  const std::string Out = Doc->DescriptionText();
  // Missing1 must come back between the two live sinks and not at the end; the order of the list
  // is kept even where one of its entries is just a name.
  EXPECT_NE(Out.find("Output.SinkPins = (\n      Label1.Input\n      Missing1.Input\n      "
                     "Label2.Input)"),
            std::string::npos)
      << Out;
  // The list is written beyond Inputs.Count for as long as a name waits there, with nil holding
  // the empty position 2. Without it Far1 would move from position 3 to 2.
  EXPECT_NE(Out.find("Inputs.Pins = (\n      Clock1.Output\n      Gone1.Output\n      nil\n      "
                     "Far1.Output)"),
            std::string::npos)
      << Out;
  EXPECT_NE(Out.find("Input.SourcePin = Elsewhere1.Output"), std::string::npos);
  EXPECT_EQ(Out.find("(Disconnected)"), std::string::npos);
  EXPECT_TRUE(Doc->NamesASaveWouldDrop().empty());

  // Raising the count gives the far name a pin to wait in; removing names drops them.
  ASSERT_TRUE(Doc->SetPinListCount("Mixer1", "Inputs", 4));
  EXPECT_NE(Doc->DescriptionText().find("Far1.Output)"), std::string::npos);
  // Names the holding pin first and the awaited name second. Removing is an edit like the others
  // and can be undone.
  ASSERT_TRUE(Doc->RemovePendingName("Mixer1.Output", "Missing1.Input"));
  ASSERT_TRUE(Doc->RemovePendingName("Label3.Input", "Elsewhere1.Output"));
  const std::string After = Doc->DescriptionText();
  EXPECT_EQ(After.find("Missing1"), std::string::npos);
  EXPECT_EQ(After.find("Elsewhere1"), std::string::npos);
  EXPECT_TRUE(Doc->NamesASaveWouldDrop().empty());  // the user removed them
  // Takes back three edits, the count and the two removals; the removed names must then be back at
  // their old places in the text.
  while (Doc->Undo()) {
  }
  EXPECT_EQ(Doc->DescriptionText(), Out);
}

TEST_F(DocumentTest, RenamingOffersThePendingNamesOfTheOldName) {
  std::string Text = DemoText();
  // The label waits for a pin the clock does not have.
  const std::string Right = "    Input.SourcePin = STestClockComponent1.Output\n  end\n  object STestProgressComponent1";
  // Here the component's name is right and the pin's is not, Outpt for Output, so the name waits
  // although the clock exists.
  Text.replace(Text.find(Right), Right.size(),
               "    Input.SourcePin = STestClockComponent1.Outpt\n  end\n  object STestProgressComponent1");
  // 33 is the length of that line: six spaces, the 26 characters of the pin name and the line
  // break. While the clock's list claimed the label, the two would be linked from that side.
  Text.replace(Text.find("      STestLabelComponent1.Input\n"), 33, "");
  Doc = TDesignDocument::OpenData(Text, "Offer.dfm");
  // Looks at the component part of the awaited names, not at who holds them: the clock is found,
  // while the label, which holds the name, is not.
  ASSERT_EQ(Doc->PendingNamesNaming("STestClockComponent1").size(), 1u);
  EXPECT_TRUE(Doc->PendingNamesNaming("STestLabelComponent1").empty());

  // With false the waiting name keeps the old component name. The undo below goes back to try the
  // same rename with true, which rewrites the name to Clock1.Outpt.
  ASSERT_TRUE(Doc->Rename("STestClockComponent1", "Clock1", false));
  EXPECT_EQ(Doc->PendingNames()[0].Entry.AwaitedName, "STestClockComponent1.Outpt");
  ASSERT_TRUE(Doc->Undo());
  ASSERT_TRUE(Doc->Rename("STestClockComponent1", "Clock1", true));
  EXPECT_EQ(Doc->PendingNames()[0].Entry.AwaitedName, "Clock1.Outpt");
  const std::string Renamed = Doc->DescriptionText();
  EXPECT_NE(Renamed.find("Input.SourcePin = Clock1.Outpt"), std::string::npos);
  // The bar's live link follows the rename in either case. The label's name, rewritten, still
  // waits, since the renamed clock has no pin Outpt either.
  EXPECT_NE(Renamed.find("Input.SourcePin = Clock1.Output"), std::string::npos);
  EXPECT_TRUE(Doc->NamesASaveWouldDrop().empty());
}

TEST_F(DocumentTest, ASaveThatWouldDropAStoredNameSaysWhichAndAsks) {
  // The label names the clock as its source, but the second clock's list claims the label: read,
  // the second claim wins, and the label's own name would be gone.
  std::string Text = DemoText();
  const std::string Clock = "  object STestClockComponent1: TSTestClockComponent\n";
  const size_t At = Text.find(Clock);
  ASSERT_NE(At, std::string::npos);
  // Finds the first end line after the clock's header and steps over its 6 characters, so that the
  // second clock is inserted after the first one and still inside the form.
  Text.insert(At + Clock.size() + Text.substr(At + Clock.size()).find("  end\n") + 6,
              "  object STestClockComponent2: TSTestClockComponent\n"
              "    Output.SinkPins = (\n"
              "      STestLabelComponent1.Input)\n"
              "  end\n");
  const std::string Path = TempFile("Claimed.dfm");
  WriteText(Path, Text);
  Doc = TDesignDocument::OpenFile(Path);
  const std::vector<TDroppedName> Dropped = Doc->NamesASaveWouldDrop();
  // One lost link gives two names, one for each end that stored it: the label's source and the
  // first clock's entry for the label. The bar's link is not touched.
  ASSERT_EQ(Dropped.size(), 2u);
  EXPECT_EQ(Dropped[0].HolderPin, "STestLabelComponent1.Input");
  EXPECT_EQ(Dropped[0].Name, "STestClockComponent1.Output");
  EXPECT_EQ(Dropped[1].HolderPin, "STestClockComponent1.Output");
  EXPECT_EQ(Dropped[1].Name, "STestLabelComponent1.Input");
  // The first save asks and writes nothing, with the names in its answer so that they can be
  // shown. The same call with DropNames set then goes through.
  const TSaveResult Asked = Doc->Save("", TFormat::Text);
  EXPECT_EQ(Asked.Outcome, TOutcome::Ask);
  EXPECT_EQ(Asked.Message, "saving drops 2 stored names");
  EXPECT_EQ(Asked.Dropped.size(), 2u);
  EXPECT_EQ(ReadText(Path), Text);  // nothing written
  TSaveOptions Drop;
  Drop.DropNames = true;
  ASSERT_TRUE(Doc->Save("", TFormat::Text, Drop));
  EXPECT_NE(ReadText(Path), Text);
  // Once saved, the file no longer holds those names, so there is nothing left that a further save
  // could drop.
  EXPECT_TRUE(Doc->NamesASaveWouldDrop().empty());
}

TEST_F(DocumentTest, AnEditUndoneLeavesTheNamesToDropAsTheyWere) {
  // The label names a clock that is not there, the clock's list claims the label: the label's
  // name would be dropped, and deleting the clock (the label then waits for its own name) and
  // undoing that does not make the drop the user's.
  std::string Text = DemoText();
  const std::string Label = "Input.SourcePin = STestClockComponent1";
  // Changes the label's line, the first that matches, to a clock that does not exist. The real
  // clock still claims the label, so the label is linked and its own stored name has no place to
  // wait in.
  Text.replace(Text.find(Label), Label.size(), "Input.SourcePin = STestClockComponent0");
  Doc = TDesignDocument::OpenData(Text, "Form.dfm");
  auto Said = [this] {
    std::vector<std::string> Out;
    for (const TDroppedName& N : Doc->NamesASaveWouldDrop())
      Out.push_back(N.HolderPin + " < " + N.Name);
    return Out;
  };
  // Recorded before any edit and compared after each undo, so what is checked is that the list
  // stays the same, not just that it is not empty.
  const std::vector<std::string> Dropped = Said();
  ASSERT_EQ(Dropped,
            std::vector<std::string>{"STestLabelComponent1.Input < STestClockComponent0.Output"});
  // Deletes each end of the links in turn, as each leaves different names behind: without the
  // clock both sinks lose their source, without a sink the clock's list gets shorter.
  for (const char* Name :
       {"STestClockComponent1", "STestLabelComponent1", "STestProgressComponent1"}) {
    SCOPED_TRACE(Name);
    ASSERT_EQ(Doc->DeleteComponent(Name).Outcome, TOutcome::Done);
    ASSERT_TRUE(Doc->Undo());
    EXPECT_EQ(Said(), Dropped);
    // The second round takes the delete back after a redo, which must restore the same names as
    // the undo of the first edit did.
    ASSERT_TRUE(Doc->Redo());
    ASSERT_TRUE(Doc->Undo());
    EXPECT_EQ(Said(), Dropped);
  }
}

TEST_F(DocumentTest, AFileChangedOnDiskIsNotOverwrittenWithoutAsking) {
  const std::string Path = TempFile("Unit1.dfm");
  WriteText(Path, DemoText());
  Doc = TDesignDocument::OpenFile(Path);
  ASSERT_TRUE(Doc->Move("STestClockComponent1", 10, 10));
  // One extra line break is enough to count as a change, though the form it describes is the same.
  const std::string Theirs = DemoText() + "\n";
  WriteText(Path, Theirs);
  EXPECT_TRUE(Doc->ChangedOnDisk());
  const TSaveResult R = Doc->Save("", TFormat::Text);
  // The document has an edit of its own and the file has changed too, so the save asks and leaves
  // the other contents in place. OverwriteChangedFile is the answer that lets it through.
  EXPECT_EQ(R.Outcome, TOutcome::Ask);
  EXPECT_TRUE(R.ChangedOnDisk);
  EXPECT_EQ(ReadText(Path), Theirs);
  TSaveOptions Overwrite;
  Overwrite.OverwriteChangedFile = true;
  ASSERT_TRUE(Doc->Save("", TFormat::Text, Overwrite));
  EXPECT_NE(ReadText(Path).find("Left = 10\n    Top = 10"), std::string::npos);
  // After the overwrite, the bytes just written are what later changes are measured against;
  // otherwise the document's own save would look like someone else's.
  EXPECT_FALSE(Doc->ChangedOnDisk());
  EXPECT_FALSE(Doc->Modified());
}

TEST_F(DocumentTest, SavingReplacesTheFileWholeKeepsItsModeAndLeavesNoTemporaryFile) {
  const std::string Dir = TempFile("dir");
  ::mkdir(Dir.c_str(), 0755);
  const std::string Path = Dir + "/Unit1.dfm";
  WriteText(Path, DemoText());
  ::chmod(Path.c_str(), 0640);
  Doc = TDesignDocument::OpenFile(Path);
  // Saving under another name moves the document there: the file name and the format checked below
  // are those of the copy, and Unit1.dfm is left as it was.
  ASSERT_TRUE(Doc->Save(Dir + "/Unit1.bin", TFormat::Binary));
  EXPECT_EQ(ReadText(Dir + "/Unit1.bin"), Bytes(cp::ObjectTextToBinary(DemoText())));
  EXPECT_EQ(Doc->FileName(), Dir + "/Unit1.bin");
  EXPECT_EQ(Doc->Format(), TFormat::Binary);
  ASSERT_TRUE(Doc->Move("STestClockComponent1", 5, 5));
  // Goes back to the file whose mode was set to 0640. The file is replaced, not written in place,
  // so the mode has to be carried over to the new one.
  ASSERT_TRUE(Doc->Save(Path, TFormat::Text));
  struct stat St;
  ASSERT_EQ(::stat(Path.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0640u);
  // A directory that cannot be written keeps its file and says so.
  ::chmod(Dir.c_str(), 0555);
  // Root may write to a directory whatever its mode, so the refusal is expected just of other
  // users. The directory's mode is set back afterwards in either case.
  const bool Root = ::geteuid() == 0;
  const TSaveResult R = Doc->Save(Path, TFormat::Text);
  if (!Root) {
    EXPECT_EQ(R.Outcome, TOutcome::Refused);
    EXPECT_NE(R.Message.find("cannot make a temporary file in"), std::string::npos) << R.Message;
  }
  ::chmod(Dir.c_str(), 0755);
  // Only the two files are there: no temporary one is left behind.
  size_t Files = 0;
  // Shows that the two expected files exist; the listing below, which counts hidden files too,
  // then shows that there is no third.
  for (const char* Name : {"/Unit1.dfm", "/Unit1.bin"}) Files += ::access((Dir + Name).c_str(), F_OK) == 0;
  EXPECT_EQ(Files, 2u);
  EXPECT_EQ(std::system(("test $(ls -A " + Dir + " | wc -l) -eq 2").c_str()), 0);
}

TEST_F(DocumentTest, AFileThatCannotBeReadNamesItsPlaceAndReason) {
  struct TCase {
    std::string Data;
    std::string Message;
  };
  const std::vector<TCase> Cases = {
      {"object Form1: TForm1\n  Left = \nend\n", "Bad.dfm:4:1: "},
      {"object Form1: TForm1\n  object X1: TNoSuchClass\n  end\nend\n",
       "Bad.dfm:2:14: Class TNoSuchClass not found"},
      {"object Form1: TForm1\n  Sprocket = 3\nend\n", "Bad.dfm:2:3: Unknown property Sprocket"},
      {"TPF0\x05", "Bad.dfm: "},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Data);
    try {
      TDesignDocument::OpenData(C.Data, "Bad.dfm");
      // Opening must raise; coming this far means that the bad data was accepted. Another
      // exception type is not caught here and fails the test as well.
      ADD_FAILURE() << "opened";
    } catch (const EOpenError& E) {
      EXPECT_EQ(std::string(E.what()).substr(0, C.Message.size()), C.Message) << E.what();
    }
  }
  try {
    // A file that is not there raises the same exception type as one that cannot be parsed, with
    // the system's reason after the path.
    TDesignDocument::OpenFile(TempFile("absent.dfm"));
    ADD_FAILURE() << "opened";
  } catch (const EOpenError& E) {
    EXPECT_NE(std::string(E.what()).find("absent.dfm: cannot read: No such file or directory"),
              std::string::npos)
        << E.what();
  }
}

}  // namespace
}  // namespace designer::test
