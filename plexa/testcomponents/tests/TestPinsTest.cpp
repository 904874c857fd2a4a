/*
 * Checks the test pins against a receiver that records what their events deliver. A value sent
 * from a source pin goes to the event bound to TReceiver::Forward, which passes it to the sink's
 * integer stream, whose own event stores it in the receiver's lists. Linking already delivers a
 * zero, so the lists have to be cleared before sent values are counted. The receiver owns the pins
 * and outlives them: they are locals of a test body, and the fixture frees the receiver
 * afterwards.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <plexa/testcomponents/STestComponent.h>

namespace plexa {
namespace {

// Receives what the test pins hand to their events.
class TReceiver : public cp::TComponent {
  CP_CLASS(TReceiver, cp::TComponent)
 public:
  using cp::TComponent::TComponent;

  // Forwards like the clock: asks the sink for the integer stream.
  TPXHandlerResult Forward(IPXPin* Pin, int32_t Value, int32_t Extra) {
    // Recorded before the delivery and whether or not the sink has the stream, so Sent counts
    // calls of the event, not integers that arrived.
    Sent.push_back({Pin, Value, Extra});
    if (auto* S = cp::Supports<IIntegerStream>(Pin)) S->SendInteger(Value);
    return {hrPushBack};  // whatever the event answers, the pin answers it on
  }
  void Integer(int32_t Value) { Integers.push_back(Value); }
  void Float(float Value) { Floats.push_back(Value); }

  TTestSendDataEvent ForwardEvent() { return TTestSendDataEvent::Bind<&TReceiver::Forward>(this); }
  TTestIntegerEvent IntegerEvent() { return TTestIntegerEvent::Bind<&TReceiver::Integer>(this); }
  TTestFloatEvent FloatEvent() { return TTestFloatEvent::Bind<&TReceiver::Float>(this); }

  struct TSend {
    IPXPin* Pin;
    int32_t Value;
    int32_t Extra;
  };
  std::vector<TSend> Sent;
  std::vector<int32_t> Integers;
  std::vector<float> Floats;
};

// Counts the calls and then runs the base handler, so a test can tell a virtual call from one
// bound to the base class.
class TCountingSourcePin : public TTestSourcePin {
  CP_CLASS(TCountingSourcePin, TTestSourcePin)
 public:
  using TTestSourcePin::TTestSourcePin;
  TPXHandlerResult HandleIntegerStream(IPXPin* Pin, int32_t Value, int32_t Extra,
                                       TPXDispatchFlags Flags) override {
    ++Calls;
    return TTestSourcePin::HandleIntegerStream(Pin, Value, Extra, Flags);
  }
  int Calls = 0;
};

}  // namespace

const cp::TClassInfo& TReceiver::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TReceiver>("TReceiver").Build();
  return Info;
}
const cp::TClassInfo& TCountingSourcePin::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TCountingSourcePin>("TCountingSourcePin").Build();
  return Info;
}

namespace {

class TestPinsTest : public ::testing::Test {
 protected:
  // The pins of a test body are destroyed before this runs, so no event is left bound to a freed
  // receiver.
  ~TestPinsTest() override { Owner->Free(); }
  TReceiver* Owner = new TReceiver(nullptr);
};

TEST_F(TestPinsTest, EachPinClassAnswersExactlyItsInterfaces) {
  TTestSourcePin Source(Owner, nullptr, nullptr);
  TTestSinkPin Sink(Owner, nullptr, nullptr);
  TTestComboSinkPin Combo(Owner, nullptr, nullptr, nullptr);
  struct TRow {
    TPXPin* Pin;
    bool Pin_, Integer, Float;
  };
  for (const TRow& R : {TRow{&Source, true, false, false}, TRow{&Sink, true, true, false},
                        TRow{&Combo, true, true, true}}) {
    for (auto [IID, Expected] :
         {std::pair{IPXPin::IID, R.Pin_}, std::pair{IIntegerStream::IID, R.Integer},
          std::pair{IFloatStream::IID, R.Float}, std::pair{cp::IUnknown::IID, false}}) {
      // Starts as a pointer that is not null, so a failed query passes only if QueryInterface
      // itself sets Out to null.
      void* Out = reinterpret_cast<void*>(1);
      cp::HRESULT H = R.Pin->QueryInterface(IID, &Out);
      EXPECT_EQ(H, Expected ? cp::S_OK : cp::E_NOINTERFACE)
          << R.Pin->ClassName() << " " << IID.ToString();
      EXPECT_EQ(Out != nullptr, Expected) << R.Pin->ClassName() << " " << IID.ToString();
    }
  }
  // The interface handed out is that of the same pin.
  EXPECT_EQ(cp::Supports<IFloatStream>(static_cast<IPXPin*>(&Combo)),
            static_cast<IFloatStream*>(&Combo));
  EXPECT_EQ(cp::Supports<IIntegerStream>(static_cast<IPXPin*>(&Combo)),
            static_cast<IIntegerStream*>(&Combo));
  // Both calls answer 1 however often they are made: the count does not govern the life of these
  // pins, which sit on the stack.
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(Combo.AddRef(), 1);
    EXPECT_EQ(static_cast<IFloatStream&>(Combo).Release(), 1);
  }
}

TEST_F(TestPinsTest, SourceRegistersTheIntegerStreamWithItsOwnVirtualHandler) {
  TCountingSourcePin Source(Owner, nullptr, Owner->ForwardEvent());
  ASSERT_EQ(Source.StreamTypes->Count(), 1);
  EXPECT_EQ(Source.StreamTypes->StreamTypeAt(0), IIntegerStream::IID);
  TPXStreamHandler H = Source.StreamTypes->HandlerAt(0);
  EXPECT_EQ(H.Object(), &Source);
  TTestSinkPin Sink(Owner, nullptr, nullptr);
  // Calls the stored handler, not the pin's method. The 9 has to travel through the override and
  // the base handler to reach the event.
  H(&Sink, 7, 9, {});
  EXPECT_EQ(Source.Calls, 1);  // the override ran
  ASSERT_EQ(Owner->Sent.size(), 1u);
  EXPECT_EQ(Owner->Sent[0].Extra, 9);
}

TEST_F(TestPinsTest, IntegersReachEveryLinkedSinkAndLinkingDeliversZeroOnce) {
  TTestSourcePin Source(Owner, nullptr, Owner->ForwardEvent());
  TTestSinkPin A(Owner, Owner->IntegerEvent(), nullptr);
  TTestComboSinkPin B(Owner, Owner->IntegerEvent(), Owner->FloatEvent(), nullptr);
  ASSERT_TRUE(A.Connect(&Source));
  ASSERT_TRUE(Source.Connect(&B));
  // One zero per link: linking B sends to B alone, or A would have added a third zero.
  EXPECT_EQ(Owner->Integers, (std::vector<int32_t>{0, 0}));
  ASSERT_EQ(Owner->Sent.size(), 2u);
  EXPECT_EQ(Owner->Sent[0].Pin, static_cast<IPXPin*>(&A));
  EXPECT_EQ(Owner->Sent[1].Pin, static_cast<IPXPin*>(&B));

  Owner->Integers.clear();
  for (int32_t V : {INT32_MIN, -1, 0, 42, INT32_MAX}) {
    EXPECT_TRUE(Source.SendData(V, 0).Empty());  // the event's push-back is not passed on
    ASSERT_EQ(Owner->Integers.size(), 2u);
    EXPECT_EQ(Owner->Integers[0], V);
    EXPECT_EQ(Owner->Integers[1], V);
    // Cleared in each round, so the size check of 2 proves one delivery per sink and value.
    Owner->Integers.clear();
  }
  // The sinks register no stream types: nothing goes upstream.
  size_t Before = Owner->Sent.size();
  EXPECT_TRUE(A.SendData(5, 0).Empty());
  EXPECT_EQ(Owner->Sent.size(), Before);
}

TEST_F(TestPinsTest, UnassignedEventsDoNothing) {
  TTestSourcePin Silent(Owner, nullptr, nullptr);
  TTestComboSinkPin Sink(Owner, Owner->IntegerEvent(), nullptr, nullptr);
  ASSERT_TRUE(Sink.Connect(&Silent));  // the link announcement reaches no event
  EXPECT_TRUE(Silent.SendData(3, 0).Empty());
  EXPECT_TRUE(Owner->Integers.empty());
  Sink.SendFloat(1.5f);  // no float event
  TTestSinkPin Deaf(Owner, nullptr, nullptr);
  Deaf.SendInteger(1);
  EXPECT_TRUE(Owner->Integers.empty());
}

TEST_F(TestPinsTest, FloatsReachTheComboSinkUnchanged) {
  TTestComboSinkPin Sink(Owner, nullptr, Owner->FloatEvent(), nullptr);
  // The largest finite float, the smallest subnormal and 0.1, which has no exact binary form,
  // would show a lossy conversion on the way.
  const float Values[] = {0.0f, -0.0f, -2.75f, 0.1f, 3.4028235e38f, 1e-45f};
  for (float V : Values) cp::Supports<IFloatStream>(static_cast<IPXPin*>(&Sink))->SendFloat(V);
  ASSERT_EQ(Owner->Floats.size(), std::size(Values));
  for (size_t I = 0; I < std::size(Values); ++I) {
    EXPECT_EQ(Owner->Floats[I], Values[I]);
    // -0.0f == 0.0f is true, so the comparison above would miss a lost sign.
    EXPECT_EQ(std::signbit(Owner->Floats[I]), std::signbit(Values[I]));
  }
}

TEST_F(TestPinsTest, ASinkWithoutTheIntegerStreamCannotBeLinked) {
  TTestSourcePin Source(Owner, nullptr, Owner->ForwardEvent());
  TPXSinkPin Plain(Owner);
  EXPECT_FALSE(Plain.Connect(&Source));
  // A refused link must leave no trace: neither a connection at the source nor an announcement to
  // the event.
  EXPECT_FALSE(Source.IsConnected());
  EXPECT_TRUE(Owner->Sent.empty());
}

}  // namespace
}  // namespace plexa
