// The source pin: dispatch in link order, the adaptive order, dropping links, the loop test,
// and passes whose handlers unlink or destroy pins.
#include <plexa/pins/tests/TestPins.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <utility>

namespace plexa::test {
namespace {

constexpr TPXHandlerResult PushBack{hrPushBack};

class SourcePinTest : public PinTest {
 protected:
  // A source linked to sinks labelled by Labels, in that order; the announcements are cleared.
  void Link(const std::string& Labels) {
    for (char L : Labels) {
      Sinks.push_back(std::make_unique<TValueSink>(&Owner, L));
      ASSERT_TRUE(Sinks.back()->Connect(&Source));
    }
    Source.Calls.clear();
  }
  TValueSink& Sink(char L) {
    for (auto& S : Sinks)
      if (S->Label == L) return *S;
    throw std::logic_error("no such sink");
  }
  // The calls of the last pass as label:flags.
  std::string Served() {
    std::string R;
    for (const TCall& C : Source.Calls) {
      if (!R.empty()) R += ' ';
      R += dynamic_cast<TValueSink*>(C.Pin)->Label;
      R += ':' + std::to_string(C.Flags.ToBits());
    }
    Source.Calls.clear();
    return R;
  }

  cp::TComponent Owner{nullptr};
  TLogSource Source{&Owner};
  std::vector<std::unique_ptr<TValueSink>> Sinks;
};

TEST_F(SourcePinTest, WorkedPassMovesThePushingLinkBackWithTheQuicksortsOrder) {
  Link("ABC");
  Source.Answers[&Sink('B')] = PushBack;

  EXPECT_TRUE(Source.SendData(7, 0).Empty());
  ASSERT_EQ(Source.Calls.size(), 3u);
  for (const TCall& C : Source.Calls) {
    EXPECT_EQ(C.Value, 7);
    EXPECT_EQ(C.Extra, 0);
  }
  EXPECT_EQ(Served(), "A:0 B:0 C:2");
  EXPECT_EQ(Order(Source), "CAB");
  EXPECT_EQ(Penalties(Source), "0 0 3");

  Source.Answers.clear();
  Source.SendData(8, 5);
  EXPECT_EQ(Source.Calls[0].Extra, 5);
  EXPECT_EQ(Served(), "C:0 A:0 B:2");
  EXPECT_EQ(Order(Source), "ACB");
  EXPECT_EQ(Penalties(Source), "0 0 2");
}

TEST_F(SourcePinTest, EqualLinksSwapAndThreeReverseOnEveryPass) {
  struct TCase {
    std::string Labels;
    std::vector<std::string> Served;  // pass by pass
  };
  const TCase Cases[] = {
      {"A", {"A:2", "A:2"}},
      {"AB", {"A:0 B:2", "B:0 A:2", "A:0 B:2"}},
      {"ABC", {"A:0 B:0 C:2", "C:0 B:0 A:2", "A:0 B:0 C:2"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Labels);
    Sinks.clear();
    Link(C.Labels);
    for (const std::string& Expected : C.Served) {
      Source.SendData(1, 0);
      EXPECT_EQ(Served(), Expected);
    }
  }
}

TEST_F(SourcePinTest, ALinkPushingBackEveryPassRisesByThreeThenCyclesBelowTheCap) {
  Link("A");
  Source.Answers[&Sink('A')] = PushBack;
  for (int32_t Pass = 1; Pass <= 3333; ++Pass) {
    Source.SendData(0, 0);
    ASSERT_EQ(Source.Links[0].Penalty, 3 * Pass) << "pass " << Pass;
  }
  for (int32_t Expected : {10002, 10001, 10000, 9999, 10002, 10001, 10000, 9999}) {
    Source.SendData(0, 0);
    EXPECT_EQ(Source.Links[0].Penalty, Expected);
  }
  Source.Calls.clear();

  // Raised only below 10000, by 4.
  for (auto [From, To] : {std::pair{10000, 10000}, {9999, 10003}, {0, 4}}) {
    Source.SetPenalty(0, From);
    Source.BumpPenalty(0);
    EXPECT_EQ(Source.Links[0].Penalty, To);
  }
}

TEST_F(SourcePinTest, SendDataAnswersNothingAndSkipsLinksWithoutHandler) {
  // The plain sink is linked only because it accepts any stream: the source has no handler for
  // it, so it is skipped, and the sink before it never gets dfLast.
  Link("A");
  TPlainSink Plain(&Owner);
  Plain.AcceptAnyStream = true;
  ASSERT_TRUE(Plain.Connect(&Source));
  EXPECT_EQ(Source.Links[1].Handler, TPXStreamHandler());
  EXPECT_TRUE(Source.Calls.empty());  // no announcement either

  Source.Answers[&Sink('A')] = PushBack;
  EXPECT_TRUE(Source.SendData(3, 0).Empty());
  EXPECT_EQ(Served(), "A:0");

  // A source without stream types links with every sink and serves none.
  TLogSource Untyped(&Owner, {});
  TValueSink S(&Owner, 'S');
  ASSERT_TRUE(S.Connect(&Untyped));
  EXPECT_TRUE(Untyped.SendData(1, 0).Empty());
  EXPECT_TRUE(Untyped.Calls.empty());
  EXPECT_TRUE(S.Received.empty());
}

TEST_F(SourcePinTest, EachLinkIsServedByItsOwnHandlerInEveryOrder) {
  // Handler 1 serves the value stream, handler 2 the other one, and the plain sink has none;
  // passes reorder the links, links come and go between them, and each call still pairs a sink
  // with the handler of its record.
  TLogSource Mixed(&Owner, {IValueStream::IID, IOtherStream::IID});
  TValueSink A(&Owner, 'A'), B(&Owner, 'B');
  TOtherSink O1(&Owner), O2(&Owner), Extra(&Owner);
  TPlainSink Plain(&Owner);
  Plain.AcceptAnyStream = true;
  for (TPXSinkPin* S : std::initializer_list<TPXSinkPin*>{&A, &B, &O1, &Plain, &O2})
    ASSERT_TRUE(S->Connect(&Mixed));
  const auto Expected = [](TPXSinkPin* S) { return dynamic_cast<TOtherSink*>(S) ? 2 : 1; };
  for (int Pass = 0; Pass < 8; ++Pass) {
    if (Pass % 4 == 1) {
      ASSERT_TRUE(Extra.Connect(&Mixed));
    }
    if (Pass % 4 == 3) Extra.Connect(nullptr);
    ResolvePendingLinks(nullptr);
    std::vector<std::pair<IPXPin*, int>> Want, Got;
    for (const TSinkLink& L : Mixed.Links)
      if (L.Sink != &Plain) Want.emplace_back(L.Sink, Expected(L.Sink));
    Mixed.Calls.clear();
    Mixed.SendData(Pass, 0);
    for (const TCall& C : Mixed.Calls) Got.emplace_back(C.Pin, C.Handler);
    EXPECT_EQ(Got, Want) << "pass " << Pass;
  }
}

TEST_F(SourcePinTest, ANewSourceHasNoLinksAndRefusesWhatIsNoSink) {
  EXPECT_EQ(Source.SinkCount(), 0);
  EXPECT_FALSE(Source.IsConnected());
  EXPECT_TRUE(Source.SendData(1, 1).Empty());
  EXPECT_TRUE(Source.Calls.empty());

  TLogSource Other(&Owner);
  for (TPXPin* P : {static_cast<TPXPin*>(nullptr), static_cast<TPXPin*>(&Other)}) {
    EXPECT_FALSE(Source.Connect(P));
    EXPECT_FALSE(Source.CanLinkWith(P));
    EXPECT_FALSE(Source.CanConnectTo(P));
  }
  EXPECT_FALSE(Source.CanConnectTo(&Source));
  EXPECT_FALSE(Source.IsConnected());

  // Through the source's Connect the sink makes the link.
  TValueSink S(&Owner, 'S');
  EXPECT_TRUE(Source.CanLinkWith(&S));
  EXPECT_TRUE(Source.CanConnectTo(&S));
  EXPECT_TRUE(Source.Connect(&S));
  EXPECT_EQ(S.SourcePin, &Source);
  EXPECT_EQ(S.Received, std::vector<int32_t>{});  // the logging handler does not forward
  EXPECT_EQ(Source.Calls.size(), 1u);
}

TEST_F(SourcePinTest, PositionsOutsideTheLinksRaiseListErrors) {
  Link("AB");
  EXPECT_THROW(Source.SinkAt(2), cp::EListError);
  EXPECT_THROW(Source.SinkHandler(-1), cp::EListError);
  EXPECT_THROW(Source.BumpPenalty(2), cp::EListError);
  EXPECT_EQ(Penalties(Source), "0 0");
}

TEST_F(SourcePinTest, DisconnectDropsEveryLinkAndThePendingNames) {
  Link("ABC");
  Source.AddPendingSinkName("Nowhere.Input");
  ASSERT_NE(Source.PendingSinkNames, nullptr);
  Source.Disconnect();
  EXPECT_EQ(Source.SinkCount(), 0);
  EXPECT_EQ(Source.PendingSinkNames, nullptr);
  EXPECT_TRUE(Source.Calls.empty());
  for (auto& S : Sinks) {
    EXPECT_FALSE(S->IsConnected());
    EXPECT_EQ(S->GetSourcePin(), nullptr);
  }
  // The registry lets go of the source at the next pass that visits a root.
  EXPECT_EQ(PendingSources->Count(), 1);
  auto* Form = cp::TComponent::Create<cp::TForm>(cp::Application);
  ResolvePendingLinks(&Owner);
  EXPECT_TRUE(PendingSources->Empty());
  EXPECT_TRUE(AllResolved);
  Form->Free();
}

TEST_F(SourcePinTest, DependsOnFollowsUpstreamAndStopsAtCycles) {
  TLogSource Middle(&Owner);
  TPlainSink Far(&Owner);
  TPlainSink Elsewhere(&Owner);
  Source.Upstream.Add(&Middle);
  Middle.Upstream.Add(&Far);

  EXPECT_FALSE(Source.DependsOn(nullptr));
  EXPECT_TRUE(Source.DependsOn(&Middle));
  EXPECT_TRUE(Source.DependsOn(&Far));
  EXPECT_FALSE(Source.DependsOn(&Elsewhere));

  Middle.Upstream.Add(&Source);  // a cycle: the inner call reaching Source answers false
  EXPECT_FALSE(Source.DependsOn(&Elsewhere));
  EXPECT_FALSE(Source.Checking);
  EXPECT_FALSE(Middle.Checking);

  // A sink that the source depends on cannot link to it: that would close a loop.
  TValueSink Loop(&Owner, 'L');
  Source.Upstream.Add(&Loop);
  EXPECT_FALSE(Loop.CanConnectTo(&Source));
  EXPECT_FALSE(Loop.Connect(&Source));
  EXPECT_EQ(Source.SinkCount(), 0);
}

TEST_F(SourcePinTest, AHandlerDestroyingItsSourceStopsThePass) {
  auto* Dying = new TLogSource(&Owner);
  std::vector<std::unique_ptr<TValueSink>> Own;
  for (char L : std::string("ABC")) {
    Own.push_back(std::make_unique<TValueSink>(&Owner, L));
    Own.back()->Connect(Dying);
  }
  int Calls = 0;
  Dying->OnCall = [&](IPXPin*, TPXDispatchFlags) {
    if (++Calls == 2) Dying->Free();
  };
  EXPECT_TRUE(Dying->SendData(1, 0).Empty());
  EXPECT_EQ(Calls, 2);
  for (auto& S : Own) EXPECT_EQ(S->SourcePin, nullptr);
}

TEST_F(SourcePinTest, ANestedPassPassesTheNewsOfTheDeathOn) {
  auto* Dying = new TLogSource(&Owner);
  TValueSink A(&Owner, 'A'), B(&Owner, 'B');
  A.Connect(Dying);
  B.Connect(Dying);
  int32_t Outer = 1;
  Dying->DestroyWatch = &Outer;  // a watch set by someone else is told as well
  int Depth = 0, Calls = 0;
  Dying->OnCall = [&](IPXPin*, TPXDispatchFlags) {
    ++Calls;
    if (Depth++ == 0)
      Dying->SendData(2, 0);  // its first call destroys the pin
    else
      Dying->Free();
  };
  Dying->SendData(1, 0);
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(Outer, 0);
  EXPECT_EQ(A.SourcePin, nullptr);
  EXPECT_EQ(B.SourcePin, nullptr);
}

// Overrides the accessors with the base's own: passes then go through them one by one.
class TForwardingSource : public TLogSource {
  CP_CLASS(TForwardingSource, TLogSource)

 public:
  using TLogSource::TLogSource;
  int32_t SinkCount() override { return TLogSource::SinkCount(); }
  TPXSinkPin* SinkAt(int32_t Index) override { return TLogSource::SinkAt(Index); }
  TPXStreamHandler SinkHandler(int32_t Index) override { return TLogSource::SinkHandler(Index); }
};

const cp::TClassInfo& TForwardingSource::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TForwardingSource>("TForwardingSource").Build();
  return Info;
}

// A source whose accessors are overridden: every pass must go through them. SinkAt answers a
// stand-in for position 0, SinkHandler answers the second handler, and each call is counted.
class TMappedSource : public TLogSource {
  CP_CLASS(TMappedSource, TLogSource)

