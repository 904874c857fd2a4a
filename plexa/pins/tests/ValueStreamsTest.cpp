#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <plexa/pins/PlexaPins.h>
#include <plexa/pins/tests/TestPins.h>
#include <plexa/pins/tests/ValueTestPins.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/testcomponents/STestComponent.h>

namespace plexa::test {
namespace {

int Count(const std::string& Text, const std::string& Part) {
  int N = 0;
  for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++N;
  return N;
}

// One value of each kind of type, and a second one unlike it.
template <class S>
struct TSample;
template <>
struct TSample<TIntValues> {
  static int Make(int K) { return -7 + K; }
};
template <>
struct TSample<TDoubleValues> {
  static double Make(int K) { return 0.1 * (K + 1); }
};
template <>
struct TSample<TStringValues> {
  static std::string Make(int K) { return std::string(40, 'x') + std::to_string(K); }
};
template <>
struct TSample<TReadingValues> {
  static TReading Make(int K) { return {21.5 + K, "Hall " + std::to_string(K)}; }
};
template <>
struct TSample<TVectorValues> {
  static std::vector<int> Make(int K) { return std::vector<int>(100, K); }
};
template <>
struct TSample<TOwnedValues> {
  static std::unique_ptr<int> Make(int K) { return std::make_unique<int>(K); }
};

template <class S>
class ValueStreamTypes : public PinTest {
 protected:
  void SetUp() override {
    cp::RegisterClass(TValueSender<S>::StaticClass());
    cp::RegisterClass(TValueReceiver<S>::StaticClass());
  }
  void TearDown() override {
    cp::UnRegisterClass(TValueSender<S>::StaticClass());
    cp::UnRegisterClass(TValueReceiver<S>::StaticClass());
    PinTest::TearDown();
  }

