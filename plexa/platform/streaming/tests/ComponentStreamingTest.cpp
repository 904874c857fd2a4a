// Component trees written and read back; defined properties; the loading state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/streaming/Reader.h>
#include <plexa/platform/streaming/Writer.h>
#include <plexa/platform/streaming/tests/TestClasses.h>

namespace cp {
namespace {

using namespace streamtest;

// Lets a unique_ptr end a component through Free instead of delete.
struct TFree {
  void operator()(TComponent* C) const { C->Free(); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree>;

TOwned<TTestForm> NewForm(TComponent* Owner = nullptr) {
  return TOwned<TTestForm>(TComponent::Create<TTestForm>(Owner));
}

// Owner and Parent are separate: the owner holds the component, while the parent decides where a
// control is stored. Without a Parent a control stays on no parent, which the refusal test relies
// on. The returned pointer does not own the component.
template <class T>
T* Add(TComponent* Owner, const char* Name, TComponent* Parent = nullptr) {
  T* C = TComponent::Create<T>(Owner);
  C->SetName(Name);
  if (Parent) C->SetParentComponent(Parent);
  return C;
}

// Lists the components in ownership order, and only those that C owns directly.
std::vector<std::string> ComponentNames(const TComponent& C) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < C.ComponentCount(); ++I) R.push_back(C.Components(I)->Name());
  return R;
}

template <class L>
std::vector<std::string> Names(const L& List) {
  std::vector<std::string> R;
  for (const auto* C : List) R.push_back(C->Name());
  return R;
}

// Checks every test for leaks by comparing the count of live components before and after it.
// Components held in locals of the test body are gone by the time TearDown runs, so forms must be
// kept in a TOwned or given an owner.
class ComponentStreamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    AliveBefore = Alive;
  }
  void TearDown() override { EXPECT_EQ(Alive, AliveBefore) << "components leaked"; }
  int AliveBefore = 0;
};

// A form with a panel holding a label, a label on the form and a clock without a window; the
// ownership order (Label2, Panel1, Label1, Clock1) differs from the stored order of children.
TOwned<TTestForm> BuildForm() {
  auto F = NewForm();
  F->SetName("Form1");
  F->Caption = "Hello";
  F->Color = 0xFF;  // clRed: stored as its name
  F->Left = 421;
  F->Width = -5;
  F->Font()->Height = -13;
  F->Font()->Color = 0x123456;  // no name: stored as a number
  F->Font()->Style = {fsBold, fsStrikeOut};
  F->OldCreateOrder = false;
  F->OnShow = TNotifyEvent::Bind<&TTestForm::OtherTick>(F.get());
  // Created first but given its parent only after Panel1 has one. That makes it first in ownership
  // order and second among the form's controls.
  auto* Label2 = Add<TTestLabel>(F.get(), "Label2");
  Label2->Caption = "Second";
  auto* Panel = Add<TTestPanel>(F.get(), "Panel1", F.get());
  Panel->Align = TAlign::alClient;
  Panel->SetLeft(5);
  Label2->SetParentComponent(F.get());
  auto* Label1 = Add<TTestLabel>(F.get(), "Label1", Panel);
  Label1->SetLeft(272);
  Label1->Caption = "0";
  Label1->Input()->SourceName = "Clock1.Output";
  auto* Clock = Add<TTestClock>(F.get(), "Clock1");
  Clock->SetInterval(20);
  Clock->Enabled = false;
  // Too large for 32 bits, so the value goes through the int64 branch of WriteInteger.
  Clock->Ticks = int64_t{1} << 40;
  Clock->Rate = 2.5;
  Clock->Output()->SinkNames = {"Label1.Input", "Label2.Input"};
  Clock->OnTimer = TNotifyEvent::Bind<&TTestForm::ClockTick>(F.get());
  Clock->SetDesignLeft(216);
  Clock->SetDesignTop(40);
  return F;
}