 public:
  using TLogSource::TLogSource;
  int32_t SinkCount() override {
    ++Counts;
    return TLogSource::SinkCount();
  }
  TPXSinkPin* SinkAt(int32_t Index) override {
    ++Ats;
    return Index == 0 && StandIn ? StandIn : TLogSource::SinkAt(Index);
  }
  TPXStreamHandler SinkHandler(int32_t Index) override {
    ++Handlers;
    TLogSource::SinkHandler(Index);  // keeps the range check
    return Handler2();
  }
  TPXSinkPin* StandIn = nullptr;
  int Counts = 0, Ats = 0, Handlers = 0;
};

const cp::TClassInfo& TMappedSource::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TMappedSource>("TMappedSource").Build();
  return Info;
}

TEST_F(SourcePinTest, APassAsksTheAccessorsOfAClassThatOverridesThem) {
  TMappedSource Mapped(&Owner);
  TValueSink A(&Owner, 'A'), B(&Owner, 'B'), C(&Owner, 'C'), StandIn(&Owner, 'S');
  for (TValueSink* K : {&A, &B, &C}) ASSERT_TRUE(K->Connect(&Mapped));
  Mapped.Calls.clear();
  Mapped.StandIn = &StandIn;
  Mapped.Counts = Mapped.Ats = Mapped.Handlers = 0;

  Mapped.SendData(4, 0);
  ASSERT_EQ(Mapped.Calls.size(), 3u);
  EXPECT_EQ(Mapped.Calls[0].Pin, static_cast<IPXPin*>(&StandIn));
  EXPECT_EQ(Mapped.Calls[1].Pin, static_cast<IPXPin*>(&B));
  for (const TCall& Call : Mapped.Calls) EXPECT_EQ(Call.Handler, 2);
  EXPECT_EQ(Mapped.Counts, 4);  // once for the pass, then once per sink for the last flag
  EXPECT_EQ(Mapped.Ats, 3);
  EXPECT_EQ(Mapped.Handlers, 3);
}

// Overrides the accessors but has its class information say that it keeps them: a pass that
// reads the records itself never calls them.
class TClaimingSource : public TMappedSource {
  CP_CLASS(TClaimingSource, TMappedSource)