  // Sends a fresh value; every receiver must get it, by reference to the value sent, once.
  void SendToAll(TValueSender<S>* Sender, const std::vector<TValueReceiver<S>*>& Receivers,
                 int K) {
    const typename S::TValue Value = TSample<S>::Make(K);
    std::vector<int> Before;
    for (auto* R : Receivers) {
      R->Expected = &Value;
      Before.push_back(R->Values);
    }
    Sender->Output()->Send(Value);
    for (size_t I = 0; I < Receivers.size(); ++I) {
      auto* R = Receivers[I];
      EXPECT_EQ(R->Values, Before[I] + 1) << "receiver " << I;
      EXPECT_EQ(R->Seen, &Value) << "receiver " << I << " got a copy";
      EXPECT_EQ(R->Wrong, 0);
      R->Expected = nullptr;
    }
    EXPECT_EQ(Sender->Output()->Sending(), nullptr);
  }
};

using TStreams = ::testing::Types<TIntValues, TDoubleValues, TStringValues, TReadingValues,
                                  TVectorValues, TOwnedValues>;
TYPED_TEST_SUITE(ValueStreamTypes, TStreams);

// Sent over 1, 16 and 1024 links, stored, read back into another module and stored again.
TYPED_TEST(ValueStreamTypes, ReachEverySinkByReferenceAndSurviveAFormRoundTrip) {
  using S = TypeParam;
  for (int N : {1, 16, 1024}) {
    SCOPED_TRACE("fan-out " + std::to_string(N));
    auto* Module = cp::TDataModule::CreateNew<cp::TDataModule>(cp::Application);
    Module->SetName("Module1");
    auto* Sender = cp::TComponent::Create<TValueSender<S>>(Module);
    Sender->SetName("Sender1");
    std::vector<TValueReceiver<S>*> Receivers;
    for (int I = 0; I < N; ++I) {
      auto* R = cp::TComponent::Create<TValueReceiver<S>>(Module);
      R->SetName("Receiver" + std::to_string(I));
      // Half linked in code, half by name.
      if (I % 2)
        ASSERT_TRUE(R->Input()->Connect(Sender->Output()));
      else
        ASSERT_TRUE(R->Input()->ConnectByName(nullptr, "Sender1.Output", false, true));
      EXPECT_EQ(R->Announcements, 1);
      EXPECT_EQ(R->LinkedFrom, Sender->Output());
      EXPECT_EQ(R->Values, 0) << "the announcement is no value";
      Receivers.push_back(R);
    }
    ASSERT_EQ(Sender->Output()->SinkCount(), N);
    this->SendToAll(Sender, Receivers, 1);
    this->SendToAll(Sender, Receivers, 2);

    const std::string Text = cp::ObjectBinaryToText(cp::WriteComponentToBytes(Module));
    EXPECT_EQ(Count(Text, "Input.SourcePin = Sender1.Output"), N);
    EXPECT_EQ(Count(Text, "      Receiver"), N) << "the source stores its sinks";
    cp::Free(Module);

    auto* Copy = cp::TDataModule::CreateNew<cp::TDataModule>(cp::Application);
    cp::ReadComponentFromBytes(Copy, cp::ObjectTextToBinary(Text));
    auto* Sender2 = dynamic_cast<TValueSender<S>*>(Copy->FindComponent("Sender1"));
    ASSERT_NE(Sender2, nullptr);
    std::vector<TValueReceiver<S>*> Receivers2;
    for (int I = 0; I < N; ++I) {
      auto* R = dynamic_cast<TValueReceiver<S>*>(Copy->FindComponent("Receiver" + std::to_string(I)));
      ASSERT_NE(R, nullptr);
      EXPECT_EQ(R->Input()->GetSourcePin(), Sender2->Output());
      Receivers2.push_back(R);
    }
    EXPECT_EQ(Sender2->Output()->SinkCount(), N);
    this->SendToAll(Sender2, Receivers2, 3);
    for (auto* R : Receivers2) EXPECT_EQ(R->Announcements, 1) << "each link is announced once";

    const std::string Again = cp::ObjectBinaryToText(cp::WriteComponentToBytes(Copy));
    EXPECT_EQ(Count(Again, "Input.SourcePin = Sender1.Output"), N);
    EXPECT_EQ(Count(Again, "      Receiver"), N);
    EXPECT_EQ(Again.size(), Text.size()) << "the same links, in whatever order";
    cp::Free(Copy);
  }
}


TEST_F(PinTest, ValueStreamsCopyNothingPerDeliveredValue) {
  cp::TComponent Owner(nullptr);
  TValueSender<TCountedValues> Sender(&Owner);
  std::vector<std::unique_ptr<TValueReceiver<TCountedValues>>> Receivers;
  for (int I = 0; I < 1024; ++I) {
    Receivers.push_back(std::make_unique<TValueReceiver<TCountedValues>>(&Owner));
    ASSERT_TRUE(Receivers.back()->Input()->Connect(Sender.Output()));
  }
  const TCounted Value(5);
  TCounted::Copies = TCounted::Moves = 0;
  for (int Pass = 0; Pass < 3; ++Pass) Sender.Output()->Send(Value);
  EXPECT_EQ(TCounted::Copies, 0);
  EXPECT_EQ(TCounted::Moves, 0);
  for (auto& R : Receivers) {
    EXPECT_EQ(R->Values, 3);
    EXPECT_EQ(R->Seen, &Value);
  }
}

// What links with what: only a sink of the source's own value stream.
TEST_F(PinTest, ASinkOfAnotherStreamIsRefusedTheLink) {
  cp::TComponent Owner(nullptr);
  TValueSender<TDoubleValues> Doubles(&Owner);
  TValueSender<TIntValues> Ints(&Owner);
  TValueReceiver<TIntValues> IntSink(&Owner);
  TTestSourcePin IntegerStream(&Owner, nullptr, nullptr);  // the test components' stream
  TTestSinkPin IntegerSink(&Owner, nullptr, nullptr);

  ASSERT_TRUE(IntSink.Input()->Connect(Ints.Output()));
  EXPECT_FALSE(IntSink.Input()->CanLinkWith(Doubles.Output()));
  EXPECT_FALSE(IntSink.Input()->Connect(Doubles.Output()));
  EXPECT_EQ(IntSink.Input()->GetSourcePin(), Ints.Output()) << "the refused link keeps the old";
  EXPECT_EQ(Doubles.Output()->SinkCount(), 0);
  EXPECT_FALSE(IntSink.Input()->Connect(&IntegerStream)) << "an int value is no integer stream";
  EXPECT_FALSE(IntegerSink.Connect(Ints.Output()));
  EXPECT_EQ(IntSink.Announcements, 1);

  Doubles.Output()->Send(1.5);
  Ints.Output()->Send(3);
  EXPECT_EQ(IntSink.Values, 1);
}

// A sink that notes what its override is handed, and answers what Answer says.
class TNotingSink : public TPXValueSinkPin<TIntValues> {
  CP_CLASS(TNotingSink, TPXValueSinkPin<TIntValues>)