// Reads the stored form into a second, fresh one and compares it value by value, then compares the
// bytes of both. F stays alive throughout, so a link that still pointed into the old form would
// show.
TEST_F(ComponentStreamingTest, TreeWrittenAndReadBackKeepsValuesNamesOwnersAndOrder) {
  auto F = BuildForm();
  std::vector<uint8_t> Stored = WriteComponentToBytes(F.get());
  auto G = NewForm();
  ReadComponentFromBytes(G.get(), Stored);

  EXPECT_EQ(G->Name(), "Form1");
  EXPECT_EQ(G->Caption, "Hello");
  EXPECT_EQ(G->Color, 0xFF);
  EXPECT_EQ(G->Left, 421);
  EXPECT_EQ(G->Width, -5);
  EXPECT_EQ(G->Font()->Height, -13);
  EXPECT_EQ(G->Font()->Color, 0x123456);
  EXPECT_EQ(G->Font()->Style, (TFontStyles{fsBold, fsStrikeOut}));
  EXPECT_FALSE(G->OldCreateOrder);
  // The handler is stored by its method name and looked up again in the form being read, so the
  // object is G while the code is the same as in F.
  EXPECT_EQ(G->OnShow.Object(), G.get());
  EXPECT_EQ(G->OnShow.Code(), F->OnShow.Code());

  // Children in stored order, all owned by the root; controls under their parents.
  EXPECT_EQ(ComponentNames(*G), (std::vector<std::string>{"Panel1", "Label1", "Label2", "Clock1"}));
  // Label1 is owned by the form too, although its parent is Panel1.
  for (int32_t I = 0; I < G->ComponentCount(); ++I) EXPECT_EQ(G->Components(I)->Owner(), G.get());
  EXPECT_EQ(Names(G->Controls), (std::vector<std::string>{"Panel1", "Label2"}));
  auto* Panel = dynamic_cast<TTestPanel*>(G->FindComponent("Panel1"));
  ASSERT_NE(Panel, nullptr);
  EXPECT_EQ(Names(Panel->Controls), (std::vector<std::string>{"Label1"}));
  EXPECT_EQ(Panel->Align, TAlign::alClient);
  EXPECT_EQ(Panel->Left(), 5);

  ASSERT_NE(G->Label1, nullptr);  // the published fields follow the names
  ASSERT_NE(G->Clock1, nullptr);
  EXPECT_EQ(G->Label1->Parent, Panel);
  EXPECT_EQ(G->Label1->Left(), 272);
  EXPECT_EQ(G->Label1->Caption, "0");
  EXPECT_EQ(G->Label1->Input()->SourceName, "Clock1.Output");
  // The label has a Left of its own, so the stored 272 went there and not into the design
  // position.
  EXPECT_EQ(G->Label1->DesignLeft(), 0);

  TTestClock* Clock = G->Clock1;
  EXPECT_EQ(Clock->Interval(), 20);
  EXPECT_FALSE(Clock->Enabled);
  EXPECT_EQ(Clock->Ticks, int64_t{1} << 40);
  EXPECT_EQ(Clock->Rate, 2.5);
  EXPECT_EQ(Clock->Output()->SinkNames, (std::vector<std::string>{"Label1.Input", "Label2.Input"}));
  EXPECT_EQ(Clock->DesignLeft(), 216);  // no window: the design position is kept
  EXPECT_EQ(Clock->DesignTop(), 40);
  ASSERT_TRUE(Clock->OnTimer);
  // Fires the event for real: a handler still bound to F would raise F's count instead of G's.
  Clock->OnTimer(Clock);
  EXPECT_EQ(G->Ticks, 1);  // bound to the new form's published method
  EXPECT_EQ(F->Ticks, 0);

  // G owns its components in another order than F does, yet the bytes are equal, because the
  // writer follows GetChildren and not the ownership order.
  EXPECT_EQ(WriteComponentToBytes(G.get()), Stored);
}

