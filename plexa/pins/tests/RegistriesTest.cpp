// Roots, the pending registries and the resolution pass, including passes whose handlers
// destroy pins, passes ended by errors, and the passes that a dying pin runs itself.
#include <plexa/pins/tests/TestPins.h>

namespace plexa::test {
namespace {

using cp::TComponent;

class RegistriesTest : public PinTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(cp::Screen->CustomFormCount(), 0);
    Form = TComponent::Create<cp::TForm>(cp::Application);
    Form->SetName("Form1");
  }
  void TearDown() override {
    cp::Free(Form);
    PinTest::TearDown();
  }
  // A host in Form whose sink waits for the source named Name.
  TValueSink* PendingSink(const std::string& Host, const std::string& Name) {
    THost* H = THost::Make(Form, Host, false, true);
    EXPECT_FALSE(H->Input->ConnectByName(nullptr, Name, true, true));
    return H->Input;
  }

  cp::TForm* Form = nullptr;
};

TEST_F(RegistriesTest, RootRules) {
  auto* Plain = new TComponent(Form);
  auto* Nested = new TComponent(Plain);
  auto* Module = TComponent::Create<cp::TDataModule>(Form);
  auto* InModule = new TComponent(Module);
  auto* InnerForm = TComponent::Create<cp::TForm>(Nested);
  auto* AppOwned = new TComponent(cp::Application);
  TComponent Unowned(nullptr);
  auto* UnderUnowned = new TComponent(&Unowned);

  const std::pair<TComponent*, TComponent*> Cases[] = {
      {Form, Form},         {Plain, Form},        {Nested, Form},
      {Module, Module},     {InModule, Module},   {InnerForm, InnerForm},
      {AppOwned, AppOwned}, {&Unowned, &Unowned}, {UnderUnowned, &Unowned},
      {nullptr, nullptr},
  };
  for (auto [C, Root] : Cases) EXPECT_EQ(RootOwner(C), Root) << (C ? C->ClassName() : "nil");
  AppOwned->Free();
}

TEST_F(RegistriesTest, APassThatVisitsARootWithNothingPendingSetsAllResolved) {
  TComponent Outside(nullptr);
  AllResolved = false;
  cp::Screen->RemoveForm(Form);  // no root on the screen: nothing is visited
  ResolvePendingLinks(&Outside);
  EXPECT_FALSE(AllResolved);
  ResolvePendingLinks(nullptr);  // pin lists are walked without a root
  EXPECT_TRUE(AllResolved);

  AllResolved = false;
  cp::Screen->AddForm(Form);
  ResolvePendingLinks(&Outside);  // at run time every loaded form is visited
  EXPECT_TRUE(AllResolved);

  TValueSink* K = PendingSink("HK", "HS.Output");
  EXPECT_FALSE(AllResolved);  // a new member clears it
  EXPECT_EQ(PendingSinks->Count(), 1);
  EXPECT_EQ(K->PendingSourceName, "HS.Output");
  K->AddToPendingSinks();  // once only
  EXPECT_EQ(PendingSinks->Count(), 1);
  cp::Free(K->OwnerComponent);
}

TEST_F(RegistriesTest, PendingNamesLinkOnTheNextAccessOnceTheirOtherEndExists) {
  TValueSink* K = PendingSink("HK", "HS.Output");
  THost* HS = THost::Make(Form, "HS", true, false);
  EXPECT_TRUE(HS->Output->Calls.empty());  // creating pins runs no pass

  EXPECT_TRUE(K->IsConnected());
  EXPECT_EQ(K->SourcePin, HS->Output);
  EXPECT_EQ(K->PendingSourceName, "");
  EXPECT_EQ(HS->Output->Calls.size(), 1u);
  EXPECT_TRUE(PendingSinks->Empty());
  EXPECT_TRUE(AllResolved);

  // The same for a source waiting for its sink.
  THost* HP = THost::Make(Form, "HP", true, false);
  EXPECT_FALSE(HP->Output->ConnectByName(nullptr, "HL.Input", true, true));
  EXPECT_EQ(PendingSources->Count(), 1);
  THost* HL = THost::Make(Form, "HL", false, true);
  EXPECT_EQ(HP->Output->SinkCount(), 1);
  EXPECT_EQ(HL->Input->SourcePin, HP->Output);
  EXPECT_EQ(HP->Output->PendingSinkNames, nullptr);
  EXPECT_TRUE(PendingSources->Empty());
}