 public:
  using TMappedSource::TMappedSource;
  template <class T>
  static constexpr uint32_t ClassTraits() {
    return TPXSourcePin::ClassTraits<TLogSource>();
  }
};

const cp::TClassInfo& TClaimingSource::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TClaimingSource>("TClaimingSource").Build();
  return Info;
}

// A class derived from one that overrides them, without class information of its own.
class TUndeclaredSource : public TForwardingSource {
 public:
  using TForwardingSource::TForwardingSource;
  int32_t SinkCount() override {
    ++Counts;
    return TForwardingSource::SinkCount();
  }
  int Counts = 0;
};

// Overrides one accessor where no one else may call it.
class TPrivateSource : public TLogSource {
  CP_CLASS(TPrivateSource, TLogSource)

 public:
  using TLogSource::TLogSource;
  int Counts = 0;

 private:
  int32_t SinkCount() override {
    ++Counts;
    return TLogSource::SinkCount();
  }
};

const cp::TClassInfo& TPrivateSource::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TPrivateSource>("TPrivateSource").Build();
  return Info;
}

TEST_F(SourcePinTest, APassReadsTheRecordsItselfExactlyForClassesThatKeepTheAccessors) {
  constexpr uint32_t Keeps = TPXSourcePin::ctKeepsSinkAccessors;
  EXPECT_EQ(TPXSourcePin::StaticClass().Traits & Keeps, Keeps);
  EXPECT_EQ(TLogSource::StaticClass().Traits & Keeps, Keeps);
  EXPECT_EQ(TValueSource::StaticClass().Traits & Keeps, Keeps);
  EXPECT_EQ(TForwardingSource::StaticClass().Traits & Keeps, 0u);
  EXPECT_EQ(TMappedSource::StaticClass().Traits & Keeps, 0u);

  // What the class information says is what a pass does: TClaimingSource's accessors are not
  // called, TMappedSource's are.
  TClaimingSource Claiming(&Owner);
  TMappedSource Mapped(&Owner);
  TValueSink A(&Owner, 'A'), B(&Owner, 'B');
  ASSERT_TRUE(A.Connect(&Claiming));
  ASSERT_TRUE(B.Connect(&Mapped));
  Claiming.Counts = Claiming.Ats = Claiming.Handlers = Mapped.Counts = 0;
  Claiming.SendData(1, 0);
  Mapped.SendData(1, 0);
  EXPECT_EQ(Claiming.Counts + Claiming.Ats + Claiming.Handlers, 0);
  ASSERT_EQ(Claiming.Calls.size(), 2u);  // the announcement, then the pass
  EXPECT_EQ(Claiming.Calls[1].Handler, 1);  // the record's handler, not SinkHandler's
  EXPECT_EQ(Mapped.Counts, 2);

  // So does one whose override is out of reach.
  EXPECT_EQ(TPrivateSource::StaticClass().Traits & Keeps, 0u);
  TPrivateSource Private(&Owner);
  TValueSink D(&Owner, 'D');
  ASSERT_TRUE(D.Connect(&Private));
  Private.Counts = 0;
  Private.SendData(1, 0);
  EXPECT_EQ(Private.Counts, 2);

  // A class the information does not describe goes through its accessors.
  TUndeclaredSource Undeclared(&Owner);
  TValueSink C(&Owner, 'C');
  ASSERT_TRUE(C.Connect(&Undeclared));
  Undeclared.Counts = 0;
  Undeclared.SendData(1, 0);
  EXPECT_EQ(Undeclared.Counts, 2);
}

