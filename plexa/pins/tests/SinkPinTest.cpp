// The sink pin: the linking walk and its announcement, moving and dropping links, refusals,
// Assign, sending upstream, and destroying either end.
#include <plexa/pins/tests/TestPins.h>

#include <tuple>

namespace plexa::test {
namespace {

constexpr TPXDispatchFlags Announce{dfLinked, dfLast};

class SinkPinTest : public PinTest {
 protected:
  void TearDown() override {
    StreamTypeNames.Clear();
    PinTest::TearDown();
  }
  cp::TComponent Owner{nullptr};
  TLogSource S1{&Owner};
  TLogSource S2{&Owner};
  TValueSink K{&Owner, 'K'};
};

TEST_F(SinkPinTest, LinkingAddsARecordAndAnnouncesTheLinkOnce) {
  RegisterStreamName(IValueStream::IID, "Values");
  TValueSink X(&Owner, 'X');
  X.Connect(&S1);  // another record first: K's goes to the end
  S1.Calls.clear();

  ASSERT_TRUE(K.Connect(&S1));
  ASSERT_EQ(S1.Calls.size(), 1u);
  const TCall& C = S1.Calls[0];
  EXPECT_EQ(C.Pin, static_cast<IPXPin*>(&K));
  EXPECT_EQ(C.Value, 0);
  EXPECT_EQ(C.Extra, 0);
  EXPECT_EQ(C.Flags, Announce);
  EXPECT_EQ(C.Flags.ToBits(), 3);

  ASSERT_EQ(S1.SinkCount(), 2);
  EXPECT_EQ(S1.SinkAt(1), &K);
  EXPECT_EQ(S1.SinkHandler(1), S1.Handler1());
  EXPECT_EQ(S1.Links[1].Penalty, 0);
  EXPECT_EQ(K.SourcePin, &S1);
  EXPECT_TRUE(K.IsConnected());
  EXPECT_EQ(K.GetSourcePin(), &S1);
  EXPECT_EQ(K.Handler, TPXStreamHandler());  // K has no stream types of its own
  EXPECT_EQ(K.StreamName, "");
  EXPECT_EQ(K.SourceStreamName, "Values");
}

TEST_F(SinkPinTest, ConnectToTheCurrentSourceOrNilChangesNothing) {
  EXPECT_TRUE(K.Connect(nullptr));  // unlinked: nothing to drop
  EXPECT_EQ(K.SourcePin, nullptr);

  ASSERT_TRUE(K.Connect(&S1));
  S1.SetPenalty(0, 5);
  S1.Calls.clear();
  EXPECT_TRUE(K.Connect(&S1));
  EXPECT_TRUE(S1.Connect(&K));
  EXPECT_TRUE(S1.Calls.empty());
  ASSERT_EQ(S1.SinkCount(), 1);
  EXPECT_EQ(S1.Links[0].Penalty, 5);

  EXPECT_TRUE(K.Connect(nullptr));
  EXPECT_EQ(S1.SinkCount(), 0);
  EXPECT_EQ(K.GetSourcePin(), nullptr);
  EXPECT_EQ(K.Handler, TPXStreamHandler());
  EXPECT_TRUE(S1.Calls.empty());  // dropping a link calls nothing
}

TEST_F(SinkPinTest, MovingToAnotherSourceAnnouncesOnlyThere) {
  TValueSink Other(&Owner, 'O');
  Other.Connect(&S2);
  ASSERT_TRUE(K.Connect(&S1));
  S1.Calls.clear();
  S2.Calls.clear();
  S2.SetPenalty(0, 7);

  ASSERT_TRUE(K.Connect(&S2));
  EXPECT_EQ(S1.SinkCount(), 0);
  EXPECT_EQ(Order(S2), "OK");
  EXPECT_EQ(Penalties(S2), "7 0");
  EXPECT_TRUE(S1.Calls.empty());
  ASSERT_EQ(S2.Calls.size(), 1u);
  EXPECT_EQ(S2.Calls[0].Flags, Announce);
}

TEST_F(SinkPinTest, RefusedLinksKeepTheCurrentOne) {
  TLogSource OtherTypes(&Owner, {IOtherStream::IID});
  TValueSink Sibling(&Owner, 'S');
  ASSERT_TRUE(K.Connect(&S1));
  S1.Calls.clear();
  for (TPXPin* P : {static_cast<TPXPin*>(&OtherTypes), static_cast<TPXPin*>(&Sibling),
                    static_cast<TPXPin*>(&K)}) {
    EXPECT_FALSE(K.Connect(P));
    EXPECT_EQ(K.SourcePin, &S1);
  }
  EXPECT_EQ(S1.SinkCount(), 1);
  EXPECT_EQ(OtherTypes.SinkCount(), 0);
  EXPECT_TRUE(S1.Calls.empty());

  // Accepting any stream lets the mismatched source in.
  K.AcceptAnyStream = true;
  EXPECT_TRUE(K.Connect(&OtherTypes));
  EXPECT_EQ(OtherTypes.Links[0].Handler, TPXStreamHandler());

  EXPECT_TRUE(K.CanLinkWith(nullptr));
  EXPECT_FALSE(K.CanConnectTo(nullptr));
  EXPECT_FALSE(K.CanLinkWith(&Sibling));
}

TEST_F(SinkPinTest, BothEndsMustSupportTheOthersStreamTypes) {
  // Up serves the value stream upstream, which S1 does not implement; OtherTypes serves a stream
  // that K does not implement. Either end's refusal refuses the link, asked from either end.
  TUpstreamSink Up(&Owner);
  TLogSource OtherTypes(&Owner, {IOtherStream::IID});
  TValueSource Both(&Owner);
  const std::tuple<TPXSourcePin*, TPXSinkPin*, bool> Cases[] = {
      {&S1, &Up, false}, {&OtherTypes, &K, false}, {&Both, &Up, true}, {&S1, &K, true}};
  for (auto [Source, Sink, Ok] : Cases) {
    EXPECT_EQ(Sink->CanLinkWith(Source), Ok);
    EXPECT_EQ(Source->CanLinkWith(Sink), Ok);
    EXPECT_EQ(Source->CanConnectTo(Sink), Ok);
    EXPECT_EQ(Sink->Connect(Source), Ok);
    EXPECT_EQ(Source->SinkCount(), Ok ? 1 : 0);
    Sink->Connect(nullptr);
  }
}

TEST_F(SinkPinTest, DependsOnAnswersForItsOwnSourceOnly) {
  EXPECT_FALSE(K.DependsOn(nullptr));
  EXPECT_FALSE(K.DependsOn(&S1));
  K.Connect(&S1);
  EXPECT_TRUE(K.DependsOn(&S1));
  EXPECT_FALSE(K.DependsOn(&S2));
  EXPECT_FALSE(K.DependsOn(nullptr));
  // Through the source's own dependencies.
  S1.Upstream.Add(&S2);
  EXPECT_TRUE(K.DependsOn(&S2));
  S1.Upstream.Clear();
}

TEST_F(SinkPinTest, AssignTakesOverAnotherSinksLinkOrDropsIt) {
  TValueSink Linked(&Owner, 'L'), Unlinked(&Owner, 'U');
  Linked.Connect(&S2);

  K.Assign(&Linked);
  EXPECT_EQ(K.SourcePin, &S2);
  EXPECT_EQ(Linked.SourcePin, &S2);  // both are linked now
  EXPECT_EQ(Order(S2), "LK");

  K.Assign(&Unlinked);
  EXPECT_EQ(K.SourcePin, nullptr);
  K.Connect(&S1);
  K.Assign(nullptr);
  EXPECT_EQ(K.SourcePin, nullptr);
  EXPECT_EQ(S1.SinkCount(), 0);

  // Anything else goes to the platform, which cannot assign a source pin to a sink.
  EXPECT_THROW(K.Assign(&S1), cp::EConvertError);
  EXPECT_EQ(K.SourcePin, nullptr);
}

TEST_F(SinkPinTest, ASourcesDisconnectLeavesTheSinkReadyToLinkAgain) {
  TUpstreamSink Up(&Owner);
  TValueSource Source(&Owner);
  ASSERT_TRUE(Up.Connect(&Source));
  EXPECT_EQ(Up.Handler, TPXStreamHandler::Bind<&TUpstreamSink::HandleUp>(&Up));

  Source.Disconnect();
  EXPECT_FALSE(Up.IsConnected());
  EXPECT_TRUE(Up.SendData(9, 0).Empty());  // nothing is called without a source
  EXPECT_TRUE(Up.Calls.empty());

  Up.Handler = {};
  ASSERT_TRUE(Up.Connect(&Source));
  EXPECT_EQ(Up.Handler, TPXStreamHandler::Bind<&TUpstreamSink::HandleUp>(&Up));

  // Upstream: the sink's own handler, with the source as the pin and [dfLast].
  Up.Answer = {hrPushBack};
  EXPECT_EQ(Up.SendData(9, 4), TPXHandlerResult{hrPushBack});
  ASSERT_EQ(Up.Calls.size(), 1u);
  EXPECT_EQ(Up.Calls[0].Pin, static_cast<IPXPin*>(&Source));
  EXPECT_EQ(Up.Calls[0].Extra, 4);
  EXPECT_EQ(Up.Calls[0].Flags, TPXDispatchFlags{dfLast});
  EXPECT_EQ(Source.Received, std::vector<int32_t>{9});

  // A linked sink without stream types sends nothing upstream.
  K.Connect(&S1);
  S1.Calls.clear();
  EXPECT_TRUE(K.SendData(1, 0).Empty());
  EXPECT_TRUE(S1.Calls.empty());
}

TEST_F(SinkPinTest, DestroyingEitherEndLeavesNoReferenceToIt) {
  for (bool SinkFirst : {true, false}) {
    SCOPED_TRACE(SinkFirst ? "sink first" : "source first");
    auto* Source = new TLogSource(&Owner);
    auto* A = new TValueSink(&Owner, 'A');
    TValueSink B(&Owner, 'B');
    A->Connect(Source);
    B.Connect(Source);
    Source->Calls.clear();
    if (SinkFirst) {
      A->Free();
      EXPECT_EQ(Order(*Source), "B");
      Source->SendData(1, 0);
      ASSERT_EQ(Source->Calls.size(), 1u);
      EXPECT_EQ(Source->Calls[0].Pin, static_cast<IPXPin*>(&B));
      Source->Free();
    } else {
      Source->Free();
      EXPECT_EQ(A->SourcePin, nullptr);
      EXPECT_FALSE(A->IsConnected());
      A->Free();
    }
    EXPECT_EQ(B.SourcePin, nullptr);
  }
  // Plain deletion tears down the same way.
  auto* Deleted = new TValueSink(&Owner, 'D');
  Deleted->Connect(&S1);
  delete Deleted;
  EXPECT_EQ(S1.SinkCount(), 0);
}

}  // namespace
}  // namespace plexa::test