TEST_F(RegistriesTest, ALinkStoredOnBothSidesIsMadeOnce) {
  TValueSink* K = PendingSink("HK", "HS.Output");
  THost* HS = THost::Make(Form, "HS", true, false);
  EXPECT_TRUE(HS->Output->ConnectByName(nullptr, "HK.Input", true, true));
  EXPECT_EQ(HS->Output->SinkCount(), 1);
  EXPECT_EQ(HS->Output->Calls.size(), 1u);
  EXPECT_EQ(K->SourcePin, HS->Output);
  EXPECT_TRUE(AllResolved);
}

TEST_F(RegistriesTest, ResolvingWithoutAComponentRetriesPinListsOnly) {
  TValueSink* K = PendingSink("HK", "HS.Output");
  THost* HS = THost::Make(Form, "HS", true, false);
  THost* HL = THost::Make(Form, "HL", false, false);
  TPXPinList List(true);
  List.AddPin(new TValueSink(HL, 'L'), "Left");
  List.PendingSourceNames = std::make_unique<cp::TStringList>();
  List.PendingSourceNames->Add("HS.Output");
  List.PendingSinkNameLists = std::make_unique<cp::TList<std::unique_ptr<cp::TStringList>>>();
  List.PendingSinkNameLists->Add(std::make_unique<cp::TStringList>());
  AddToRegistry(PendingPinLists, &List);

  ResolvePendingLinks(nullptr);
  EXPECT_EQ(static_cast<TPXSinkPin*>(List.PinAt(0))->SourcePin, HS->Output);
  EXPECT_EQ(List.PendingSourceNames, nullptr);
  EXPECT_TRUE(PendingPinLists->Empty());
  EXPECT_EQ(K->SourcePin, nullptr);  // sinks wait for a pass with a root
  EXPECT_EQ(PendingSinks->Count(), 1);
  EXPECT_FALSE(AllResolved);

  ResolvePendingLinks(K->OwnerComponent);
  EXPECT_EQ(K->SourcePin, HS->Output);
  EXPECT_TRUE(AllResolved);
}

TEST_F(RegistriesTest, ACallFromInsideAPassReturnsAtOnce) {
  TValueSink* K1 = PendingSink("H1", "HS.Output");
  TValueSink* K2 = PendingSink("H2", "HS.Output");
  THost* HS = THost::Make(Form, "HS", true, false);
  int Inner = 0;
  HS->Output->OnCall = [&](IPXPin* Pin, TPXDispatchFlags) {
    if (Pin != static_cast<IPXPin*>(K1)) return;
    ++Inner;
    EXPECT_TRUE(Resolving);
    ResolvePendingLinks(Form);
    ResolvePendingLinks(nullptr);
    EXPECT_EQ(K2->SourcePin, nullptr);
    EXPECT_EQ(PendingSinks->Count(), 2);
  };
  EXPECT_TRUE(K1->IsConnected());
  EXPECT_EQ(Inner, 1);
  EXPECT_EQ(K2->SourcePin, HS->Output);
  EXPECT_FALSE(Resolving);
}

TEST_F(RegistriesTest, APassThatAPushBackRunsMayDestroyTheSendingSource) {
  // A's handler makes a waiting sink name findable and pushes back; raising A's penalty first
  // runs the pass, which links HL and announces it to the source's handler, which frees the
  // source. The pass ends there: B is not served, and nothing of the source is touched again.
  THost* HP = THost::Make(Form, "HP", true, false);
  TLogSource* Source = HP->Output;
  TValueSink A(Form, 'A'), B(Form, 'B');
  ASSERT_TRUE(A.Connect(Source));
  ASSERT_TRUE(B.Connect(Source));
  Source->AddPendingSinkName("HL.Input");
  ResolvePendingLinks(Form);
  ASSERT_EQ(PendingSources->Count(), 1);
  Source->Answers[&A] = TPXHandlerResult{hrPushBack};
  std::string Seen;
  Source->OnCall = [&](IPXPin* Pin, TPXDispatchFlags Flags) {
    Seen += Flags.Contains(dfLinked) ? "linked " : "sent ";
    if (Flags.Contains(dfLinked))
      HP->Free();
    else if (Pin == static_cast<IPXPin*>(&A))
      THost::Make(Form, "HL", false, true);
  };
  EXPECT_TRUE(Source->SendData(1, 0).Empty());
  EXPECT_EQ(Seen, "sent linked ");
  EXPECT_EQ(A.SourcePin, nullptr);
  EXPECT_EQ(B.SourcePin, nullptr);
}