// A handler that changes the links of the source that is sending: the pass serves once each
// link that was there when it began and is still there at its turn, in link order, never fails,
// and leaves links made meanwhile to the next pass. The same for a source that goes through its
// accessors.
TEST_F(SourcePinTest, AHandlerMayChangeTheLinksOfTheSendingSource) {
  struct TRun {
    cp::TComponent* SinkOwner = nullptr;  // outlives the source's component
    THost* Host = nullptr;
    std::map<char, TValueSink*> Sinks;
    std::string Log;
    std::function<void(TRun&)> Then;  // what the next handler to run does, once
    void Unlink(char L) { Sinks.at(L)->Connect(nullptr); }
    void Free(char L) {
      delete Sinks.at(L);
      Sinks.erase(L);
    }
    void Link(char L) {
      Sinks[L] = new TValueSink(SinkOwner, L);
      Sinks[L]->Connect(Host->Output);
    }
    void FreeSource() { Host->Free(); }
  };
  struct TCase {
    const char* What;
    std::string Labels;
    char At;  // whose handler acts, in its first call
    std::function<void(TRun&)> Act;
    std::string Served, Next;  // calls as label:flags; Next is empty when the source is gone
  };
  const TCase Cases[] = {
      {"unlink itself", "ABC", 'B', [](TRun& R) { R.Unlink('B'); }, "A:0 B:0 C:2", "C:0 A:2"},
      {"unlink the next", "ABC", 'A', [](TRun& R) { R.Unlink('B'); }, "A:0 C:2", "C:0 A:2"},
      {"unlink an earlier one", "ABC", 'B', [](TRun& R) { R.Unlink('A'); }, "A:0 B:0 C:2",
       "C:0 B:2"},
      {"unlink the last", "ABC", 'B', [](TRun& R) { R.Unlink('C'); }, "A:0 B:0", "B:0 A:2"},
      {"free its own sink", "ABC", 'B', [](TRun& R) { R.Free('B'); }, "A:0 B:0 C:2", "C:0 A:2"},
      {"free the next sink", "ABC", 'A', [](TRun& R) { R.Free('B'); }, "A:0 C:2", "C:0 A:2"},
      {"link a new sink", "ABC", 'A', [](TRun& R) { R.Link('D'); }, "A:0 D:3 B:0 C:0",
       "C:0 D:0 A:0 B:2"},
      {"unlink all", "ABC", 'A', [](TRun& R) { R.Host->Output->Disconnect(); }, "A:0", ""},
      {"free the source's component", "ABC", 'B', [](TRun& R) { R.FreeSource(); }, "A:0 B:0",
       ""},
      {"send again", "ABC", 'B', [](TRun& R) { R.Host->Output->SendData(2, 0); },
       "A:0 B:0 A:0 B:0 C:2 C:2", "C:0 B:0 A:2"},
      {"free the source's component in a send inside the send", "ABC", 'B',
       [](TRun& R) {
         R.Then = [](TRun& R) { R.FreeSource(); };
         R.Host->Output->SendData(2, 0);
       },
       "A:0 B:0 A:0", ""},
      {"all of them", "ABCDE", 'C',
       [](TRun& R) {
         R.Unlink('C');
         R.Unlink('D');
         R.Unlink('A');
         R.Link('F');
       },
       "A:0 B:0 C:0 F:3 E:0", "F:0 E:0 B:2"},
      {"all of them, the source's component last", "ABCDE", 'C',
       [](TRun& R) {
         R.Unlink('C');
         R.Free('D');
         R.Unlink('A');
         R.Link('F');
         R.FreeSource();
       },
       "A:0 B:0 C:0 F:3", ""},
      {"the only link: unlink itself", "A", 'A', [](TRun& R) { R.Unlink('A'); }, "A:2", ""},
      {"the only link: link a new sink", "A", 'A', [](TRun& R) { R.Link('B'); }, "A:2 B:3",
       "B:0 A:2"},
      {"the only link: free the source's component", "A", 'A', [](TRun& R) { R.FreeSource(); },
       "A:2", ""},
      {"the only link: send again", "A", 'A', [](TRun& R) { R.Host->Output->SendData(2, 0); },
       "A:2 A:2", "A:2"},
  };
  // Each case four ways: through the accessors or not, and with nothing due when the send
  // begins (Resolved) or a resolution pass first.
  for (int Way : {0, 1, 2, 3})
    for (const TCase& C : Cases) {
      const bool Through = Way % 2 != 0, Resolved = Way >= 2;
      SCOPED_TRACE(std::string(C.What) + (Through ? ", through the accessors" : "") +
                   (Resolved ? ", nothing due" : ""));
      TRun R;
      R.SinkOwner = &Owner;
      R.Host = THost::Make(&Owner, "", false, false);
      R.Host->Output = Through ? new TForwardingSource(R.Host) : new TLogSource(R.Host);
      R.Host->Output->SendData(0, 0);  // before any link: passes after it know the class
      for (char L : C.Labels) R.Link(L);
      bool Acted = false;
      R.Host->Output->OnCall = [&](IPXPin* Pin, TPXDispatchFlags Flags) {
        const char L = dynamic_cast<TValueSink*>(Pin)->Label;
        R.Log += (R.Log.empty() ? "" : " ") + std::string(1, L) + ':' +
                 std::to_string(Flags.ToBits());
        if (R.Then && !Flags.Contains(dfLinked)) return std::exchange(R.Then, nullptr)(R);
        if (L == C.At && !Acted && !Flags.Contains(dfLinked)) {
          Acted = true;
          C.Act(R);
        }
      };
      R.Log.clear();
      TLogSource* Source = R.Host->Output;
      int32_t Alive = 1;
      Source->DestroyWatch = &Alive;
      if (Resolved) ResolvePendingLinks(nullptr);
      EXPECT_NO_THROW(Source->SendData(1, 0));
      EXPECT_EQ(R.Log, C.Served);
      if (!Alive) {
        EXPECT_EQ(C.Next, "");
        for (auto& [L, K] : R.Sinks) EXPECT_EQ(K->SourcePin, nullptr) << L;
      } else {
        Source->DestroyWatch = nullptr;
        R.Log.clear();
        Source->SendData(1, 0);
        EXPECT_EQ(R.Log, C.Next);
        Source->OnCall = nullptr;
        std::string Linked;
        for (auto& [L, K] : R.Sinks)
          if (K->SourcePin) Linked += L;
        std::string Ordered = Order(*Source);
        std::sort(Ordered.begin(), Ordered.end());
        EXPECT_EQ(Ordered, Linked);  // every linked sink has its one record
        R.Host->Free();
      }
      for (auto& [L, K] : R.Sinks) delete K;
    }
}

