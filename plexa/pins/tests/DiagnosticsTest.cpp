// Link diagnostics: the listing of pending names, the forecast of which of them a pass would
// resolve, and the handler told of names that a read leaves without a match. None of it may
// change what is pending, what is linked, or in which order.
#include <string>
#include <vector>

#include <plexa/pins/Diagnostics.h>
#include <plexa/pins/tests/DemoForm.h>

namespace plexa::test {
namespace {

std::vector<std::string> Described(const std::vector<TPXPendingLink>& Entries) {
  std::vector<std::string> R;
  for (const TPXPendingLink& E : Entries) R.push_back(DescribePendingLink(E));
  return R;
}

class DiagnosticsTest : public DescriptionFixture {
 protected:
  void TearDown() override {
    SetUnresolvedLinksHandler(nullptr);
    DescriptionFixture::TearDown();
  }

  // A misspelt source name on the label, two sink names of the clock that name nothing here,
  // and a pin list of one sink pin with a name for it and one for a position it lacks.
  static std::string Misspelt() {
    return FormHead() + LabelObject("STestClockComponen1.Output") +
           ClockObject("(\n      Nowhere1.Input\n      STestProgressComponent1.Input)") +
           BankObject(1, "(\n      STestClockComponent1.Output\n      nil\n      Ghost.Output)") +
           "end\n";
  }

  // Everything observable about links: what is pending, and whom the clock serves.
  static std::string State(TPinDemoForm* F) {
    return PendingState() + "; clock: " + LinkOwners(*F->STestClockComponent1->Output()) +
           "; all resolved: " + (AllResolved ? "yes" : "no");
  }
};

TEST_F(DiagnosticsTest, ListsEveryPendingNameWithItsPinRootAndKindAndChangesNothing) {
  TPinDemoForm* F = Read(Misspelt());
  auto* Bank = dynamic_cast<TPinBankComponent*>(F->FindComponent("Bank1"));
  ASSERT_NE(Bank, nullptr);
  const std::string Before = State(F);

  const std::vector<TPXPendingLink> L = PendingLinks();
  EXPECT_EQ(State(F), Before);
  ASSERT_EQ(L.size(), 5u);
  struct {
    TPXPendingKind Kind;
    TPXPin* Pin;
    int32_t Position;
    const char* Path;
    const char* Name;
  } Expected[] = {
      {TPXPendingKind::Source, F->STestLabelComponent1->Input(), -1, LabelInput,
       "STestClockComponen1.Output"},
      {TPXPendingKind::Sink, F->STestClockComponent1->Output(), -1, ClockOutput, "Nowhere1.Input"},
      {TPXPendingKind::Sink, F->STestClockComponent1->Output(), -1, ClockOutput, BarInput},
      {TPXPendingKind::PinListSource, Bank->SinkAt(0), 0, "Bank1.Pins._Pin0", ClockOutput},
      {TPXPendingKind::PinListSource, nullptr, 2, "Bank1.Pins._Pin2", "Ghost.Output"},
  };
  for (size_t I = 0; I < L.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(L[I].Kind, Expected[I].Kind);
    EXPECT_EQ(L[I].Pin, Expected[I].Pin);
    EXPECT_EQ(L[I].Position, Expected[I].Position);
    EXPECT_EQ(L[I].PinList, I >= 3 ? Bank->Pins() : nullptr);
    EXPECT_EQ(L[I].PinPath, Expected[I].Path);
    EXPECT_EQ(L[I].AwaitedName, Expected[I].Name);
    EXPECT_EQ(L[I].Root, F);
  }
  EXPECT_EQ(Described(L),
            (std::vector<std::string>{
                "Form1: STestLabelComponent1.Input waits for source "
                "STestClockComponen1.Output",
                "Form1: STestClockComponent1.Output waits for sink Nowhere1.Input",
                "Form1: STestClockComponent1.Output waits for sink "
                "STestProgressComponent1.Input",
                "Form1: Bank1.Pins._Pin0 waits for source STestClockComponent1.Output",
                "Form1: Bank1.Pins._Pin2 waits for source Ghost.Output (no sink pin "
                "at position 2 yet)",
            }));

  // Only the pin list's first name can be resolved: the others match nothing loaded.
  const std::vector<TPXPendingLink> U = UnresolvedLinks();
  EXPECT_EQ(State(F), Before);
  ASSERT_EQ(U.size(), 4u);
  EXPECT_EQ(U[3].Position, 2);
}

TEST_F(DiagnosticsTest, TheForecastAgreesWithWhatTheNextPassDoes) {
  // Each form leaves names of both sorts; the bar of the second is read after the clock, so
  // the clock's name for it waits for a pass that has not run yet.
  const std::string Texts[] = {
      Misspelt(),
      FormHead() + ClockObject(BothSinks) + LabelObject("") + BarObject("") + "end\n",
      FormHead() + LabelObject("Form2.STestClockComponent1.Output") + ClockObject("") + "end\n",
  };
  for (const std::string& Text : Texts) {
    SCOPED_TRACE(Text);
    TPinDemoForm* F = Read(Text);
    const std::vector<TPXPendingLink> Before = PendingLinks();
    ASSERT_FALSE(Before.empty());
    std::vector<std::string> Kept;
    for (const TPXPendingLink& E : Before)
      if (!CanResolveNow(E)) Kept.push_back(DescribePendingLink(E));
    ResolvePendingLinks(F);
    EXPECT_EQ(Described(PendingLinks()), Kept);
    EXPECT_EQ(Described(UnresolvedLinks()), Kept);
    Drop(F);
  }
}

TEST_F(DiagnosticsTest, TheHandlerHearsOfNamesAReadLeavesUnmatchedAndChangesNothing) {
  struct TCall {
    cp::TComponent* Root;
    std::vector<std::string> Entries;
  };
  std::vector<TCall> Calls;
  auto Listen = [&] {
    SetUnresolvedLinksHandler([&Calls](cp::TComponent* Root, const std::vector<TPXPendingLink>& U) {
      Calls.push_back({Root, Described(U)});
    });
  };

  // The same reads without and with the handler leave the same state.
  const std::string Texts[] = {
      Misspelt(), DemoText,
      FormHead() + ClockObject(BothSinks) + LabelObject("") + BarObject("") + "end\n"};
  for (const std::string& Text : Texts) {
    SCOPED_TRACE(Text);
    SetUnresolvedLinksHandler(nullptr);
    TPinDemoForm* A = Read(Text);
    const std::string Plain = State(A);
    ResolvePendingLinks(A);
    const std::string PlainAfter = State(A);
    Drop(A);
    Listen();
    TPinDemoForm* B = Read(Text);
    EXPECT_EQ(State(B), Plain);
    ResolvePendingLinks(B);
    EXPECT_EQ(State(B), PlainAfter);
    Drop(B);
  }
  // Only the misspelt form was reported, with its root and the four names nothing matches;
  // the clock's names in the third form were only waiting for the next pass.
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Entries.size(), 4u);
  EXPECT_EQ(Calls[0].Entries[0],
            "Form1: STestLabelComponent1.Input waits for source STestClockComponen1.Output");