 public:
  TNotingSink(cp::TComponent* AOwner, char ALabel) : TPXValueSinkPin(AOwner), Label(ALabel) {}
  TPXHandlerResult ReceiveValue(TIntValues, const int& Value, TPXDispatchFlags Flags) override {
    Log.push_back({Value, Flags, false});
    if (OnValueDo) OnValueDo(Value);
    return Answer;
  }
  void ReceiveLinked(TIntValues, TPXSourcePin*) override { Log.push_back({0, {}, true}); }

  struct TEntry {
    int Value;
    TPXDispatchFlags Flags;
    bool Announcement;
  };
  char Label;
  std::vector<TEntry> Log;
  TPXHandlerResult Answer;
  std::function<void(int)> OnValueDo;
};

const cp::TClassInfo& TNotingSink::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TNotingSink>("TNotingSink").Build();
  return Info;
}

std::string Labels(TPXSourcePin& S) {
  std::string R;
  for (int32_t I = 0; I < S.SinkCount(); ++I) R += static_cast<TNotingSink*>(S.SinkAt(I))->Label;
  return R;
}

// The source's pass as for any source: link order, dfLast, push-back, the announcement.
TEST_F(PinTest, AValueSourcePassIsTheCorePass) {
  cp::TComponent Owner(nullptr);
  TPXValueSourcePin<TIntValues> Source(&Owner);
  TNotingSink A(&Owner, 'A'), B(&Owner, 'B'), C(&Owner, 'C');
  for (auto* K : {&A, &B, &C}) ASSERT_TRUE(K->Connect(&Source));
  for (auto* K : {&A, &B, &C}) {
    ASSERT_EQ(K->Log.size(), 1u);
    EXPECT_TRUE(K->Log[0].Announcement);
    K->Log.clear();
  }
  B.Answer = {hrPushBack};
  Source.Send(7);
  // The worked example of a pass: B pushes back and is served last from then on.
  EXPECT_EQ(Labels(Source), "CAB");
  ASSERT_EQ(C.Log.size(), 1u);
  EXPECT_EQ(C.Log[0].Value, 7);
  EXPECT_EQ(C.Log[0].Flags, TPXDispatchFlags{dfLast});
  EXPECT_EQ(A.Log[0].Flags, TPXDispatchFlags{});
  B.Answer = {};
  A.Log.clear();
  B.Log.clear();
  Source.Send(8);
  ASSERT_EQ(B.Log.size(), 1u);
  EXPECT_EQ(B.Log[0].Flags, TPXDispatchFlags{dfLast}) << "the pushed-back sink comes last";

  // A pass that Send did not start has no value to hand out.
  A.Log.clear();
  Source.SendData(9, 0);
  EXPECT_TRUE(A.Log.empty());
}

// Sending again from a handler carries the inner value to the inner pass only; a link made from
// a handler is announced, not handed the value in flight.
TEST_F(PinTest, AValueSourceKeepsEachPassItsOwnValue) {
  cp::TComponent Owner(nullptr);
  TPXValueSourcePin<TIntValues> Source(&Owner);
  TNotingSink A(&Owner, 'A'), Late(&Owner, 'L');
  ASSERT_TRUE(A.Connect(&Source));
  const int* OuterSeen = nullptr;
  const int* AfterInner = nullptr;
  A.OnValueDo = [&](int V) {
    if (V != 1) return;
    OuterSeen = Source.Sending();
    Source.Send(2);
    AfterInner = Source.Sending();
    Late.Connect(&Source);
  };
  const int One = 1;
  Source.Send(One);
  EXPECT_EQ(OuterSeen, &One);
  EXPECT_EQ(AfterInner, &One) << "the outer pass gets its value back";
  EXPECT_EQ(Source.Sending(), nullptr);
  ASSERT_EQ(A.Log.size(), 3u);  // the announcement, 1, then 2 from the inner pass
  EXPECT_EQ(A.Log[1].Value, 1);
  EXPECT_EQ(A.Log[2].Value, 2);
  ASSERT_EQ(Late.Log.size(), 1u);
  EXPECT_TRUE(Late.Log[0].Announcement);

  A.OnValueDo = [](int) { throw std::runtime_error("sink failed"); };
  EXPECT_THROW(Source.Send(3), std::runtime_error);
  EXPECT_EQ(Source.Sending(), nullptr) << "an error leaves no value behind";
}

// A sink class with a QueryInterface of its own, which stops answering for the stream when
// Closed; one that frees a pin from its query when Victim is set.
class TFussySink : public TPXValueSinkPin<TIntValues> {
  CP_CLASS(TFussySink, TPXValueSinkPin<TIntValues>)

