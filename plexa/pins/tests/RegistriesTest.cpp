// Roots, the pending registries and the resolution pass, including passes whose handlers
// destroy pins, passes ended by errors, and the passes that a dying pin runs itself.
#include <algorithm>
#include <cstring>

#include <plexa/pins/tests/TestPins.h>

namespace plexa::test {
namespace {

using cp::TComponent;

using RegistriesTest = FormPinTest;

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

// A sink's retry links it, and the announcement raises: the sink's retry drops the error and
// keeps the name, linked or not. Nothing about the sink changes after that, yet the next look
// at any pin's links finds the link made and lets the name go, as a pass that retries every
// member does.
TEST_F(RegistriesTest, AMemberWhoseRetryEndedWithAnErrorIsRetriedByTheNextPass) {
  TValueSink* K = PendingSink("HK", "HS.Output");
  ResolvePendingLinks(Form);  // a pass over these roots has retried it
  THost* HS = THost::Make(Form, "HS", true, false);
  bool Fail = true;
  HS->Output->OnCall = [&](IPXPin*, TPXDispatchFlags Flags) {
    if (Fail && Flags.Contains(dfLinked)) throw cp::EInvalidOperation("refused");
  };
  EXPECT_TRUE(K->IsConnected());
  EXPECT_EQ(K->PendingSourceName, "HS.Output");
  EXPECT_FALSE(AllResolved);

  Fail = false;
  EXPECT_EQ(HS->Output->SinkCount(), 1);
  EXPECT_EQ(K->PendingSourceName, "");
  EXPECT_TRUE(PendingSinks->Empty());
  EXPECT_TRUE(AllResolved);
  EXPECT_EQ(HS->Output->Calls.size(), 1u);  // announced once
}

// A name whose lookup has just found no component of its name under the pin's own root waits
// without making a pass due: a pass would look at nothing that has changed. One that may name
// a pin under another root is retried by the next pass, which links it there.
TEST_F(RegistriesTest, ANameJustLookedUpInVainMakesNoPassDueUnlessAnotherRootMayHoldIt) {
  auto* Form2 = TComponent::Create<cp::TForm>(cp::Application);
  Form2->SetName("Form2");
  THost* HS = THost::Make(Form2, "HS", true, false);
  PendingSink("H0", "Nowhere.Output");
  ResolvePendingLinks(Form);
  ASSERT_TRUE(NoPassDue());
  const struct {
    const char* Name;
    bool Links;  // a pass finds it, in Form2
  } Cases[] = {{"HS.Output", false}, {"Form2.HS.Output", true}, {"Nowhere.Pins._Pin0", false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TValueSink* K = PendingSink(std::string("K") + std::to_string(&C - Cases), C.Name);
    const bool TwoParts = std::count(C.Name, C.Name + strlen(C.Name), '.') == 1;
    EXPECT_EQ(NoPassDue(), TwoParts);
    EXPECT_EQ(K->IsConnected(), C.Links);
    EXPECT_TRUE(NoPassDue());
  }
  while (Form->ComponentCount() > 0) cp::Free(Form->Components(0));
  EXPECT_EQ(HS->Output->SinkCount(), 0);
  Form2->Free();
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
    EXPECT_EQ(HP->Output->PendingSinkNames->size(), 1u);
    EXPECT_EQ(HP->Output->SinkCount(), 1);
    EXPECT_EQ(HL->Input->SourcePin, HP->Output);
    EXPECT_EQ(HP->Output->PendingSinkNames, nullptr);
    while (Form->ComponentCount() > 0) cp::Free(Form->Components(0));
  }
}

// A stream type that a waiting sink takes may make its source acceptable: the next pass
// retries it.
TEST_F(RegistriesTest, ASinkThatTakesAStreamTypeIsRetriedAtTheNextPass) {
  THost* HS = THost::Make(Form, "HS", false, false);
  HS->Output = new TValueSource(HS, {IValueStream::IID});
  THost* HK = THost::Make(Form, "HK", false, true);
  HK->Input->AddStreamType(IOtherStream::IID, {});  // a stream the source does not take
  EXPECT_FALSE(HK->Input->ConnectByName(nullptr, "HS.Output", true, true));
  EXPECT_FALSE(HK->Input->IsConnected());
  EXPECT_TRUE(detail::Quiet);
  HK->Input->AddStreamType(IValueStream::IID, {});
  EXPECT_FALSE(detail::Quiet);
  EXPECT_TRUE(HK->Input->IsConnected());
  EXPECT_EQ(HK->Input->SourcePin, HS->Output);
  EXPECT_TRUE(HK->Input->PendingSourceName.empty());
  while (Form->ComponentCount() > 0) cp::Free(Form->Components(0));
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