  // A form read as text goes through the same reader; names of another root are left out.
  Calls.clear();
  TPinDemoForm* Keep = Read(FormHead("Form2") + LabelObject("Missing1.Output") + "end\n");
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Root, Keep);
  auto* F = cp::TCustomForm::CreateNew<TPinDemoForm>(cp::Application);
  Forms.push_back(F);
  cp::ReadComponentFromText(F, FormHead("Form3") + LabelObject("Absent1.Output") + "end\n");
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[1].Root, F);
  EXPECT_EQ(Calls[1].Entries,
            std::vector<std::string>{
                "Form3: STestLabelComponent1.Input waits for source Absent1.Output"});

  // Cleared, it is told nothing more.
  SetUnresolvedLinksHandler(nullptr);
  Read(FormHead("Form4") + LabelObject("Absent1.Output") + "end\n");
  EXPECT_EQ(Calls.size(), 2u);
}

// A stored name may hold any byte (component names cannot); a description shows control
// characters as '?', so that printing it cannot move the cursor, clear the screen or retitle
// the window.
// A name that finds a pin its link cannot be made with says why, in CheckLink's words; one that
// finds no pin keeps the plain line. Describing changes nothing.
TEST_F(DiagnosticsTest, ANameOfAPinThatDoesNotFitSaysWhyItWaits) {
  TPinDemoForm* F = Read(FormHead() + LabelObject("") + ClockObject("") + "end\n");
  THost::Make(F, "Host1", true, true);
  RegisterStreamName(IIntegerStream::IID, "Integer");
  RegisterStreamName(IFloatStream::IID, "Float");
  RegisterStreamName(IValueStream::IID, "Values");
  auto* Other = cp::TCustomForm::CreateNew<TPinDemoForm>(cp::Application);
  Forms.push_back(Other);
  Other->SetName("Form2");
  const std::string Clock = ClockOutput, Label = LabelInput;
  const std::string Waits = "Form1: Wait1.Input waits for source ";
  enum TWaiter { LabelSink, Sink, Source, SinkInForm2 };
  const struct {
    TWaiter Waiter;
    const char* Name;
    std::string Shown;
  } Cases[] = {
      {Sink, ClockOutput,
       Waits + Clock + ", which it cannot link to: " + Clock +
           " and Wait1.Input have no stream type in common: " + Clock +
           " serves Integer, Wait1.Input takes Values"},
      {Source, LabelInput,
       "Form1: Wait1.Output waits for sink " + Label + ", which it cannot link to: Wait1.Output and " +
           Label + " have no stream type in common: Wait1.Output serves Values, " + Label +
           " takes Integer, Float"},
      {LabelSink, "Host1.Input",
       "Form1: " + Label + " waits for source Host1.Input, which it cannot link to: " + Label +
           " and Host1.Input are both sink pins: a link joins a source pin to a sink pin"},
      {SinkInForm2, "Form1.STestClockComponent1.Output",
       "Form2: Wait1.Input waits for source Form1." + Clock + ", which it cannot link to: Form1." +
           Clock + " and Form2.Wait1.Input have no stream type in common: Form1." + Clock +
           " serves Integer, Form2.Wait1.Input takes Values"},
      // Names that match no pin: no such component, no such pin, no such root.
      {Sink, "Clock9.Output", Waits + "Clock9.Output"},
      {Sink, "STestClockComponent1.Outpt", Waits + "STestClockComponent1.Outpt"},
      {Sink, "Form3.STestClockComponent1.Output", Waits + "Form3.STestClockComponent1.Output"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Shown);
    THost* W = THost::Make(C.Waiter == SinkInForm2 ? Other : F, "Wait1", true, true);
    TSTestLabelComponent* L = F->STestLabelComponent1;
    if (C.Waiter == Source)
      EXPECT_FALSE(W->Output->ConnectByName(nullptr, C.Name, true, true));
    else
      EXPECT_FALSE((C.Waiter == LabelSink ? static_cast<TPXSinkPin*>(L->Input()) : W->Input)
                       ->ConnectByName(nullptr, C.Name, true, true));
    const std::string Before = PendingState();
    const std::vector<TPXPendingLink> U = UnresolvedLinks();
    ASSERT_EQ(U.size(), 1u);
    EXPECT_EQ(DescribePendingLink(U[0]), C.Shown);
    EXPECT_EQ(PendingState(), Before);
    L->Input()->ConnectByName(nullptr, "", true, true);
    cp::Free(W);
    ResolvePendingLinks(F);
  }
}