 public:
  using TPXValueSinkPin::TPXValueSinkPin;
  cp::HRESULT QueryInterface(const cp::TGUID& IID, void** Obj) override {
    ++Queries;
    if (Victim && IID == TIntValues::IID) cp::FreeAndNil(*Victim);
    if (Closed && IID == TIntValues::IID) {
      *Obj = nullptr;
      return cp::E_NOINTERFACE;
    }
    return TPXValueSinkPin::QueryInterface(IID, Obj);
  }
  bool Closed = false;
  int Queries = 0;
  TPXPin** Victim = nullptr;
};

const cp::TClassInfo& TFussySink::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TFussySink>("TFussySink").Build();
  return Info;
}

// Counts the values an event hands it.
struct TCounter : cp::TObject {
  int N = 0;
  void Take(const int&) { ++N; }
  TPXValueSinkPin<TIntValues>::TValueEvent Event() {
    return TPXValueSinkPin<TIntValues>::TValueEvent::Bind<&TCounter::Take>(this);
  }
};

TEST_F(PinTest, AValueSourceAsksASinkWithItsOwnQueryEveryTime) {
  cp::TComponent Owner(nullptr);
  TPXValueSourcePin<TIntValues> Source(&Owner);
  // Sinks of three classes, interleaved, so that they meet in the answers kept per class.
  std::vector<std::unique_ptr<TValueReceiver<TIntValues>>> Plain;
  std::vector<std::unique_ptr<TNotingSink>> Noting;
  std::vector<std::unique_ptr<TFussySink>> Fussy;
  TCounter FussyValues;
  for (int I = 0; I < 16; ++I) {
    TPXSinkPin* K;
    if (I % 3 == 0) {
      Fussy.push_back(std::make_unique<TFussySink>(&Owner, FussyValues.Event()));
      K = Fussy.back().get();
    } else if (I % 3 == 1) {
      Noting.push_back(std::make_unique<TNotingSink>(&Owner, 'n'));
      K = Noting.back().get();
    } else {
      Plain.push_back(std::make_unique<TValueReceiver<TIntValues>>(&Owner));
      K = Plain.back()->Input();
    }
    ASSERT_TRUE(K->Connect(&Source));
  }
  const int F = static_cast<int>(Fussy.size());
  for (int V = 1; V <= 3; ++V) {
    std::vector<int> Before;
    for (auto& K : Fussy) Before.push_back(K->Queries);
    Source.Send(V);
    for (int I = 0; I < F; ++I) EXPECT_GT(Fussy[I]->Queries, Before[I]) << "asked for value " << V;
  }
  EXPECT_EQ(FussyValues.N, 3 * F);
  for (auto& K : Plain) EXPECT_EQ(K->Values, 3);
  for (auto& K : Noting) EXPECT_EQ(K->Log.size(), 1u + 3u);

  // Once one stops answering, it gets nothing more; the others go on.
  Fussy[0]->Closed = true;
  Source.Send(4);
  EXPECT_EQ(FussyValues.N, 3 * F + F - 1);
  for (auto& K : Plain) EXPECT_EQ(K->Values, 4);
}