TEST_F(ComponentStreamingTest, StoredPropertiesFollowTheWritersRules) {
  auto F = BuildForm();
  std::string Text = ObjectBinaryToText(WriteComponentToBytes(F.get()));
  // Ancestors' properties first; Name is never stored; Tag and Interval equal to their
  // defaults are not; integers with a name for their value use it; sets by element name.
  EXPECT_EQ(Text.substr(0, Text.find("  object ")),
            "object Form1: TTestForm\n"
            "  Left = 421\n"
            "  Width = -5\n"
            "  Caption = 'Hello'\n"
            "  Color = clRed\n"
            "  Font.Charset = DEFAULT_CHARSET\n"
            "  Font.Color = 1193046\n"
            "  Font.Height = -13\n"
            "  Font.Name = 'Sans'\n"
            "  Font.Style = [fsBold, fsStrikeOut]\n"
            "  OldCreateOrder = False\n"
            "  OnShow = OtherTick\n");
  // Shows the order within one component. Output.SinkPins stands between the published properties
  // because the writer goes into Output when it reaches that property, while the clock's own
  // defined properties, Left and Top, follow after all published ones. The number is 2 to the
  // power of 40.
  EXPECT_NE(Text.find("    Ticks = 1099511627776L\n    Rate = 2.5\n    Output.SinkPins = (\n"
                      "      Label1.Input\n      Label2.Input)\n    OnTimer = ClockTick\n"
                      "    Left = 216\n    Top = 40\n  end\n"),
            std::string::npos)
      << Text;
  EXPECT_EQ(Text.find("ControlCount"), std::string::npos);  // read-only
}

// The writer finds no published method for this code and returns before writing the property name,
// so not even an empty entry may appear in the text.
TEST_F(ComponentStreamingTest, AnEventBoundToSomethingOtherThanAPublishedMethodIsNotStored) {
  auto F = NewForm();
  auto* Clock = Add<TTestClock>(F.get(), "Clock1");
  Clock->OnTimer = TNotifyEvent::Bind<&TTestForm::Unpublished>(F.get());
  EXPECT_EQ(ObjectBinaryToText(WriteComponentToBytes(F.get())).find("OnTimer"), std::string::npos);
}

TEST_F(ComponentStreamingTest, ComponentsAreLoadingNamedAndPlacedBeforeTheirPropertiesAreRead) {
  std::vector<std::string> Log;
  // The test classes write to this vector while the form is read, so it has to be set before the
  // read.
  LoadLog = &Log;
  auto F = NewForm();
  ReadComponentFromBytes(F.get(), ObjectTextToBinary("object Form1: TTestForm\n"
                                                     "  object Panel1: TTestPanel\n"
                                                     "    object Label1: TTestLabel\n"
                                                     "      Left = 1\n"
                                                     "    end\n"
                                                     "  end\n"
                                                     "  object Clock1: TTestClock\n"
                                                     "    Interval = 5\n"
                                                     "  end\n"
                                                     "end"));
  // Reset before Log goes out of scope, since later tests would otherwise write to a destroyed
  // vector.
  LoadLog = nullptr;
  EXPECT_TRUE(F->Label1->SawLoading);
  EXPECT_EQ(F->Label1->SawName, "Label1");
  EXPECT_EQ(F->Label1->SawParent, F->FindComponent("Panel1"));
  EXPECT_TRUE(F->Clock1->SawLoading);
  EXPECT_EQ(F->Clock1->SawName, "Clock1");
  // Each parent comes before its children, and Label1 before Clock1 because the whole of Panel1 is
  // finished first.
  EXPECT_EQ(Log, (std::vector<std::string>{"Form1", "Panel1", "Label1", "Clock1"}));
  // These four are the form and the three components it owns; the loading state has to be gone
  // from each of them once reading returns.
  for (TComponent* C :
       {static_cast<TComponent*>(F.get()), F->Components(0), F->Components(1), F->Components(2)})
    EXPECT_FALSE(C->IsLoading()) << C->Name();
}

TEST_F(ComponentStreamingTest, DefinedPropertiesAreReadUnderTheirNameInAnyLetterCase) {
  // Three spellings of each name give nine combinations, each read into a fresh form. One property
  // belongs to the held Output object and is found by a dotted path, the other to the clock
  // itself.
  for (const char* Name : {"Output.SinkPins", "output.sinkpins", "OUTPUT.SINKPINS"})
    for (const char* Left : {"Left", "left", "LEFT"}) {
      SCOPED_TRACE(std::string(Name) + " " + Left);
      auto F = NewForm();
      ReadComponentFromBytes(
          F.get(), ObjectTextToBinary(std::string("object Form1: TTestForm\n"
                                                  "  object Clock1: TTestClock\n"
                                                  "    ") +
                                      Name + " = (\n      A.Input\n      nil)\n    " + Left +
                                      " = 7\n  end\nend"));
      EXPECT_EQ(F->Clock1->Output()->SinkNames, (std::vector<std::string>{"A.Input", "nil"}));
      EXPECT_GT(F->Clock1->Output()->DefineCalls, 0);  // DefineProperties runs when reading too
      EXPECT_EQ(F->Clock1->DesignLeft(), 7);
    }
}

