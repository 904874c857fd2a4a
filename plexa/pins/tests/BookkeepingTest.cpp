// The bookkeeping of due retries seen from inside (a test-only build, Seams.h): pending names
// wait under the component names that could find them, and leave that index whichever way they
// stop waiting.
#include <plexa/pins/tests/Seams.h>
#include <plexa/pins/tests/TestPins.h>
#include <plexa/platform/forms/Design.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace plexa::test {
namespace {

using cp::TComponent;
using BookkeepingTest = FormPinTest;

// A member that stops waiting for a name, whichever way, takes its waiters out of the index of
// awaited component names, and a name nobody waits for leaves it: reading and freeing forms
// must not make it grow.
TEST_F(BookkeepingTest, WaitersLeaveTheIndexWhenTheirNameStopsBeingAwaited) {
  using detail::AwaitedNameCount;
  using detail::WaitersUnder;
  const struct {
    const char* What;
    std::function<void()> Run;
  } Cases[] = {
      {"a sink whose source appears",
       [this] {
         TValueSink* K = PendingSink("HK", "HS.Output");
         EXPECT_EQ(WaitersUnder("HS"), 1u);
         THost::Make(Form, "HS", true, false);
         EXPECT_TRUE(K->IsConnected());
       }},
      {"a sink that waits for another name, then is freed",
       [this] {
         TValueSink* K = PendingSink("HK", "HA.Output");
         EXPECT_FALSE(K->ConnectByName(nullptr, "HB.Output", true, true));
         EXPECT_EQ(WaitersUnder("HA"), 0u);
         EXPECT_EQ(WaitersUnder("HB"), 1u);
         cp::Free(K->OwnerComponent);
       }},
      {"a sink whose new name is not kept pending",
       [this] {
         TValueSink* K = PendingSink("HK", "HA.Output");
         EXPECT_FALSE(K->ConnectByName(nullptr, "HB.Output", false, true));
         EXPECT_EQ(WaitersUnder("HB"), 0u);
         ResolvePendingLinks(Form);
         EXPECT_TRUE(PendingSinks->Empty());
       }},
      {"a sink reaching into another root, whose root goes",
       [this] {
         auto* Other = TComponent::Create<cp::TForm>(cp::Application);
         Other->SetName("Other");
         THost* H = THost::Make(Other, "HK", false, true);
         EXPECT_FALSE(H->Input->ConnectByName(nullptr, "Form1.HS.Output", true, true));
         EXPECT_EQ(WaitersUnder("Form1"), 1u);
         EXPECT_EQ(WaitersUnder("HS"), 1u);
         cp::Free(Other);
       }},
      {"a source whose sinks appear one by one",
       [this] {
         THost* HP = THost::Make(Form, "HP", true, false);
         HP->Output->AddPendingSinkName("HL.Input");
         HP->Output->AddPendingSinkName("HM.Input");
         HP->Output->AddPendingSinkName("hm.Input");  // held once
         EXPECT_EQ(WaitersUnder("HM"), 1u);
         THost::Make(Form, "HL", false, true);
         EXPECT_EQ(HP->Output->SinkCount(), 1);
         EXPECT_EQ(WaitersUnder("HL"), 0u);
         EXPECT_EQ(WaitersUnder("HM"), 1u);
         THost::Make(Form, "HM", false, true);
         EXPECT_EQ(HP->Output->SinkCount(), 2);
       }},
      {"a source disconnected",
       [this] {
         THost* HP = THost::Make(Form, "HP", true, false);
         HP->Output->AddPendingSinkName("HL.Input");
         HP->Output->Disconnect();
       }},
      {"a source freed",
       [this] {
         THost* HP = THost::Make(Form, "HP", true, false);
         HP->Output->AddPendingSinkName("HL.Input");
         HP->Output->AddPendingSinkName("HM.Input");
         HP->Free();
       }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    C.Run();
    EXPECT_EQ(AwaitedNameCount(), 0u);
    while (Form->ComponentCount() > 0) cp::Free(Form->Components(0));
    EXPECT_EQ(AwaitedNameCount(), 0u);
  }
}

// Many members wait under one component name and leave it in every order: the first, the last
// and ones between; in the longer rows so many leave from the front that a member joining then
// makes the list drop its dead front, and those after it leave from their new places. When the
// name appears, exactly those still waiting are retried and link.
TEST_F(BookkeepingTest, WaitersUnderOneNameLeaveInAnyOrder) {
  const struct {
    int N;
    std::vector<int> Leaving;
    size_t JoinAfter;  // one more member comes to wait after so many have left (none: SIZE_MAX)
  } Rows[] = {{8, {0, 1, 2, 3}, SIZE_MAX},
              {8, {7, 6, 5, 4}, SIZE_MAX},
              {8, {3, 4, 2, 5}, SIZE_MAX},
              {8, {1, 6, 3, 0}, SIZE_MAX},
              {8, {0, 1, 2, 3, 4}, 3},
              {12, {0, 1, 2, 3, 4, 5, 6, 10, 8}, 7},
              {12, {11, 0, 1, 2, 3, 4, 5, 6, 9, 7}, 8}};
  for (const auto& [N, Leaving, JoinAfter] : Rows) {
    SCOPED_TRACE(::testing::PrintToString(Leaving));
    std::vector<TValueSink*> Sinks;
    for (int I = 0; I < N; ++I) Sinks.push_back(PendingSink("HK" + std::to_string(I), "HS.Output"));
    std::vector<bool> Left(N, false), Freed(N, false);
    size_t Waiting = 0;  // for HT
    size_t Joined = 0;
    for (size_t Step = 0; Step < Leaving.size(); ++Step) {
      if (Step == JoinAfter) {
        Sinks.push_back(PendingSink("HJ", "HS.Output"));
        Joined = 1;
      }
      const int I = Leaving[Step];
      // Alternately freed and sent to wait for another name.
      Freed[I] = Step % 2 == 0;
      if (Freed[I]) {
        cp::Free(Sinks[I]->OwnerComponent);
      } else {
        EXPECT_FALSE(Sinks[I]->ConnectByName(nullptr, "HT.Output", true, true));
        ++Waiting;
      }
      Left[I] = true;
      EXPECT_EQ(detail::WaitersUnder("HS"), static_cast<size_t>(N) - Step - 1 + Joined);
    }
    THost* HS = THost::Make(Form, "HS", true, false);
    for (int I = 0; I < N; ++I)
      if (!Freed[I]) {
        EXPECT_EQ(Sinks[I]->IsConnected(), !Left[I]) << I;
      }
    if (Joined) {
      EXPECT_TRUE(Sinks.back()->IsConnected());
    }
    EXPECT_EQ(HS->Output->SinkCount(), N - static_cast<int>(Leaving.size()) + static_cast<int>(Joined));
    EXPECT_EQ(detail::WaitersUnder("HS"), 0u);
    EXPECT_EQ(detail::WaitersUnder("HT"), Waiting);
    while (Form->ComponentCount() > 0) cp::Free(Form->Components(0));
    EXPECT_EQ(detail::AwaitedNameCount(), 0u);
  }
}

// The index knows members by what they are, not by where they were: a member freed while it
// waited is not taken for a new one made at the same address.
TEST_F(BookkeepingTest, AFreedWaiterIsNotTakenForANewMemberAtItsAddress) {
  TValueSink* Old = PendingSink("H1", "HX.Output");
  cp::Free(Old->OwnerComponent);
  TValueSink* New = PendingSink("H2", "HY.Output");
  EXPECT_EQ(detail::WaitersUnder("HX"), 0u);  // whether or not New took Old's place
  EXPECT_EQ(detail::WaitersUnder("HY"), 1u);
  THost* HX = THost::Make(Form, "HX", true, false);
  EXPECT_FALSE(New->IsConnected());
  EXPECT_TRUE(HX->Output->Calls.empty());
  THost::Make(Form, "HY", true, false);
  EXPECT_TRUE(New->IsConnected());
  EXPECT_EQ(detail::AwaitedNameCount(), 0u);
}

// Passes retry everything only while a component is in design state: once the last has left it
// or been freed, and the pending names have been retried, sends run no pass again.
TEST_F(BookkeepingTest, DesignStateKeepsNoPassBusyOnceNothingIsDue) {
  const struct {
    const char* What;
    std::function<void(cp::TForm& Form)> Run;
  } Cases[] = {
      {"a design root made and freed",
       [](cp::TForm&) { cp::Free(cp::CreateDesignRoot(cp::Application, "TForm9", false)); }},
      {"a form designed, then no longer",
       [](cp::TForm& Form) {
         Form.SetDesigning(true);
         Form.SetDesigning(false);
       }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TValueSink* K = PendingSink("HK", "HS.Output");
    THost* HO = THost::Make(Form, "HO", true, false);
    THost* HL = THost::Make(Form, "HL", false, true);
    ASSERT_TRUE(HL->Input->Connect(HO->Output));
    C.Run(*Form);
    HO->Output->SendData(0, 0);  // the pass that retries what the change made due
    const size_t Before = detail::PassCount();
    for (int I = 1; I <= 3; ++I) HO->Output->SendData(I, 0);
    EXPECT_EQ(detail::PassCount(), Before);
    EXPECT_FALSE(K->IsConnected());
    // What comes later is still found.
    THost::Make(Form, "HS", true, false);
    EXPECT_TRUE(K->IsConnected());
    Form->SetDesigning(false);
    while (Form->ComponentCount() > 0) cp::Free(Form->Components(0));
  }
}

using ResolutionCostTest = PinTest;

// The state a program is in after something was pending once, with no form or data module on
// the screen: AllResolved is clear, and stays so until a pass visits a root.
void ClearAllResolved() {
  TValueSink Once(nullptr);
  Once.AddToPendingSinks();
}

// Nothing pending: a send runs no pass, whether the pins' root is a component of no owner, which
// no pass visits (so AllResolved stays clear, as a pass that visits no root leaves it), or a data
// module on the screen.
TEST_F(ResolutionCostTest, ASendRunsNoPassWhenNothingIsPendingWhateverTheRoot) {
  for (const bool DataModule : {false, true}) {
    SCOPED_TRACE(DataModule ? "a data module" : "a component of no owner");
    ASSERT_EQ(cp::Screen->CustomFormCount() + cp::Screen->DataModuleCount(), 0);
    ClearAllResolved();
    ASSERT_FALSE(AllResolved);
    TComponent* Root = DataModule ? TComponent::Create<cp::TDataModule>(nullptr)
                                  : TComponent::Create<TComponent>(nullptr);
    auto* S = new TLogSource(Root);
    std::vector<std::unique_ptr<TValueSink>> Sinks;
    for (int I = 0; I < 16; ++I) {
      Sinks.push_back(std::make_unique<TValueSink>(Root));
      ASSERT_TRUE(Sinks.back()->Connect(S));
    }
    const size_t Before = detail::PassCount();
    for (int I = 0; I < 3; ++I) S->SendData(I, 0);
    EXPECT_EQ(S->Calls.size(), 16u * 4);  // the announcements and three sends
    EXPECT_EQ(detail::PassCount(), Before);
    EXPECT_EQ(AllResolved, DataModule);
    Sinks.clear();
    delete S;
    cp::Free(Root);
  }
}

// What those skipped passes would have found is still found: with no root on the screen, the
// pass that visits one sets AllResolved: the pass for nil (pin lists), one for a designing
// component (its own root), and one after a form or a data module came onto the screen.
TEST_F(ResolutionCostTest, APassThatVisitsARootStillSetsAllResolved) {
  const struct {
    const char* What;
    std::function<void(TComponent& Root, TLogSource& S)> Run;
  } Cases[] = {
      {"a pass for nil", [](TComponent&, TLogSource&) { ResolvePendingLinks(nullptr); }},
      {"a designing component's",
       [](TComponent& Root, TLogSource& S) {
         Root.SetState(cp::csDesigning, true);  // no notice: only the pass's own test sees it
         S.SinkCount();
         Root.SetState(cp::csDesigning, false);
       }},
      {"a form shown",
       [](TComponent&, TLogSource& S) {
         auto* Form = TComponent::Create<cp::TForm>(cp::Application);
         S.SinkCount();
         cp::Free(Form);
       }},
      {"a data module shown",
       [](TComponent&, TLogSource& S) {
         auto* Module = TComponent::Create<cp::TDataModule>(nullptr);
         S.SinkCount();
         cp::Free(Module);
       }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    ClearAllResolved();
    TComponent Root(nullptr);
    TLogSource S(&Root);
    TValueSink K(&Root);
    ASSERT_TRUE(K.Connect(&S));
    S.SendData(1, 0);
    ASSERT_FALSE(AllResolved);
    C.Run(Root, S);
    EXPECT_TRUE(AllResolved);
  }
}

}  // namespace
}  // namespace plexa::test