// Counts its queries but has its class information say that it keeps TPXPin's QueryInterface:
// the source keeps the answer for the class, so only the first value asks.
class TClaimingSink : public TFussySink {
  CP_CLASS(TClaimingSink, TFussySink)

 public:
  using TFussySink::TFussySink;
  template <class T>
  static constexpr uint32_t ClassTraits() {
    return TPXSinkPin::ClassTraits<TPXValueSinkPin<TIntValues>>();
  }
};

const cp::TClassInfo& TClaimingSink::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TClaimingSink>("TClaimingSink").Build();
  return Info;
}

// Derived from a class that keeps the query, with a query of its own and no class information:
// it answers its parent's information, which does not know of the override.
class TUndeclaredSink : public TPXValueSinkPin<TIntValues> {
 public:
  using TPXValueSinkPin::TPXValueSinkPin;
  cp::HRESULT QueryInterface(const cp::TGUID& IID, void** Obj) override {
    ++Queries;
    return TPXValueSinkPin::QueryInterface(IID, Obj);
  }
  int Queries = 0;
};

TEST_F(PinTest, AValueSourceKeepsTheAnswerOfAClassThatKeepsTheQuery) {
  constexpr uint32_t Keeps = TPXSinkPin::ctKeepsQuery;
  EXPECT_EQ(TPXSinkPin::StaticClass().Traits & Keeps, Keeps);
  EXPECT_EQ(TPXValueSinkPin<TIntValues>::StaticClass().Traits & Keeps, Keeps);
  EXPECT_EQ(TNotingSink::StaticClass().Traits & Keeps, Keeps);
  EXPECT_EQ(TFussySink::StaticClass().Traits & Keeps, 0u);

  // What the class information says is what the source does: the claiming class is asked for
  // the link only, the fussy and the undeclared ones for every value.
  cp::TComponent Owner(nullptr);
  TPXValueSourcePin<TIntValues> Source(&Owner);
  TCounter Claimed, Fussed, Undeclared;
  TClaimingSink C1(&Owner, Claimed.Event()), C2(&Owner, Claimed.Event());
  TFussySink F(&Owner, Fussed.Event());
  TUndeclaredSink U(&Owner, Undeclared.Event());
  TValueReceiver<TIntValues> Plain(&Owner);
  for (TPXSinkPin* K : std::initializer_list<TPXSinkPin*>{&C1, &F, &C2, &U, Plain.Input()})
    ASSERT_TRUE(K->Connect(&Source));
  C1.Queries = C2.Queries = F.Queries = U.Queries = 0;
  for (int V = 1; V <= 5; ++V) Source.Send(V);
  EXPECT_EQ(C1.Queries + C2.Queries, 0) << "answered from the class's interface tables";
  EXPECT_EQ(F.Queries, 5);
  EXPECT_EQ(U.Queries, 5);
  EXPECT_EQ(Claimed.N, 10);
  EXPECT_EQ(Fussed.N, 5);
  EXPECT_EQ(Undeclared.N, 5);
  EXPECT_EQ(Plain.Values, 5);
}

TEST_F(PinTest, AQueryThatFreesTheSourceEndsThePass) {
  cp::TComponent Owner(nullptr);
  auto* Source = new TPXValueSourcePin<TIntValues>(&Owner);
  TFussySink Sink(&Owner);
  TValueReceiver<TIntValues> Other(&Owner);
  ASSERT_TRUE(Sink.Connect(Source));
  ASSERT_TRUE(Other.Input()->Connect(Source));
  TPXPin* Victim = Source;
  Sink.Victim = &Victim;
  Source->Send(1);  // the first sink served asks, and frees the source
  EXPECT_EQ(Victim, nullptr);
  EXPECT_FALSE(Sink.IsConnected());
  EXPECT_FALSE(Other.Input()->IsConnected());
  Sink.Victim = nullptr;
}

// Two value streams of one value type, served by one class of sink: the stream tells them apart.
PLX_VALUE_STREAM(TCelsius, "{7C1A0020-3B5E-4F00-9A10-000000000020}", double);
PLX_VALUE_STREAM(TPascal, "{7C1A0021-3B5E-4F00-9A10-000000000021}", double);