// A send first links the pending sink names that can now be found, as a look at the links
// would; the same when the source has one link and its class is known to keep the accessors.
using SendResolutionTest = FormPinTest;
TEST_F(SendResolutionTest, ASendFirstLinksThePendingSinksThatCanNowBeFound) {
  for (std::string Linked : {"A", "AC"}) {
    SCOPED_TRACE(Linked + " linked before");
    THost* HS = THost::Make(Form, "HS", true, false);
    for (char L : Linked)
      ASSERT_TRUE(THost::Make(Form, std::string("H") + L, false, true)->Input->Connect(HS->Output));
    EXPECT_FALSE(HS->Output->ConnectByName(nullptr, "HB.Input", true, true));
    HS->Output->SendData(0, 0);  // finds nothing to link; two links change places
    ResolvePendingLinks(nullptr);
    ASSERT_TRUE(NoPassDue());
    THost::Make(Form, "HB", false, true);
    ASSERT_FALSE(NoPassDue());
    HS->Output->Calls.clear();
    HS->Output->SendData(1, 0);
    std::string Served;
    for (const TCall& C : HS->Output->Calls)
      Served += std::string(Served.empty() ? "" : " ") + dynamic_cast<TValueSink*>(C.Pin)->Label +
                ':' + std::to_string(C.Flags.ToBits());
    EXPECT_EQ(Served, Linked == "A" ? "B:3 A:0 B:2" : "B:3 C:0 A:0 B:2");
    EXPECT_EQ(HS->Output->PendingSinkNames, nullptr);
    while (Form->ComponentCount() > 0) cp::Free(Form->Components(0));
  }
}

