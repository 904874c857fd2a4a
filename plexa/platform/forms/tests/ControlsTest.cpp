/*
 * Checks controls built in code: which properties would be stored and in what order, and how
 * parents, tab order, progress ranges, label sizes and fonts follow changes. StoredValues walks
 * the published property tables and turns them into text lines, which are compared with the demo
 * form's stored values. Several tests imitate a reader by calling SetLoading, then the setters,
 * then Loaded, because some effects wait until loading ends. Expected sizes follow the fixed
 * metrics, where a character at Font.Height -11 is 6 by 13.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <plexa/platform/core/Text.h>
#include <plexa/platform/forms/Controls.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/forms/Timer.h>
#include <plexa/platform/forms/tests/FormsFixture.h>

namespace cp {
namespace {

// The published values a description stores for Obj, by the writer's rules: readable, writable
// and stored properties in declaration order (ancestors first); ordinals that differ from their
// default (all without one), non-empty strings, non-zero floats, assigned methods; class-type
// values walked with a dotted prefix; named values by their identifiers.
void StoredValues(const TObject& Obj, const std::string& Prefix, std::vector<std::string>& Out) {
  for (const TPropInfo* P : GetPropInfos(Obj.ClassType())) {
    if (!P->IsReadable() || !P->IsWritable() || !P->Stored) continue;
    std::string Name = Prefix + P->Name;
    if (P->IsOrdinal()) {
      int64_t V = GetOrdProp(Obj, *P);
      // An ordinal without a default is written even when it is 0. That is why a new progress bar
      // yields Min=0, while its Position, which equals its default, is left out.
      if (P->Default && *P->Default == V) continue;
      std::string Text;
      if (P->Kind == tkSet) {
        Text = "[";
        for (size_t I = 0; I < P->Names.size(); ++I)
          if (V & (int64_t{1} << I))
            Text += (Text.size() > 1 ? "," : "") + std::string(P->Names[I]);
        Text += "]";
      } else if (P->Kind == tkBoolean) {
        Text = V ? "True" : "False";
      } else if (auto Ident = IntToIdent(P->Idents, static_cast<int32_t>(V))) {
        Text = std::string(*Ident);
      } else {
        // A value without an identifier is given as a decimal number: colour 0x123456 would read
        // 1193046.
        Text = IntToStr(V);
      }
      Out.push_back(Name + "=" + Text);
    } else if (P->Kind == tkString) {
      std::string V = GetStrProp(Obj, *P);
      if (!V.empty()) Out.push_back(Name + "='" + V + "'");
    } else if (P->Kind == tkClass) {
      // A null object is skipped. Otherwise its own properties follow in place with the longer
      // prefix, so a form's font gives Font.Height directly among the form's values.
      if (TObject* V = GetObjectProp(Obj, *P)) StoredValues(*V, Name + ".", Out);
    } else if (P->Kind == tkMethod) {
      // Only whether a handler is assigned can be compared as text, so a fixed marker stands in
      // for the method.
      if (GetMethodProp(Obj, *P)) Out.push_back(Name + "=<method>");
    }
  }
}

std::vector<std::string> StoredValues(const TObject& Obj) {
  std::vector<std::string> Out;
  StoredValues(Obj, "", Out);
  return Out;
}

class ControlsTest : public FormsFixture {};

class TTickSink : public TObject {
 public:
  void Tick(TObject*) { ++Ticks; }
  int Ticks = 0;
};

// The demo form's content built in code stores exactly the stored table's values, in its order.
TEST_F(ControlsTest, DemoContentStoresTheTableValuesInOrder) {
  auto* Form = TComponent::Create<TForm>(Application);
  Form->SetBounds(421, 207, 471, 232);
  Form->SetCaption("Form1");
  auto* Label = TComponent::Create<TLabel>(Form);
  Label->SetParent(Form);
  Label->SetLeft(272);
  Label->SetTop(48);
  // The label's size is never set here. Its one character makes it 6 by 13, and those numbers
  // appear among its stored values.
  Label->SetCaption("0");
  auto* Bar = TComponent::Create<TProgressBar>(Form);
  Bar->SetParent(Form);
  Bar->SetBounds(83, 112, 289, 16);
  auto* Timer = TComponent::Create<TTimer>(Form);
  Timer->SetInterval(20);
  TTickSink Sink;
  Timer->SetOnTimer(TNotifyEvent::Bind<&TTickSink::Tick>(&Sink));

  // The list must match in order as well as content, since the order of declaration is the order
  // of writing.
  EXPECT_EQ(StoredValues(*Form),
            (std::vector<std::string>{
                "Left=421", "Top=207", "Width=471", "Height=232", "Caption='Form1'",
                "Color=clBtnFace", "Font.Charset=DEFAULT_CHARSET", "Font.Color=clWindowText",
                "Font.Height=-11", "Font.Name='MS Sans Serif'", "Font.Style=[]",
                "OldCreateOrder=False", "PixelsPerInch=96", "TextHeight=13"}));
  EXPECT_EQ(StoredValues(*Label), (std::vector<std::string>{"Left=272", "Top=48", "Width=6",
                                                            "Height=13", "Caption='0'"}));
  // TabOrder is 0 although the label was placed first: a label is not windowed and takes no place
  // in the tab order.
  EXPECT_EQ(StoredValues(*Bar),
            (std::vector<std::string>{"Left=83", "Top=112", "Width=289", "Height=16", "Min=0",
                                      "Max=100", "TabOrder=0"}));
  EXPECT_EQ(StoredValues(*Timer), (std::vector<std::string>{"Interval=20", "OnTimer=<method>"}));
  // Enabled differs from its default only now, so it shows up for the first time.
  Timer->SetEnabled(false);
  // Also unbinds Sink, a local that does not outlive this test, whereas the timer belongs to the
  // form.
  Timer->SetOnTimer(nullptr);
  EXPECT_EQ(StoredValues(*Timer), (std::vector<std::string>{"Enabled=False", "Interval=20"}));

  Bar->SetPosition(40);
  Form->Font()->SetStyle({fsBold, fsStrikeOut});
  std::vector<std::string> Values = StoredValues(*Bar);
  // Position falls between Max and TabOrder: Left, Top, Width, Height, Min and Max take indices 0
  // to 5.
  EXPECT_EQ(Values[6], "Position=40");
  Values = StoredValues(*Form);
  // Five values of the form's own and the font's four before Style put it at index 10.
  EXPECT_EQ(Values[10], "Font.Style=[fsBold,fsStrikeOut]");
}

TEST_F(ControlsTest, StoredChildrenAreTheControlsInFormOrderThenOtherOwnedComponents) {
  auto* Form = TComponent::Create<TForm>(Application);
  auto* Timer = TComponent::Create<TTimer>(Form);  // owned first, stored last
  auto* Bar = TComponent::Create<TProgressBar>(Form);
  auto* Label = TComponent::Create<TLabel>(Form);
  auto* Panel = TComponent::Create<TWinControl>(Form);
  auto* OnPanel = TComponent::Create<TLabel>(Form);
  auto* Foreign = TComponent::Create<TLabel>(Application);  // on the form, owned elsewhere
  // Label is placed before Bar though it was created after it, so the result shows that placement
  // and not creation decides the order of controls.
  Label->SetParent(Form);
  Bar->SetParent(Form);
  Panel->SetParent(Form);
  OnPanel->SetParent(Panel);
  Foreign->SetParent(Form);

  std::vector<TComponent*> Children;
  // The second argument is the root of what is stored: a control is reported only if that root
  // owns it, which leaves Foreign out.
  Form->GetChildren([&](TComponent* C) { Children.push_back(C); }, Form);
  // OnPanel is missing because it belongs under Panel, whose own GetChildren reports it next.
  // Timer has no parent and comes after the controls.
  EXPECT_EQ(Children, (std::vector<TComponent*>{Label, Bar, Panel, Timer}));
  Children.clear();
  Panel->GetChildren([&](TComponent* C) { Children.push_back(C); }, Form);
  EXPECT_EQ(Children, (std::vector<TComponent*>{OnPanel}));
  EXPECT_EQ(OnPanel->GetParentComponent(), Panel);
  EXPECT_EQ(Timer->GetParentComponent(), nullptr);

  // The reader places a control on the component it is stored under.
  auto* Read = TComponent::Create<TLabel>(Form);
  Read->SetParentComponent(Panel);
  EXPECT_EQ(Read->Parent(), Panel);
  Read->SetParentComponent(Timer);  // not a windowed control: ignored
  EXPECT_EQ(Read->Parent(), Panel);

  // Freeing the form frees the controls placed on it even when owned elsewhere.
  Form->Free();
  // Foreign was owned by Application, so a count of 0 means that it went together with the form it
  // was placed on.
  EXPECT_EQ(Application->ComponentCount(), 0);
}

TEST_F(ControlsTest, ParentChangesKeepTheListsRightAndRefuseCycles) {
  auto* Form = TComponent::Create<TForm>(Application);
  auto* A = TComponent::Create<TWinControl>(Form);
  auto* B = TComponent::Create<TWinControl>(Form);
  A->SetParent(Form);
  B->SetParent(A);
  // B already sits on A, so this would close a ring of parents. The refusal must come before any
  // change: A is still on Form afterwards.
  EXPECT_THROW(A->SetParent(B), EInvalidOperation);
  EXPECT_THROW(A->SetParent(A), EInvalidOperation);
  EXPECT_EQ(A->Parent(), Form);
  // Moving a control takes it off the old parent's list and puts it at the end of the new one, so
  // B becomes number 1 after A.
  B->SetParent(Form);
  EXPECT_EQ(A->ControlCount(), 0);
  ASSERT_EQ(Form->ControlCount(), 2);
  EXPECT_EQ(Form->Controls(1), B);
  EXPECT_THROW(Form->Controls(2), EListError);
  // A freed control leaves its parent's list, so the parent keeps no pointer to it.
  B->Free();
  EXPECT_EQ(Form->ControlCount(), 1);
  EXPECT_EQ(A->TabOrder(), 0);
}

TEST_F(ControlsTest, TabOrderMovesWithinTheParentAndStoredOrdersWaitForLoaded) {
  auto* Form = TComponent::Create<TForm>(Application);
  TProgressBar* Bars[3];
  for (auto*& B : Bars) {
    B = TComponent::Create<TProgressBar>(Form);
    B->SetParent(Form);
  }
  auto* Label = TComponent::Create<TLabel>(Form);
  Label->SetParent(Form);  // not windowed: no tab order
  EXPECT_EQ(Bars[2]->TabOrder(), 2);
  // The other bars keep their relative order and move up by one: 0, 1, 2 becomes 2, 0, 1.
  Bars[2]->SetTabOrder(0);
  EXPECT_EQ(Bars[2]->TabOrder(), 0);
  EXPECT_EQ(Bars[0]->TabOrder(), 1);
  Bars[2]->SetTabOrder(7);  // out of range: last
  EXPECT_EQ(Bars[2]->TabOrder(), 2);
  auto* Loose = TComponent::Create<TProgressBar>(Form);
  // Without a parent there is no order to have a place in.
  EXPECT_EQ(Loose->TabOrder(), -1);

  // As a reader does it: stored orders 2, 0, 1 applied when the form has been read.
  auto* Read = TComponent::Create<TForm>(Application);
  Read->SetLoading(true);
  TProgressBar* R[3];
  // The first bar asks for place 2 while it is the only one there. Outside loading, such an order
  // would be cut to the last existing place.
  const int32_t Stored[] = {2, 0, 1};
  for (int I = 0; I < 3; ++I) {
    R[I] = TComponent::Create<TProgressBar>(Read);
    R[I]->SetLoading(true);
    R[I]->SetParentComponent(Read);
    R[I]->SetTabOrder(Stored[I]);
  }
  Read->Loaded();
  for (auto* B : R) B->Loaded();
  // The orders 2, 0, 1 put the bars in the sequence R[1], R[2], R[0].
  for (int I = 0; I < 3; ++I) EXPECT_EQ(R[I]->TabOrder(), Stored[I]) << I;
}

struct TRangeCase {
  int32_t Min, Max, Position;
  int32_t WantMin, WantMax, WantPosition;
};

TEST_F(ControlsTest, ProgressBarKeepsPositionWithinItsRange) {
  // Apart from ordinary ranges, the cases cover positions beyond either end, a wholly negative
  // range and an empty one, where 0..0 leaves only position 0.
  const TRangeCase Cases[] = {
      {0, 100, 50, 0, 100, 50}, {0, 100, 150, 0, 100, 100},   {0, 100, -5, 0, 100, 0},
      {10, 20, 5, 10, 20, 10},  {-50, -10, 0, -50, -10, -10}, {200, 300, 250, 200, 300, 250},
      {0, 0, 7, 0, 0, 0},
  };
  for (const TRangeCase& C : Cases) {
    auto* Bar = TComponent::Create<TProgressBar>(Application);
    // As a description sets them: Min, Max, then Position.
    Bar->SetMin(C.Min);
    // For 200..300, SetMin(200) has already lifted Max from 100 to 200, and this raises it to 300.
    // The result does not suffer from Min passing Max for a moment.
    Bar->SetMax(C.Max);
    Bar->SetPosition(C.Position);
    EXPECT_EQ(Bar->Min(), C.WantMin) << C.Min << ".." << C.Max;
    EXPECT_EQ(Bar->Max(), C.WantMax) << C.Min << ".." << C.Max;
    EXPECT_EQ(Bar->Position(), C.WantPosition) << C.Min << ".." << C.Max << " at " << C.Position;
    Bar->Free();
  }

  auto* Bar = TComponent::Create<TProgressBar>(Application);
  Bar->SetPosition(80);
  Bar->SetMax(50);  // the range shrinks under the position
  EXPECT_EQ(Bar->Position(), 50);
  Bar->SetMin(60);  // Min above Max carries Max along
  EXPECT_EQ(Bar->Max(), 60);
  // The position was 50 and is pulled up to the only value the range 60..60 allows.
  EXPECT_EQ(Bar->Position(), 60);
  Bar->SetMax(10);  // Max below Min carries Min along
  EXPECT_EQ(Bar->Min(), 10);
  EXPECT_EQ(Bar->Position(), 10);
  Bar->SetMax(110);
  Bar->SetPosition(35);
  // The fraction is counted from Min and not from 0: (35 - 10) / (110 - 10) = 0.25.
  EXPECT_DOUBLE_EQ(Bar->Fraction(), 0.25);
}

TEST_F(ControlsTest, LabelSizesItselfToItsTextInItsParentsFont) {
  auto* Form = TComponent::Create<TForm>(Application);
  auto* Label = TComponent::Create<TLabel>(Form);
  Label->SetParent(Form);
  Label->SetCaption("0");
  EXPECT_EQ(Label->Width(), 6);
  EXPECT_EQ(Label->Height(), 13);
  Label->SetCaption("100");
  // Three characters of 6 pixels.
  EXPECT_EQ(Label->Width(), 18);

  Form->Font()->SetHeight(-22);  // the label follows its parent's font
  EXPECT_EQ(Label->Font()->Height(), -22);
  // Twice the font height doubles the line: 22 * 13 / 11 = 26. Each character is then 12 wide, so
  // "100" takes 36.
  EXPECT_EQ(Label->Height(), 26);
  EXPECT_EQ(Label->Width(), 36);
  Label->Font()->SetHeight(-11);  // a font of its own stops following
  EXPECT_FALSE(Label->ParentFont());
  Form->Font()->SetHeight(-33);
  // Had the label still followed the form, -33 would have made it 39 high.
  EXPECT_EQ(Label->Height(), 13);

  Label->SetAutoSize(false);
  Label->SetCaption("a longer text");
  // With AutoSize off the new caption leaves the width at that of "100".
  EXPECT_EQ(Label->Width(), 18);
  // Switching AutoSize on measures at once, without waiting for the next caption: 13 characters of
  // 6 pixels.
  Label->SetAutoSize(true);
  EXPECT_EQ(Label->Width(), 13 * 6);
}

TEST_F(ControlsTest, LabelBeingReadKeepsItsStoredSizeUntilLoaded) {
  auto* Form = TComponent::Create<TForm>(Application);
  auto* Label = TComponent::Create<TLabel>(Form);
  Label->SetLoading(true);
  Label->SetParentComponent(Form);
  // A stored size deliberately unlike the text's, so the checks can tell whether the label
  // measured itself too early.
  Label->SetBounds(272, 48, 40, 30);
  Label->SetCaption("0");
  EXPECT_EQ(Label->Width(), 40);
  EXPECT_EQ(Label->Height(), 30);
  Label->Loaded();
  // The place is kept and only the size changes: 272 + 6 = 278 and 48 + 13 = 61.
  EXPECT_EQ(Label->BoundsRect(), (TRect{272, 48, 278, 61}));
}

TEST(GraphicsTest, IdentifierMapsNameTheUsualValues) {
  EXPECT_EQ(IdentToInt(ColorIdents(), "clBtnFace"), clBtnFace);
  // Names are looked up without regard to case.
  EXPECT_EQ(IdentToInt(ColorIdents(), "CLWINDOWTEXT"), clWindowText);
  EXPECT_EQ(IntToIdent(ColorIdents(), clRed), "clRed");
  EXPECT_EQ(IntToIdent(ColorIdents(), 0x123456), std::nullopt);  // stored as a number
  EXPECT_EQ(IntToIdent(CharsetIdents(), DEFAULT_CHARSET), "DEFAULT_CHARSET");
  EXPECT_EQ(IdentToInt(CharsetIdents(), "RUSSIAN_CHARSET"), 204);
  const TPropInfo* Style = GetPropInfo(TFont::StaticClass(), "Style");
  ASSERT_NE(Style, nullptr);
  ASSERT_EQ(Style->Names.size(), 4u);
  EXPECT_EQ(Style->Names[3], "fsStrikeOut");

  EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  EXPECT_EQ(ColorToRGB(clTeal), clTeal);
  // A system colour number outside the known ones gives black and not an error.
  EXPECT_EQ(ColorToRGB(SystemColor(200)), clBlack);
}

TEST(GraphicsTest, FontSizeAndHeightAgreeAndChangesAreAnnounced) {
  TFont F;
  // 11 * 72 / 96 is 8.25, which rounds to 8.
  EXPECT_EQ(F.Size(), 8);  // -11 pixels at 96 pixels per inch
  int Changes = 0;
  F.OnChange = [&] { ++Changes; };
  F.SetSize(12);
  // 12 * 96 / 72 = 16, stored negative because a negative height measures the characters and not
  // the whole line.
  EXPECT_EQ(F.Height(), -16);
  F.SetHeight(-16);  // no change, no announcement
  EXPECT_EQ(Changes, 1);
  TFont G;
  G.SetName("Courier");
  G.SetStyle({fsItalic});
  F.Assign(&G);
  // Height, name and style all differ between the fonts, yet Assign announces them as one change.
  EXPECT_EQ(Changes, 2);
  EXPECT_TRUE(F.SameAs(G));
  // A source that is not a font cannot be converted, so Assign raises instead of copying part of
  // it.
  TPersistent Other;
  EXPECT_THROW(F.Assign(&Other), EConvertError);
}

}  // namespace
}  // namespace cp