class TWeatherSink : public TPXSinkPin, public IPXValueSink<TCelsius>, public IPXValueSink<TPascal> {
  CP_CLASS(TWeatherSink, TPXSinkPin, IPXValueSink<TCelsius>, IPXValueSink<TPascal>)

 public:
  using TPXSinkPin::TPXSinkPin;
  TPXHandlerResult ReceiveValue(TCelsius, const double& V, TPXDispatchFlags) override {
    Celsius = V;
    return {};
  }
  TPXHandlerResult ReceiveValue(TPascal, const double& V, TPXDispatchFlags) override {
    Pascal = V;
    return {};
  }
  void ReceiveLinked(TCelsius, TPXSourcePin*) override {}
  void ReceiveLinked(TPascal, TPXSourcePin*) override {}
  double Celsius = 0, Pascal = 0;
};

const cp::TClassInfo& TWeatherSink::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TWeatherSink>("TWeatherSink").Build();
  return Info;
}

TEST_F(PinTest, StreamsOfOneValueTypeStayApart) {
  cp::TComponent Owner(nullptr);
  TPXValueSourcePin<TCelsius> Temperature(&Owner);
  TPXValueSourcePin<TPascal> Pressure(&Owner);
  TWeatherSink ByTemperature(&Owner), ByPressure(&Owner);
  ASSERT_TRUE(ByTemperature.Connect(&Temperature));
  ASSERT_TRUE(ByPressure.Connect(&Pressure));
  Temperature.Send(21.5);
  Pressure.Send(101325.0);
  EXPECT_EQ(ByTemperature.Celsius, 21.5);
  EXPECT_EQ(ByTemperature.Pascal, 0);
  EXPECT_EQ(ByPressure.Pascal, 101325.0);
  EXPECT_EQ(ByPressure.Celsius, 0);
}

// A GUID names one value stream. Pins of another stream declared with a GUID already taken
// (a copied GUID) are refused when made, whichever kind comes first, so that no two such pins
// can ever be linked. Each row has a GUID of its own: a GUID stays taken while the program runs.
PLX_VALUE_STREAM(TClashDoubles1, "{7C1A00C0-3B5E-4F00-9A10-0000000000C0}", double);
PLX_VALUE_STREAM(TClashStrings1, "{7C1A00C0-3B5E-4F00-9A10-0000000000C0}", std::string);
PLX_VALUE_STREAM(TClashDoubles2, "{7C1A00C1-3B5E-4F00-9A10-0000000000C1}", double);
PLX_VALUE_STREAM(TClashStrings2, "{7C1A00C1-3B5E-4F00-9A10-0000000000C1}", std::string);
PLX_VALUE_STREAM(TClashCelsius, "{7C1A00C2-3B5E-4F00-9A10-0000000000C2}", double);
PLX_VALUE_STREAM(TClashKelvin, "{7C1A00C2-3B5E-4F00-9A10-0000000000C2}", double);
PLX_VALUE_STREAM(TClashInts, "{7C1A00C3-3B5E-4F00-9A10-0000000000C3}", int);
PLX_VALUE_STREAM(TClashVectors, "{7C1A00C3-3B5E-4F00-9A10-0000000000C3}", std::vector<int>);

using TPinMaker = std::unique_ptr<TPXPin> (*)(cp::TComponent* Owner);
template <class S>
std::unique_ptr<TPXPin> MakeValueSource(cp::TComponent* Owner) {
  return std::make_unique<TPXValueSourcePin<S>>(Owner);
}
template <class S>
std::unique_ptr<TPXPin> MakeValueSink(cp::TComponent* Owner) {
  return std::make_unique<TPXValueSinkPin<S>>(Owner);
}

