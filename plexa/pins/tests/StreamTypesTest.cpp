// Stream-type negotiation and the pin base: interface queries, handler and name lookup, the
// compatibility test and the base forwardings.
#include <plexa/pins/tests/TestPins.h>

namespace plexa::test {
namespace {

constexpr cp::TGUID T1 = IValueStream::IID;
constexpr cp::TGUID T2 = IOtherStream::IID;

// A sink supporting both test streams.
class TBothSink : public TPXSinkPin, public IValueStream, public IOtherStream {
  CP_CLASS(TBothSink, TPXSinkPin, IValueStream, IOtherStream)

 public:
  using TPXSinkPin::TPXSinkPin;
  void Put(int32_t) override {}
};

// A pin of neither kind whose only own test is CanLinkWith.
class TBarePin : public TPXPin {
  CP_CLASS(TBarePin, TPXPin)

 public:
  using TPXPin::TPXPin;
  bool Connect(TPXPin*) override { return false; }
  void Disconnect() override {}
  TPXHandlerResult SendData(int32_t, int32_t) override { return {}; }
  // Notes the pin it was asked about before giving the preset answer, so a test can see both that
  // a base method came through here and which pin it passed on.
  bool CanLinkWith(TPXPin* Pin) override {
    Asked.push_back(Pin);
    return Answer;
  }
  bool DependsOn(TPXPin*) override { return false; }
  bool IsConnected() override { return false; }
  bool Answer = false;
  std::vector<TPXPin*> Asked;
};

}  // namespace

const cp::TClassInfo& TBothSink::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TBothSink>("TBothSink").Build();
  return Info;
}
const cp::TClassInfo& TBarePin::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TBarePin>("TBarePin").Build();
  return Info;
}

namespace {

class StreamTypesTest : public PinTest {
 protected:
  // StreamTypeNames outlives a single test, so a name registered in one would show up in the next;
  // the name table test, for instance, expects an empty name for T1 at its start.
  void TearDown() override {
    StreamTypeNames.Clear();
    PinTest::TearDown();
  }
  cp::TComponent Owner{nullptr};
};

TEST_F(StreamTypesTest, InterfaceQueriesAnswerTheClassTablesAndCountNothing) {
  TLogSource Source(&Owner);
  TValueSink Sink(&Owner);
  TBothSink Both(&Owner);
  void* Out = &Owner;

  EXPECT_EQ(Source.QueryInterface(IPXPin::IID, &Out), cp::S_OK);
  EXPECT_EQ(Out, static_cast<IPXPin*>(&Source));
  // T1 is the source's registered stream type, but its class does not implement that interface, so
  // the query fails. Out still holds the pin from the query above, so the null below shows that a
  // failed query clears it.
  EXPECT_EQ(Source.QueryInterface(T1, &Out), cp::E_NOINTERFACE);
  EXPECT_EQ(Out, nullptr);
  // No pin class declares IUnknown itself.
  Out = &Owner;
  EXPECT_EQ(Sink.QueryInterface(cp::IUnknown::IID, &Out), cp::E_NOINTERFACE);
  EXPECT_EQ(Out, nullptr);

  EXPECT_EQ(cp::Supports<IPXPin>(static_cast<IValueStream*>(&Sink)), static_cast<IPXPin*>(&Sink));
  EXPECT_EQ(cp::Supports<IValueStream>(static_cast<IPXPin*>(&Sink)),
            static_cast<IValueStream*>(&Sink));
  EXPECT_EQ(cp::Supports<IOtherStream>(static_cast<IPXPin*>(&Sink)), nullptr);
  EXPECT_NE(cp::Supports<IOtherStream>(static_cast<IValueStream*>(&Both)), nullptr);

  IPXPin* Pin = &Sink;
  // Each round releases once more than it adds. A counted object would run down to zero within the
  // three rounds, while here each call answers 1 and the pin stays usable.
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(Pin->AddRef(), 1);
    EXPECT_EQ(Pin->Release(), 1);
    EXPECT_EQ(Pin->Release(), 1);
  }
  EXPECT_EQ(cp::Supports<IPXPin>(Pin), Pin);  // still alive
}