TEST_F(RegistriesTest, DestroyingARegisteredMemberTakesItOut) {
  TValueSink* K1 = PendingSink("H1", "Nowhere.Output");
  TValueSink* K2 = PendingSink("H2", "Nowhere.Output");
  THost* HP = THost::Make(Form, "HP", true, false);
  HP->Output->AddPendingSinkName("Nowhere.Input");
  auto* List = new TPXPinList;
  AddToRegistry(PendingPinLists, List);
  THost* Idle = THost::Make(Form, "Idle", true, true);

  Idle->Free();  // in no registry: nothing changes
  EXPECT_EQ(PendingSinks->Count(), 2);
  cp::Free(K1->OwnerComponent);
  EXPECT_EQ(PendingSinks->Count(), 1);
  EXPECT_EQ((*PendingSinks)[0], K2);
  cp::Free(K2->OwnerComponent);
  HP->Free();
  delete List;
  EXPECT_TRUE(PendingSinks->Empty());
  EXPECT_TRUE(PendingSources->Empty());
  EXPECT_TRUE(PendingPinLists->Empty());
  ResolvePendingLinks(Form);
  EXPECT_TRUE(AllResolved);
}

TEST_F(RegistriesTest, AnErrorEndingAPassDoesNotSwitchResolutionOff) {
  THost* HP = THost::Make(Form, "HP", true, false);
  EXPECT_FALSE(HP->Output->ConnectByName(nullptr, "HZ.Input", true, true));
  THost* HZ = THost::Make(Form, "HZ", false, true);
  bool Fail = true;
  HP->Output->OnCall = [&](IPXPin*, TPXDispatchFlags) {
    if (Fail) throw cp::EInvalidOperation("refused");
  };
  EXPECT_THROW(HZ->Input->IsConnected(), cp::EInvalidOperation);
  EXPECT_FALSE(Resolving);

  // The link was recorded before its announcement failed; the next pass finds it made.
  Fail = false;
  EXPECT_TRUE(HZ->Input->IsConnected());
  EXPECT_EQ(HP->Output->SinkCount(), 1);
  EXPECT_TRUE(PendingSources->Empty());
  EXPECT_TRUE(AllResolved);
}

TEST_F(RegistriesTest, TheWalkSurvivesMembersThatHandlersDestroy) {
  // H1 never resolves; the link of H2 destroys H1, an earlier member, while H2's retry runs.
  TValueSink* K1 = PendingSink("H1", "Nowhere.Output");
  TValueSink* K2 = PendingSink("H2", "HS.Output");
  TValueSink* K3 = PendingSink("H3", "HS.Output");
  THost* HS = THost::Make(Form, "HS", true, false);
  HS->Output->OnCall = [&](IPXPin* Pin, TPXDispatchFlags) {
    if (Pin == static_cast<IPXPin*>(K2)) cp::Free(K1->OwnerComponent);
  };
  EXPECT_EQ(HS->Output->SinkCount(), 2);
  EXPECT_EQ(K3->SourcePin, HS->Output);
  EXPECT_EQ(K3->PendingSourceName, "");
  EXPECT_TRUE(PendingSinks->Empty());
  EXPECT_TRUE(AllResolved);

  // A member whose own link destroys it.
  TValueSink* K4 = PendingSink("H4", "HT.Output");
  TValueSink* K5 = PendingSink("H5", "HT.Output");
  THost* HT = THost::Make(Form, "HT", true, false);
  HT->Output->OnCall = [&](IPXPin* Pin, TPXDispatchFlags) {
    if (Pin == static_cast<IPXPin*>(K4)) cp::Free(K4->OwnerComponent);
  };
  EXPECT_EQ(HT->Output->SinkCount(), 1);
  EXPECT_EQ(K5->SourcePin, HT->Output);
  EXPECT_EQ(HT->Output->Calls.size(), 2u);  // K4 was linked before it died
  EXPECT_TRUE(PendingSinks->Empty());
}