TEST_F(PinTest, AValueStreamsGuidIsItsOwn) {
  struct TCase {
    const char* What;
    TPinMaker First;
    TPinMaker Second;
    TPinMaker FirstAgain;  // another pin of the first stream
    const char* Message;
  };
  const TCase Cases[] = {
      {"a source, then a sink of another type", &MakeValueSource<TClashDoubles1>,
       &MakeValueSink<TClashStrings1>, &MakeValueSink<TClashDoubles1>,
       "Value streams TClashDoubles1 and TClashStrings1 share the GUID "
       "{7C1A00C0-3B5E-4F00-9A10-0000000000C0}: give each its own"},
      {"a sink, then a source of another type", &MakeValueSink<TClashStrings2>,
       &MakeValueSource<TClashDoubles2>, &MakeValueSource<TClashStrings2>,
       "Value streams TClashStrings2 and TClashDoubles2 share the GUID "
       "{7C1A00C1-3B5E-4F00-9A10-0000000000C1}: give each its own"},
      {"two sources of one type", &MakeValueSource<TClashCelsius>,
       &MakeValueSource<TClashKelvin>, &MakeValueSink<TClashCelsius>,
       "Value streams TClashCelsius and TClashKelvin share the GUID "
       "{7C1A00C2-3B5E-4F00-9A10-0000000000C2}: give each its own"},
      {"two sinks", &MakeValueSink<TClashInts>, &MakeValueSink<TClashVectors>,
       &MakeValueSink<TClashInts>,
       "Value streams TClashInts and TClashVectors share the GUID "
       "{7C1A00C3-3B5E-4F00-9A10-0000000000C3}: give each its own"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    cp::TComponent Owner(nullptr);
    std::unique_ptr<TPXPin> First = C.First(&Owner);
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
      try {
        C.Second(&Owner);
        ADD_FAILURE() << "a pin of the second stream was made";
      } catch (const cp::EInvalidOperation& E) {
        EXPECT_EQ(E.Message(), C.Message);
      }
    }
    // The first stream keeps its GUID, also once its pins are gone; it may have any number.
    First.reset();
    EXPECT_THROW(C.Second(&Owner), cp::EInvalidOperation);
    std::vector<std::unique_ptr<TPXPin>> More;
    for (int I = 0; I < 3; ++I) EXPECT_NO_THROW(More.push_back(C.FirstAgain(&Owner)));
    EXPECT_NO_THROW(More.push_back(C.First(&Owner)));
  }
}

// The user's case: had both pins been made, the sink of strings would have been handed the
// source's double. The component that would have held the sink is not made; the source made
// first keeps working for its own sinks.
TEST_F(PinTest, ASinkOfACopiedGuidIsNeverHandedAnotherType) {
  cp::TComponent Owner(nullptr);
  TValueSender<TClashDoubles1> Sender(&Owner);
  const int32_t Components = Owner.ComponentCount();
  EXPECT_THROW(cp::TComponent::Create<TValueReceiver<TClashStrings1>>(&Owner),
               cp::EInvalidOperation);
  EXPECT_EQ(Owner.ComponentCount(), Components) << "the receiver is not left in its owner";
  TValueReceiver<TClashDoubles1> Right(&Owner);
  ASSERT_TRUE(Right.Input()->Connect(Sender.Output()));
  const double Value = 2.5;
  Right.Expected = &Value;
  Sender.Output()->Send(Value);
  EXPECT_EQ(Right.Values, 1);
  EXPECT_EQ(Right.Wrong, 0);
}

// A sink whose class answers a value stream's GUID with an interface of its own (a GUID copied
// into a hand-written stream, which no value pin's construction sees): the value source refuses
// the link rather than hand the sink a value as that interface.
PLX_VALUE_STREAM(TClaimedStrings, "{7C1A00C4-3B5E-4F00-9A10-0000000000C4}", std::string);

struct IForeignLevels : virtual cp::IUnknown {
  static constexpr cp::TGUID IID = TClaimedStrings::IID;
  virtual void Put(int32_t Value) = 0;
};

class TForeignSink : public TPXSinkPin, public IForeignLevels {
  CP_CLASS(TForeignSink, TPXSinkPin, IForeignLevels)

 public:
  using TPXSinkPin::TPXSinkPin;
  void Put(int32_t) override { ++Puts; }
  int Puts = 0;
};

const cp::TClassInfo& TForeignSink::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TForeignSink>("TForeignSink").Build();
  return Info;
}