TEST_F(DiagnosticsTest, ADescriptionShowsControlCharactersAsQuestionMarks) {
  TPinDemoForm* F = Read(FormHead() + LabelObject("") + "end\n");
  TTestComboSinkPin* In = F->STestLabelComponent1->Input();
  const struct {
    std::string Name;
    const char* Shown;
  } Cases[] = {
      {"\x1b[2J\x1b[H.Output", "Form1: STestLabelComponent1.Input waits for source ?[2J?[H.Output"},
      {"Clock\x1b]0;owned\x07.Output", "Form1: STestLabelComponent1.Input waits for source Clock?]0;owned?.Output"},
      {"A\r\nB\t\x7f.Output", "Form1: STestLabelComponent1.Input waits for source A??B??.Output"},
      {"K\xc3\xa4lte.Output", "Form1: STestLabelComponent1.Input waits for source K\xc3\xa4lte.Output"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Shown);
    EXPECT_FALSE(In->ConnectByName(nullptr, C.Name, true, true));
    const std::vector<TPXPendingLink> L = PendingLinks();
    ASSERT_EQ(L.size(), 1u);
    EXPECT_EQ(L[0].AwaitedName, C.Name);  // the entry keeps the name as stored
    EXPECT_EQ(DescribePendingLink(L[0]), C.Shown);
  }
  In->ConnectByName(nullptr, "", true, true);
  ResolvePendingLinks(F);
}

TEST_F(DiagnosticsTest, AHandlerThatRaisesReachesTheReadersCallerWithTheFormRead) {
  SetUnresolvedLinksHandler([](cp::TComponent*, const std::vector<TPXPendingLink>& U) {
    throw cp::EInvalidOperation(DescribePendingLink(U.front()));
  });
  auto* F = cp::TCustomForm::CreateNew<TPinDemoForm>(cp::Application);
  Forms.push_back(F);
  try {
    cp::ReadComponentFromBytes(F, Bytes(FormHead() + LabelObject("Absent1.Output") + "end\n"));
    ADD_FAILURE() << "no error";
  } catch (const cp::EInvalidOperation& E) {
    EXPECT_STREQ(E.what(), "Form1: STestLabelComponent1.Input waits for source Absent1.Output");
  }
  ASSERT_NE(F->STestLabelComponent1, nullptr);
  EXPECT_FALSE(F->STestLabelComponent1->IsLoading());
  EXPECT_EQ(F->STestLabelComponent1->Input()->PendingSourceName, "Absent1.Output");
}

}  // namespace
}  // namespace plexa::test