TEST_F(RegistriesTest, ADyingSinkThatItsOwnPassLinksAgainKeepsNoLink) {
  // The pass that the dying sink's Connect(nil) runs fails to link it, but a handler in that
  // pass creates its source; the pass that follows links it again.
  TValueSink* K = PendingSink("HK", "HS.Output");
  THost* HP = THost::Make(Form, "HP", true, false);
  EXPECT_FALSE(HP->Output->ConnectByName(nullptr, "HZ.Input", true, true));
  THost::Make(Form, "HZ", false, true);
  THost* HS = nullptr;
  HP->Output->OnCall = [&](IPXPin*, TPXDispatchFlags) {
    HS = THost::Make(Form, "HS", true, false);
  };

  cp::Free(K->OwnerComponent);
  ASSERT_NE(HS, nullptr);
  EXPECT_EQ(HS->Output->Calls.size(), 1u);  // it was linked and announced
  EXPECT_EQ(HS->Output->Links.Count(), 0);  // and that link did not survive
  HS->Output->SendData(1, 0);
  EXPECT_TRUE(PendingSinks->Empty());
}

TEST_F(RegistriesTest, ADyingSinkWhosePassesFailKeepsNoLink) {
  THost* HS = THost::Make(Form, "HS", true, false);
  THost* HK = THost::Make(Form, "HK", false, true);
  ASSERT_TRUE(HK->Input->Connect(HS->Output));
  // A source whose retry fails on every pass.
  THost* HP = THost::Make(Form, "HP", true, false);
  THost* HZ = THost::Make(Form, "HZ", false, true);
  bool Fail = true;
  HP->Output->OnCall = [&](IPXPin*, TPXDispatchFlags) {
    if (!Fail) return;
    HZ->Input->Connect(nullptr);
    throw cp::EInvalidOperation("refused");
  };
  EXPECT_THROW(HP->Output->ConnectByName(nullptr, "HZ.Input", true, true), cp::EInvalidOperation);
  EXPECT_EQ(PendingSources->Count(), 1);

  HK->Free();  // both of its passes fail; the destructor cannot report it
  EXPECT_EQ(HS->Output->Links.Count(), 0);
  EXPECT_FALSE(Resolving);

  Fail = false;
  ResolvePendingLinks(Form);
  EXPECT_EQ(HZ->Input->SourcePin, HP->Output);
}