// An error out of a handler ends the send; the pin is left as after a whole one, so that later
// passes still reorder, and links dropped outside sends still leave the order.
TEST_F(SourcePinTest, AHandlerThatRaisesEndsTheSendAndLeavesThePinAsBefore) {
  Link("ABC");
  Source.OnCall = [&](IPXPin* Pin, TPXDispatchFlags) {
    if (Pin == &Sink('B')) throw std::runtime_error("handler failed");
  };
  EXPECT_THROW(Source.SendData(1, 0), std::runtime_error);
  EXPECT_EQ(Served(), "A:0 B:0");
  Source.OnCall = nullptr;

  Source.Answers[&Sink('B')] = PushBack;
  Source.SendData(2, 0);
  EXPECT_EQ(Served(), "A:0 B:0 C:2");
  EXPECT_EQ(Order(Source), "CAB");
  Sink('C').Disconnect();
  EXPECT_EQ(Source.Links.Count(), 2);
  EXPECT_EQ(Order(Source), "AB");
}

TEST_F(SourcePinTest, OnlyThePushBackBitOfAnAnswerCounts) {
  Link("AB");
  Source.Answers[&Sink('A')] = TPXHandlerResult::FromBits(0xFE);
  Source.SendData(1, 0);
  EXPECT_EQ(Penalties(Source), "0 0");
  Source.Answers[&Sink('A')] = TPXHandlerResult::FromBits(0xFF);
  Source.SendData(1, 0);
  EXPECT_EQ(Penalties(Source), "0 3");
}

TEST_F(SourcePinTest, DroppingLinksLeavesTheSinksOwnHandlerAndNames) {
  RegisterStreamName(IValueStream::IID, "Values");
  for (bool Destroy : {false, true}) {
    SCOPED_TRACE(Destroy ? "source destroyed" : "source disconnected");
    auto* Up = new TValueSource(&Owner);
    TUpstreamSink K(&Owner);
    ASSERT_TRUE(K.Connect(Up));
    const TPXStreamHandler Own = K.Handler;
    ASSERT_TRUE(Own);
    if (Destroy)
      Up->Free();
    else
      Up->Disconnect();
    EXPECT_EQ(K.SourcePin, nullptr);
    EXPECT_EQ(K.Handler, Own);
    EXPECT_EQ(K.StreamName, "Values");
    EXPECT_EQ(K.SourceStreamName, "Values");
    if (!Destroy) Up->Free();
  }
  StreamTypeNames.Clear();
}

// The plain pass that source pins are compared with, step by step on a list of labels and
// penalties: serve the links there at the start that are still there at their turn, in order,
// dfLast to the one that is then the last; a handler's acts change the list at once (a link made
// is announced and waits); push-backs raise by 4 below 10000; then decay and the list's sort.
// Each fault is planted in it to show that the comparison catches it.
enum class TFault { None, OrderKeepingSort, LastByPosition, ServeDroppedLinks, ServeNewLinks, NoDecay };

struct TModelLink {
  char Label;
  int32_t Penalty;
};

// What the handler of one link does in its first call of a pass.
struct TAct {
  enum { Unlink, Free, Link } Kind;
  char Label;
};