TEST_F(ComponentStreamingTest, DefinedPropertiesAreWrittenOnlyWhenTheyHaveData) {
  auto F = NewForm();
  auto* Clock = Add<TTestClock>(F.get(), "Clock1");
  auto* Label = Add<TTestLabel>(F.get(), "Label1", F.get());
  std::string Text = ObjectBinaryToText(WriteComponentToBytes(F.get()));
  // Shows that DefineProperties did run for both, so that the missing properties below come from
  // HasData being false and not from a call that never happened.
  EXPECT_GT(Clock->Output()->DefineCalls, 0);
  EXPECT_GT(Label->Input()->DefineCalls, 0);
  // The form has no name, so the header shows the class alone. Label1 comes before Clock1 although
  // the clock was created first. The label's zeros are stored because an ordinal is left out only
  // when it equals a declared default, while its empty caption is dropped.
  EXPECT_EQ(Text,
            "object TTestForm\n"
            "  Color = clBtnFace\n"
            "  Font.Charset = DEFAULT_CHARSET\n"
            "  Font.Color = clWindowText\n"
            "  Font.Height = -11\n"
            "  Font.Name = 'Sans'\n"
            "  Font.Style = []\n"
            "  OldCreateOrder = True\n"
            "  object Label1: TTestLabel\n"
            "    Left = 0\n"
            "    Top = 0\n"
            "    Width = 0\n"
            "    Height = 0\n"
            "    Font.Charset = DEFAULT_CHARSET\n"
            "    Font.Color = clWindowText\n"
            "    Font.Height = -11\n"
            "    Font.Name = 'Sans'\n"
            "    Font.Style = []\n"
            "  end\n"
            "  object Clock1: TTestClock\n"
            "  end\n"
            "end\n");
  Clock->Output()->SinkNames = {"Label1.Input"};
  // Only Top is set, and the text below has no Left: each of the two is stored on its own, when it
  // has data.
  Clock->SetDesignTop(3);
  Label->Input()->SourceName = "Clock1.Output";
  Text = ObjectBinaryToText(WriteComponentToBytes(F.get()));
  EXPECT_NE(Text.find("    Input.SourcePin = Clock1.Output\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("  object Clock1: TTestClock\n"
                      "    Output.SinkPins = (\n"
                      "      Label1.Input)\n"
                      "    Top = 3\n"
                      "  end\n"),
            std::string::npos)
      << Text;
}

// Covers the two kinds of entry that differ from a plain object. An inherited one is read into the
// component already there under that name, and an inline one becomes the owner of the components
// below it.
TEST_F(ComponentStreamingTest, InheritedComponentsAreReadIntoAndInlineOnesOwnTheirChildren) {
  auto F = NewForm();
  auto* Existing = Add<TTestLabel>(F.get(), "Label1", F.get());
  ReadComponentFromBytes(F.get(), ObjectTextToBinary("object Form1: TTestForm\n"
                                                     "  inherited Label1: TTestLabel\n"
                                                     "    Caption = 'kept'\n"
                                                     "  end\n"
                                                     "  inline Frame1: TTestPanel\n"
                                                     "    object Inner: TTestPanel\n"
                                                     "    end\n"
                                                     "  end\n"
                                                     "end"));
  // Comparing the pointers proves that no second Label1 was made.
  EXPECT_EQ(F->Label1, Existing);
  EXPECT_EQ(Existing->Caption, "kept");
  EXPECT_FALSE(Existing->IsLoading());
  auto* Frame = F->FindComponent("Frame1");
  ASSERT_NE(Frame, nullptr);
  ASSERT_NE(Frame->FindComponent("Inner"), nullptr);
  EXPECT_EQ(static_cast<TTestPanel*>(Frame->FindComponent("Inner"))->Parent, Frame);
  // The form must not find Inner, because it belongs to Frame1, which is both its owner and its
  // parent.
  EXPECT_EQ(F->FindComponent("Inner"), nullptr);
}