// A member that stops waiting for a name, whichever way, takes its waiters out of the index of
// awaited component names, and a name nobody waits for leaves it: reading and freeing forms
// must not make it grow.
TEST_F(RegistriesTest, WaitersLeaveTheIndexWhenTheirNameStopsBeingAwaited) {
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

// A source given a name that it holds already retries it at the next pass, as a new name is,
// though nothing the framework sees changed: here the sink's acceptance, set behind its back.
TEST_F(RegistriesTest, ANameGivenAgainIsRetriedAtTheNextPass) {
  const struct {
    const char* What;
    const char* Again;
  } Cases[] = {{"spelt as held", "HL.Input"}, {"in other letter case", "hl.INPUT"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    auto* HP = THost::Make(Form, "HP", false, false);
    HP->Output = new TLogSource(HP, {IOtherStream::IID});
    THost* HL = THost::Make(Form, "HL", false, true);
    HP->Output->AddPendingSinkName("HL.Input");
    EXPECT_EQ(HP->Output->SinkCount(), 0);  // found, but the sink takes no stream of the source
    EXPECT_EQ(HP->Output->SinkCount(), 0);
    EXPECT_TRUE(detail::Quiet);
    HL->Input->AcceptAnyStream = true;
    EXPECT_EQ(HP->Output->SinkCount(), 0);  // nothing said that a retry may answer otherwise
    HP->Output->AddPendingSinkName(C.Again);
    EXPECT_EQ(HP->Output->PendingSinkNames->Count(), 1);
    EXPECT_EQ(HP->Output->SinkCount(), 1);
    EXPECT_EQ(HL->Input->SourcePin, HP->Output);
    EXPECT_EQ(HP->Output->PendingSinkNames, nullptr);
    while (Form->ComponentCount() > 0) cp::Free(Form->Components(0));
  }
}

// Many members wait under one component name and leave it in every order: the first, the last
// and ones between. When the name appears, exactly those still waiting are retried and link.
TEST_F(RegistriesTest, WaitersUnderOneNameLeaveInAnyOrder) {
  constexpr int N = 8;
  const int Orders[][N / 2] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {3, 4, 2, 5}, {1, 6, 3, 0}};
  for (const auto& Leaving : Orders) {
    SCOPED_TRACE(::testing::PrintToString(Leaving));
    std::vector<TValueSink*> Sinks;
    for (int I = 0; I < N; ++I) Sinks.push_back(PendingSink("HK" + std::to_string(I), "HS.Output"));
    std::vector<bool> Left(N, false), Freed(N, false);
    for (int Step = 0; Step < N / 2; ++Step) {
      const int I = Leaving[Step];
      // Alternately freed and sent to wait for another name.
      Freed[I] = Step % 2 == 0;
      if (Freed[I])
        cp::Free(Sinks[I]->OwnerComponent);
      else
        EXPECT_FALSE(Sinks[I]->ConnectByName(nullptr, "HT.Output", true, true));
      Left[I] = true;
      EXPECT_EQ(detail::WaitersUnder("HS"), static_cast<size_t>(N - Step - 1));
    }
    THost* HS = THost::Make(Form, "HS", true, false);
    for (int I = 0; I < N; ++I)
      if (!Freed[I]) {
        EXPECT_EQ(Sinks[I]->IsConnected(), !Left[I]) << I;
      }
    EXPECT_EQ(HS->Output->SinkCount(), N / 2);
    EXPECT_EQ(detail::WaitersUnder("HS"), 0u);
    EXPECT_EQ(detail::WaitersUnder("HT"), 2u);
    while (Form->ComponentCount() > 0) cp::Free(Form->Components(0));
    EXPECT_EQ(detail::AwaitedNameCount(), 0u);
  }
}

// The index knows members by what they are, not by where they were: a member freed while it
// waited is not taken for a new one made at the same address.
TEST_F(RegistriesTest, AFreedWaiterIsNotTakenForANewMemberAtItsAddress) {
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

TEST_F(RegistriesTest, DesignTimePassesSearchTheApplicationsRootsOrTheComponentsOwn) {
  cp::Screen->RemoveForm(Form);  // a run-time pass would not see it
  TValueSink* K = PendingSink("HK", "HS.Output");
  THost* HS = THost::Make(Form, "HS", true, false);
  ResolvePendingLinks(K->OwnerComponent);
  EXPECT_EQ(K->SourcePin, nullptr);

  Form->SetDesigning(true);
  ResolvePendingLinks(K->OwnerComponent);
  EXPECT_EQ(K->SourcePin, HS->Output);

  // A designing root that the application does not own is searched for the component alone.
  auto* Loose = TComponent::Create<cp::TForm>(nullptr);
  cp::Screen->RemoveForm(Loose);
  Loose->SetDesigning(true);
  THost* HL = THost::Make(Loose, "HL", false, true);
  HL->SetDesigning(true);
  EXPECT_FALSE(HL->Input->ConnectByName(nullptr, "HM.Output", true, true));
  THost* HM = THost::Make(Loose, "HM", true, false);
  ResolvePendingLinks(HL);
  EXPECT_EQ(HL->Input->SourcePin, HM->Output);
  Loose->Free();
}

}  // namespace
}  // namespace plexa::test

namespace plexa::test {
namespace {

TEST(FrameworkLifetimeTest, APinOutlivingTheFrameworksEndIsTornDownSafely) {
  cp::TComponent Owner(nullptr);
  auto* Source = new TLogSource(&Owner);
  auto* Sink = new TValueSink(&Owner, 'K');
  Sink->Connect(Source);
  RegisterStreamName(IValueStream::IID, "Values");

  PlexaPinsUnit.Finalization();
  EXPECT_FALSE(RegistriesCreated);
  EXPECT_EQ(PendingSinks, nullptr);
  EXPECT_EQ(StreamTypeNames.Count(), 0);
  // Without registries a name cannot become pending: a clear error, not a crash.
  EXPECT_THROW(Sink->ConnectByName(nullptr, "Nowhere.Output", true, true), cp::EInvalidOperation);
  Source->Free();
  EXPECT_EQ(Sink->SourcePin, nullptr);
  Sink->Free();

  PlexaPinsUnit.Initialization();
  EXPECT_TRUE(RegistriesCreated);
  EXPECT_FALSE(AllResolved);
  EXPECT_FALSE(Resolving);
  EXPECT_TRUE(PendingSinks->Empty() && PendingSources->Empty() && PendingPinLists->Empty());
}

}  // namespace
}  // namespace plexa::test