std::string PlainPass(cp::TList<TModelLink>& Links, const std::set<char>& Pushing, char Actor,
                      const std::vector<TAct>& Acts, int Written, int32_t WrittenPenalty,
                      TFault Fault) {
  std::string Log;
  auto Call = [&](char L, int Flags) {
    Log += (Log.empty() ? "" : " ") + std::string(1, L) + ':' + std::to_string(Flags);
  };
  auto PositionOf = [&](char L) {
    for (int32_t K = 0; K < Links.Count(); ++K)
      if (Links[K].Label == L) return K;
    return -1;
  };
  std::vector<char> Started;
  for (const TModelLink& M : Links) Started.push_back(M.Label);
  std::vector<char> Serve = Started;
  bool Acted = false;
  for (size_t S = 0; S < Serve.size(); ++S) {
    const char X = Serve[S];
    const int32_t At = PositionOf(X);
    if (At < 0 && Fault != TFault::ServeDroppedLinks) continue;
    const bool Last = Fault == TFault::LastByPosition ? S + 1 == Started.size()
                                                      : At >= 0 && At == Links.Count() - 1;
    Call(X, Last ? 2 : 0);
    if (Last && Written >= 0) Links[Written].Penalty = WrittenPenalty;
    if (X == Actor && !Acted) {
      Acted = true;
      for (const TAct& A : Acts)
        if (A.Kind == TAct::Link) {
          Links.Add({A.Label, 0});
          Call(A.Label, 3);
          if (Fault == TFault::ServeNewLinks) Serve.push_back(A.Label);
        } else if (const int32_t Gone = PositionOf(A.Label); Gone >= 0) {
          Links.Delete(Gone);
        }
    }
    const int32_t Now = PositionOf(X);
    if (Now >= 0 && Pushing.count(X) && Links[Now].Penalty < 10000) Links[Now].Penalty += 4;
  }
  for (TModelLink& M : Links)
    if (M.Penalty > 0 && Fault != TFault::NoDecay) --M.Penalty;
  if (Fault == TFault::OrderKeepingSort) {
    std::vector<TModelLink> V(Links.begin(), Links.end());
    std::stable_sort(V.begin(), V.end(),
                     [](const TModelLink& A, const TModelLink& B) { return A.Penalty < B.Penalty; });
    for (size_t K = 0; K < V.size(); ++K) Links[static_cast<int32_t>(K)] = V[K];
  } else {
    Links.Sort([](const TModelLink& A, const TModelLink& B) { return A.Penalty - B.Penalty; });
  }
  return Log;
}

// How many links the random passes keep: batches are added while there are fewer than AddBelow,
// up to Most; a handler links a new sink while there are fewer than LinkBelow.
struct TSizes {
  int AddBelow, Most, Batch, LinkBelow;
};
constexpr TSizes ManyLinks{40, 50, 20, 45};
constexpr TSizes FewLinks{2, 2, 2, 3};  // mostly one link, where a pass takes the shortest way