TEST_F(StreamTypesTest, NegotiationTakesTheFirstRegisteredTypeTheOtherPinSupports) {
  TValueSink ValueOnly(&Owner);
  TOtherSink OtherOnly(&Owner);
  TBothSink Both(&Owner);
  TPlainSink Neither(&Owner);
  // With T1 left unnamed, a match on T1 gives an empty name, which differs from the "Unregistered
  // stream" given when a pin has types but none fits.
  RegisterStreamName(T2, "Other stream");

  struct TCase {
    const char* What;
    std::vector<cp::TGUID> Types;
    TPXPin* Other;
    int Handler;  // 0: absent
    std::string Name;
    bool Matches;
  };
  // Handler numbers follow the position in Types, not the type: with {T2, T1} towards Both, T2
  // stands first, so handler 1 answers under the name "Other stream". With {T1, T2} towards
  // OtherOnly, T1 is passed over and the second entry gives handler 2. A source without types
  // matches even nil.
  const TCase Cases[] = {
      {"T1, T2 towards both", {T1, T2}, &Both, 1, "", true},
      {"T1, T2 towards T2 only", {T1, T2}, &OtherOnly, 2, "Other stream", true},
      {"T2, T1 towards both", {T2, T1}, &Both, 1, "Other stream", true},
      {"duplicate T1 towards T1", {T1, T1}, &ValueOnly, 1, "", true},
      {"T1, T2 towards neither", {T1, T2}, &Neither, 0, "Unregistered stream", false},
      {"T1 towards nil", {T1}, nullptr, 0, "Unregistered stream", false},
      {"no types towards nil", {}, nullptr, 0, "", true},
      {"no types towards neither", {}, &Neither, 0, "", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TLogSource Source(&Owner, C.Types);
    const TPXStreamHandler H = Source.FindHandlerFor(C.Other);
    EXPECT_EQ(H, C.Handler == 0   ? TPXStreamHandler()
                 : C.Handler == 1 ? Source.Handler1()
                                  : Source.Handler2());
    EXPECT_EQ(Source.StreamNameFor(C.Other), C.Name);
    EXPECT_EQ(Source.MatchesStreamType(C.Other), C.Matches);
  }
}

TEST_F(StreamTypesTest, CompatibilityIsTestedBothWaysAndNeverWithNil) {
  TLogSource ValueSource(&Owner, {T1});
  TLogSource Untyped(&Owner, {});
  TValueSink ValueSink(&Owner);
  TPlainSink Plain(&Owner);
  TUpstreamSink Typed(&Owner);  // registers T1 itself

  // The sink supports the source's T1, and having no types of its own it asks for nothing in
  // return, so the pair passes from either end.
  EXPECT_TRUE(ValueSource.IsCompatibleWith(&ValueSink));
  EXPECT_TRUE(ValueSink.IsCompatibleWith(&ValueSource));
  EXPECT_FALSE(ValueSource.IsCompatibleWith(&Plain));
  EXPECT_FALSE(Plain.IsCompatibleWith(&ValueSource));
  // Two pins without stream types are compatible, with no handler and no name either way.
  EXPECT_TRUE(Untyped.IsCompatibleWith(&Plain));
  EXPECT_EQ(Untyped.FindHandlerFor(&Plain), TPXStreamHandler());
  EXPECT_EQ(Plain.FindHandlerFor(&Untyped), TPXStreamHandler());
  EXPECT_EQ(Plain.StreamNameFor(&Untyped), "");
  // The other direction decides: the sink's own type is not supported by a plain source.
  EXPECT_TRUE(Untyped.MatchesStreamType(&Typed));
  EXPECT_FALSE(Untyped.IsCompatibleWith(&Typed));
  EXPECT_FALSE(Typed.IsCompatibleWith(&Untyped));

  // Without types the one-way match accepts nil, so the two-way test has to rule nil out by
  // itself.
  EXPECT_TRUE(Plain.MatchesStreamType(nullptr));
  EXPECT_FALSE(Plain.IsCompatibleWith(nullptr));
  EXPECT_FALSE(ValueSource.IsCompatibleWith(nullptr));
}

TEST_F(StreamTypesTest, NameTableAnswersTheFirstRowAndRegisteringRenames) {
  EXPECT_EQ(LookupStreamName(T1), "");
  StreamTypeNames.Add({T1, "first"});
  StreamTypeNames.Add({T1, "second"});
  EXPECT_EQ(LookupStreamName(T1), "first");
  EXPECT_EQ(LookupStreamName(T2), "");
  // T1 already has rows, so registering it changes the name that lookup finds and adds no row,
  // while T2 has none and gets one. The two rows added above plus the one for T2 make the count of
  // 3.
  RegisterStreamName(T1, "renamed");
  RegisterStreamName(T2, "other");
  EXPECT_EQ(LookupStreamName(T1), "renamed");
  EXPECT_EQ(LookupStreamName(T2), "other");
  EXPECT_EQ(StreamTypeNames.Count(), 3);
}

TEST_F(StreamTypesTest, PinTypeKeepsEntriesInOrderAndChecksPositions) {
  // The constructor gives the first entry handler 1 and the later ones handler 2, so the two T1
  // entries at 0 and 2 carry different handlers and neither replaces the other.
  TLogSource Source(&Owner, {T1, T2, T1});
  const TPinType& Types = *Source.StreamTypes;
  ASSERT_EQ(Types.Count(), 3);
  EXPECT_EQ(Types.StreamTypeAt(1), T2);
  EXPECT_EQ(Types.HandlerAt(0), Source.Handler1());
  EXPECT_EQ(Types.HandlerAt(2), Source.Handler2());
  // Position 3 is one past the last entry and -1 one before the first; both raise an error instead
  // of reading outside the list.
  EXPECT_THROW(Types.StreamTypeAt(3), cp::EListError);
  EXPECT_THROW(Types.HandlerAt(-1), cp::EListError);
}

TEST_F(StreamTypesTest, BaseForwardsAcceptanceToCanLinkWithAndHandleDataAnswersNothing) {
  TBarePin Bare(&Owner);
  TPlainSink Other(&Owner);
  for (bool Answer : {false, true}) {
    Bare.Answer = Answer;
    EXPECT_EQ(Bare.AcceptsPin(&Other), Answer);
    EXPECT_EQ(Bare.CanConnectTo(&Other), Answer);
  }
  // Two methods asked in two rounds give four entries: each forwarding calls CanLinkWith once and
  // hands on the pin unchanged.
  EXPECT_EQ(Bare.Asked, (std::vector<TPXPin*>{&Other, &Other, &Other, &Other}));
  EXPECT_TRUE(Bare.HandleData(&Other, 5, 6, {dfLinked, dfLast}).Empty());
  EXPECT_TRUE(Bare.HandleData(nullptr, 0, 0, {}).Empty());
}

TEST_F(StreamTypesTest, FlagsAndResultsHoldTheirBits) {
  EXPECT_EQ(TPXDispatchFlags({dfLinked}).ToBits(), 1);
  EXPECT_EQ(TPXDispatchFlags({dfLast}).ToBits(), 2);
  EXPECT_EQ(TPXDispatchFlags({dfLinked, dfLast}).ToBits(), 3);
  EXPECT_EQ(TPXHandlerResult({hrPushBack}).ToBits(), 1);
  static_assert(sizeof(TPXDispatchFlags) == 1 && sizeof(TPXHandlerResult) == 1);
}

TEST_F(StreamTypesTest, ADyingPinIsForgottenByItsDependents) {
  TLogSource Watcher(&Owner);
  auto* Dying = new TPlainSink(&Owner);
  TPlainSink Unrelated(&Owner);
  Watcher.Upstream.Add(Dying);
  Watcher.Watchers.Add(Dying);
  Watcher.Upstream.Add(&Unrelated);
  // The dying pin reaches Watcher through its own Dependents list; the entries in Watcher's lists
  // point the other way.
  Dying->Dependents.Add(&Watcher);

  TPlainSink Absent(&Owner);
  Watcher.ForgetPin(&Absent);  // in no list: nothing changes
  EXPECT_EQ(Watcher.Upstream.Count(), 2);

  // Destroying the pin removes it from both of Watcher's lists. Unrelated is kept and moves from
  // index 1 to 0.
  Dying->Free();
  EXPECT_EQ(Watcher.Upstream.Count(), 1);
  EXPECT_EQ(Watcher.Upstream[0], &Unrelated);
  EXPECT_TRUE(Watcher.Watchers.Empty());
}

}  // namespace
}  // namespace plexa::test