TEST_F(PinTest, AValueSourceRefusesASinkOfAnotherInterfaceWithItsGuid) {
  cp::TComponent Owner(nullptr);
  TPXValueSourcePin<TClaimedStrings> Source(&Owner);
  TForeignSink Foreign(&Owner);
  TValueReceiver<TClaimedStrings> Right(&Owner);
  EXPECT_FALSE(Foreign.CanLinkWith(&Source));
  ASSERT_FALSE(Foreign.Connect(&Source)) << "a string would reach it as an IForeignLevels";
  EXPECT_EQ(Source.SinkCount(), 0);
  ASSERT_TRUE(Right.Input()->Connect(&Source));
  Source.Send(std::string("reading"));
  EXPECT_EQ(Right.Values, 1);
  EXPECT_EQ(Foreign.Puts, 0);
}

// Value pins have class information like any pin: a name, their ancestry, their interface,
// their place in the registry; their owners publish them, name them and list them.
TEST_F(PinTest, ValuePinsAreNamedPublishedAndListedLikeAnyPin) {
  using TSource = TPXValueSourcePin<TDoubleValues>;
  using TSink = TPXValueSinkPin<TDoubleValues>;
  EXPECT_EQ(TSource::StaticClass().Name, "TPXValueSourcePin<TDoubleValues>");
  EXPECT_EQ(TSink::StaticClass().Name, "TPXValueSinkPin<TDoubleValues>");
  EXPECT_TRUE(TSource::StaticClass().InheritsFrom(&TPXSourcePin::StaticClass()));
  EXPECT_TRUE(TSink::StaticClass().InheritsFrom(&TPXSinkPin::StaticClass()));
  EXPECT_NE(&TSource::StaticClass(), &TPXValueSourcePin<TIntValues>::StaticClass());
  cp::RegisterClass(TSink::StaticClass());
  EXPECT_EQ(cp::GetClass("TPXValueSinkPin<TDoubleValues>"), &TSink::StaticClass());
  cp::UnRegisterClass(TSink::StaticClass());

  auto* Module = cp::TDataModule::CreateNew<cp::TDataModule>(cp::Application);
  Module->SetName("Module1");
  auto* Sender = cp::TComponent::Create<TValueSender<TDoubleValues>>(Module);
  Sender->SetName("Sender1");
  auto* Ints = cp::TComponent::Create<TValueSender<TIntValues>>(Module);
  Ints->SetName("Ints1");
  auto* R1 = cp::TComponent::Create<TValueReceiver<TDoubleValues>>(Module);
  R1->SetName("Receiver1");
  auto* R2 = cp::TComponent::Create<TValueReceiver<TIntValues>>(Module);
  R2->SetName("Receiver2");

  const cp::TPropInfo* Prop = cp::GetPropInfo(Sender->ClassType(), "Output");
  ASSERT_NE(Prop, nullptr);
  EXPECT_EQ(Prop->Kind, cp::tkClass);
  EXPECT_EQ(Prop->PropClass, &TSource::StaticClass());
  EXPECT_EQ(PinPathName(Sender->Output(), ".", false, true), "Sender1.Output");
  void* Obj = nullptr;
  EXPECT_EQ(R1->Input()->QueryInterface(TDoubleValues::IID, &Obj), cp::S_OK);
  EXPECT_EQ(R1->Input()->QueryInterface(TIntValues::IID, &Obj), cp::E_NOINTERFACE);

  // The sinks a source could feed, and the sources a sink could take.
  cp::TStringList Candidates;
  CollectPinsInRoot(Candidates, Sender->Output(), ".", true, true);
  ASSERT_EQ(Candidates.Count(), 1);
  EXPECT_EQ(Candidates.Strings(0), "Receiver1.Input");
  cp::TStringList Sources;
  CollectPinsInRoot(Sources, R2->Input(), ".", true, true);
  ASSERT_EQ(Sources.Count(), 1);
  EXPECT_EQ(Sources.Strings(0), "Ints1.Output");

  EXPECT_TRUE(R1->Input()->ConnectByName(nullptr, "Sender1.Output", false, true));
  EXPECT_FALSE(R2->Input()->ConnectByName(nullptr, "Sender1.Output", false, true));
  EXPECT_EQ(R1->Input()->SourceStreamName, "TDoubleValues") << "the stream names itself";
  cp::Free(Module);
}

}  // namespace
}  // namespace plexa::test