// Random passes over a source that reads its records itself and one that goes through its
// accessors, against the plain pass: links come and go between passes and during them, handlers
// push back, penalties are set. Answers the first difference, or the empty string.
std::string ComparePassesWithThePlainPass(cp::TComponent* Owner, uint32_t Seed, int Steps,
                                          TFault Fault, const TSizes& Sizes = ManyLinks) {
  std::mt19937 Rng(Seed);
  auto Pick = [&](int N) { return std::uniform_int_distribution<int>(0, N - 1)(Rng); };
  TLogSource Plain(Owner);
  TForwardingSource Through(Owner);
  struct TSide {
    TLogSource* Source;
    std::vector<std::unique_ptr<TValueSink>> Sinks;
    std::string Log;
    bool Acted = false;
    TValueSink* Linked(char L) {
      for (auto& K : Sinks)
        if (K->Label == L && K->SourcePin) return K.get();
      return nullptr;
    }
  };
  TSide Sides[2] = {{&Plain, {}, {}, false}, {&Through, {}, {}, false}};
  cp::TList<TModelLink> Model;
  char Next = 'A';
  auto NewLabel = [&] {
    auto Used = [&](char C) {
      for (const TModelLink& M : Model)
        if (M.Label == C) return true;
      return false;
    };
    while (Used(Next)) Next = Next == 'z' ? 'A' : static_cast<char>(Next + 1);
    const char L = Next;
    Next = Next == 'z' ? 'A' : static_cast<char>(Next + 1);
    return L;
  };
  auto LinkNew = [Owner](TSide& Side, char L) {
    Side.Sinks.push_back(std::make_unique<TValueSink>(Owner, L));
    Side.Sinks.back()->Connect(Side.Source);
  };
  auto Drop = [](TSide& Side, char L, bool Free) {
    TValueSink* K = Side.Linked(L);
    if (!K) return;
    if (!Free) {
      K->Connect(nullptr);
      return;
    }
    for (size_t I = 0; I < Side.Sinks.size(); ++I)
      if (Side.Sinks[I].get() == K) {
        Side.Sinks.erase(Side.Sinks.begin() + static_cast<std::ptrdiff_t>(I));
        break;
      }
  };
  std::string Failure;
  for (int Step = 0; Step < Steps && Failure.empty(); ++Step) {
    const int Kind = Pick(10);
    if (Kind == 0 && Model.Count() < Sizes.AddBelow) {
      // Several at once, so that counts change by more than one; never more than the labels.
      for (int K = Pick(Sizes.Batch); K >= 0 && Model.Count() < Sizes.Most; --K) {
        const char L = NewLabel();
        for (TSide& Side : Sides) LinkNew(Side, L);
        Model.Add({L, 0});
      }
    } else if (Kind == 1 && Model.Count() > 0) {
      const int I = Pick(Model.Count());
      for (TSide& Side : Sides) Drop(Side, Model[I].Label, true);
      Model.Delete(I);
    } else if (Kind == 2 && Model.Count() > 0) {
      // A penalty set between passes is what the next pass sorts by.
      const int I = Pick(Model.Count());
      const int32_t P = Pick(3) == 0 ? Pick(12) : Model[0].Penalty;
      Model[I].Penalty = P;
      for (TSide& Side : Sides) Side.Source->SetPenalty(I, P);
    } else {
      std::set<char> Pushing;
      const int Pushers = Pick(4) == 0 ? Pick(4) : 0;  // mostly equal penalties
      for (int K = 0; K < Pushers && Model.Count() > 0; ++K)
        Pushing.insert(Model[Pick(Model.Count())].Label);
      if (Pick(20) == 0)  // all at once: equal again, above 0
        for (const TModelLink& M : Model) Pushing.insert(M.Label);
      // Sometimes one handler links, unlinks or frees sinks, itself included; otherwise the
      // last handler may set a penalty, by its position before the pass.
      char Actor = 0;
      std::vector<TAct> Acts;
      int Written = -1;
      int32_t WrittenPenalty = 0;
      if (Model.Count() > 0 && Pick(3) == 0) {
        Actor = Model[Pick(Model.Count())].Label;
        for (int K = 1 + Pick(3); K > 0; --K) {
          const int What = Pick(3);
          if (What == 2 && Model.Count() < Sizes.LinkBelow)
            Acts.push_back({TAct::Link, NewLabel()});
          else if (What < 2)
            Acts.push_back({What == 0 ? TAct::Unlink : TAct::Free,
                            Pick(3) == 0 ? Actor : Model[Pick(Model.Count())].Label});
        }
      } else if (Model.Count() > 0 && Pick(4) == 0) {
        Written = Pick(Model.Count());
        WrittenPenalty = Pick(3) == 0 ? Pick(12) : 0;
      }
      for (TSide& Side : Sides) {
        Side.Log.clear();
        Side.Acted = false;
        Side.Source->Answers.clear();
        for (auto& K : Side.Sinks)
          if (Pushing.count(K->Label)) Side.Source->Answers[K.get()] = PushBack;
        Side.Source->OnCall = [&, Side = &Side](IPXPin* Pin, TPXDispatchFlags Flags) {
          const char L = dynamic_cast<TValueSink*>(Pin)->Label;
          Side->Log += (Side->Log.empty() ? "" : " ") + std::string(1, L) + ':' +
                       std::to_string(Flags.ToBits());
          if (Flags.Contains(dfLast) && !Flags.Contains(dfLinked) && Written >= 0)
            Side->Source->SetPenalty(Written, WrittenPenalty);
          if (L != Actor || Side->Acted || Flags.Contains(dfLinked)) return;
          Side->Acted = true;
          for (const TAct& A : Acts)
            if (A.Kind == TAct::Link)
              LinkNew(*Side, A.Label);
            else
              Drop(*Side, A.Label, A.Kind == TAct::Free);
        };
      }
      const std::string Expected =
          PlainPass(Model, Pushing, Actor, Acts, Written, WrittenPenalty, Fault);
      // Both ways of reading the records: with no pass due, and with one due before each read.
      if (Pick(2)) ResolvePendingLinks(nullptr);
      for (TSide& Side : Sides) {
        Side.Source->SendData(Step, 0);
        Side.Source->OnCall = nullptr;
        if (Side.Log != Expected && Failure.empty())
          Failure = "step " + std::to_string(Step) + ": " + Side.Source->ClassName() +
                    " served " + Side.Log + ", plain " + Expected;
      }
    }
    std::string Labels, Pen;
    for (const TModelLink& M : Model) {
      Labels += M.Label;
      Pen += (Pen.empty() ? "" : " ") + std::to_string(M.Penalty);
    }
    for (TSide& Side : Sides)
      if (Failure.empty() && (Order(*Side.Source) != Labels || Penalties(*Side.Source) != Pen))
        Failure = "step " + std::to_string(Step) + ": " + Side.Source->ClassName() + " order " +
                  Order(*Side.Source) + " (" + Penalties(*Side.Source) + "), plain " + Labels +
                  " (" + Pen + ")";
  }
  for (TSide& Side : Sides) Side.Sinks.clear();
  return Failure;
}

TEST_F(SourcePinTest, PassesAgreeWithThePlainPassOnRandomAnswersLinksAndHandlers) {
  for (uint32_t Seed : {7u, 8u, 9u})
    EXPECT_EQ(ComparePassesWithThePlainPass(&Owner, Seed, 3000, TFault::None), "")
        << "seed " << Seed;
}

TEST_F(SourcePinTest, PassesOverOneOrTwoLinksAgreeWithThePlainPass) {
  for (uint32_t Seed : {7u, 8u, 9u})
    EXPECT_EQ(ComparePassesWithThePlainPass(&Owner, Seed, 3000, TFault::None, FewLinks), "")
        << "seed " << Seed;
}

TEST_F(SourcePinTest, TheComparisonWithThePlainPassCatchesPlantedFaults) {
  for (const TSizes& Sizes : {ManyLinks, FewLinks})
    for (TFault F : {TFault::OrderKeepingSort, TFault::LastByPosition, TFault::ServeDroppedLinks,
                     TFault::ServeNewLinks, TFault::NoDecay})
      EXPECT_NE(ComparePassesWithThePlainPass(&Owner, 7, 3000, F, Sizes), "")
          << "fault " << static_cast<int>(F) << ", at most " << Sizes.Most << " links";
}

TEST_F(SourcePinTest, ADestroyWatchIsGivenBackWhenThePinLives) {
  int32_t Mine = 1;
  Source.DestroyWatch = &Mine;
  Link("A");
  Source.SendData(1, 0);
  Source.Disconnect();
  EXPECT_EQ(Source.DestroyWatch, &Mine);
  EXPECT_EQ(Mine, 1);
  Source.DestroyWatch = nullptr;
}

}  // namespace
}  // namespace plexa::test