// What the description of a root would leave out is refused before a byte is written: read back,
// those components would be gone, while links naming them were still stored.
TEST_F(ComponentStreamingTest, ARootOwningComponentsItsDescriptionLeavesOutIsRefused) {
  struct TCase {
    const char* What;
    std::function<TOwned<TComponent>()> Build;
    std::vector<std::string> Expected;  // in the message; empty: written
  };
  const std::vector<TCase> Cases = {
      {"a plain TComponent root lists no children",
       [] {
         TOwned<TComponent> Root(new TComponent(nullptr));
         Root->SetName("Root1");
         Add<TTestClock>(Root.get(), "Clock1");
         // The empty name leads to the "an unnamed" wording in the message.
         Add<TTestClock>(Root.get(), "");
         return Root;
       },
       {"Root1 (TComponent) owns components", "Clock1 (TTestClock), an unnamed TTestClock",
        "a plain TComponent none"}},
      {"a control owned by the form but on no parent",
       [] {
         // Hands the form over to a pointer of the base type, which is what Build returns. Of its
         // three components only Loose1 may be named, and the full stop after it in the expected
         // text proves that the list ends there.
         TOwned<TComponent> F(NewForm().release());
         F->SetName("Form1");
         Add<TTestLabel>(F.get(), "Label1", F.get());
         Add<TTestLabel>(F.get(), "Loose1");
         Add<TTestClock>(F.get(), "Clock1");
         return F;
       },
       {"Form1 (TTestForm) owns components that its description would leave out: "
        "Loose1 (TTestLabel)."}},
      {"many left out are counted past the fifth",
       [] {
         TOwned<TComponent> Root(new TComponent(nullptr));
         // Five of the seven are named and 7 - 5 = 2 are counted.
         for (int I = 0; I < 7; ++I) Add<TTestClock>(Root.get(), "");
         return Root;
       },
       {"an unnamed TComponent owns", "TTestClock and 2 more."}},
      {"every owned component reached, also under a panel",
       [] {
         TOwned<TComponent> F(NewForm().release());
         auto* Panel = Add<TTestPanel>(F.get(), "Panel1", F.get());
         Add<TTestLabel>(F.get(), "Label1", Panel);
         Add<TTestClock>(F.get(), "Clock1");
         return F;
       },
       {}},
      {"a plain TComponent root without components",
       [] { return TOwned<TComponent>(new TComponent(nullptr)); },
       {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TOwned<TComponent> Root = C.Build();
    TMemoryStream M;
    TWriter W(M);
    if (C.Expected.empty()) {
      EXPECT_NO_THROW(W.WriteRootComponent(Root.get()));
      // More than the four signature bytes means that an object was written too.
      EXPECT_GT(M.Size(), 4);
      continue;
    }
    try {
      W.WriteRootComponent(Root.get());
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "written";
    } catch (const EWriteError& E) {
      for (const std::string& Part : C.Expected) EXPECT_THAT(E.what(), ::testing::HasSubstr(Part));
    }
    // Not even the signature may be out, since the check runs before it is written.
    EXPECT_EQ(M.Size(), 0);
  }
}

TEST_F(ComponentStreamingTest, ASecondFormOfTheSameNameUnderOneOwnerTakesTheNextFreeName) {
  auto Owner = NewForm();
  std::vector<uint8_t> Stored = ObjectTextToBinary("object Form1: TTestForm\nend");
  // Both forms belong to Owner and go with it, so plain pointers are enough here. Reading the
  // second one finds Form1 already taken among Owner's components, and the name becomes Form1_1.
  TTestForm* A = TComponent::Create<TTestForm>(Owner.get());
  TTestForm* B = TComponent::Create<TTestForm>(Owner.get());
  ReadComponentFromBytes(A, Stored);
  ReadComponentFromBytes(B, Stored);
  EXPECT_EQ(A->Name(), "Form1");
  EXPECT_EQ(B->Name(), "Form1_1");
}

}  // namespace
}  // namespace cp
