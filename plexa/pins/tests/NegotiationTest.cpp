// Linking a sink whose class answers interface queries from its tables: the source's handler for
// the record, its stream name and its handler for the announcement come from one walk of the
// source's stream types, and the walk's answer is kept for the sink's class. Compared here with
// the three walks that a sink with a QueryInterface of its own gets, and with plain walks, on
// random stream types (a test-only build, Seams.h, plants a fault in each to show that the
// comparison sees it).
#include <plexa/pins/tests/Seams.h>
#include <plexa/pins/tests/TestPins.h>
#include <plexa/testcomponents/STestComponent.h>

#include <random>
#include <sstream>

namespace plexa::test {
namespace {

struct IThirdStream : virtual cp::IUnknown {  // served by sources, implemented by no sink
  static constexpr cp::TGUID IID = cp::MakeGUID("{5A1E0003-0000-4000-8000-000000000003}");
};

class TBothSink : public TPXSinkPin, public IValueStream, public IOtherStream {
  CP_CLASS(TBothSink, TPXSinkPin, IValueStream, IOtherStream)

 public:
  using TPXSinkPin::TPXSinkPin;
  void Put(int32_t) override {}
};

// Base with a QueryInterface of its own that answers as TPXPin's does, counting the queries.
template <class Base>
class TAsking : public Base {
  CP_CLASS(TAsking, Base)

 public:
  using Base::Base;
  cp::HRESULT QueryInterface(const cp::TGUID& IID, void** Obj) override {
    ++Queries;
    return TPXPin::QueryInterface(IID, Obj);
  }
  int Queries = 0;
};

// A class without class information of its own: what it overrides is unknown.
class TUndeclared : public TValueSink {
 public:
  using TValueSink::TValueSink;
};

}  // namespace

const cp::TClassInfo& TBothSink::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TBothSink>("TBothSink").Build();
  return Info;
}
template <class Base>
const cp::TClassInfo& TAsking<Base>::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TAsking>("TAsking<" + Base::StaticClass().Name + ">").Build();
  return Info;
}

namespace {

// Everything a link leaves behind that the walks decide.
struct TOutcome {
  bool Linked = false;
  TPXStreamHandler Record, Own;
  std::string StreamName, SourceStreamName;
  std::vector<int> Announcements;  // which handler of the source ran, per call
  bool operator==(const TOutcome&) const = default;
};

std::string Shown(const TOutcome& O) {
  std::ostringstream S;
  S << "linked " << O.Linked << ", record handler set " << bool(O.Record) << ", own set "
    << bool(O.Own) << ", stream name '" << O.StreamName << "', source stream name '"
    << O.SourceStreamName << "', announced by";
  for (int H : O.Announcements) S << ' ' << H;
  return S.str();
}

// The source serves Types in order, handler 1 for the first, 2 for the others, and none for those
// that Absent names.
template <class Sink>
TOutcome Link(const std::vector<cp::TGUID>& Types, const std::vector<bool>& Absent) {
  cp::TComponent Owner(nullptr);
  TLogSource S(&Owner, {});
  for (size_t I = 0; I < Types.size(); ++I)
    S.AddStreamType(Types[I], Absent[I] ? TPXStreamHandler() : I == 0 ? S.Handler1() : S.Handler2());
  Sink K(&Owner);
  TOutcome O;
  O.Linked = K.Connect(&S);
  if (O.Linked) O.Record = S.SinkHandler(0);
  O.Own = K.Handler;
  O.StreamName = K.StreamName;
  O.SourceStreamName = K.SourceStreamName;
  for (const TCall& C : S.Calls) O.Announcements.push_back(C.Handler);
  K.Connect(nullptr);
  return O;
}

using NegotiationTest = PinTest;

// The classes that the project's sinks are of take the one walk; a class with a query of its own,
// or without class information of its own, takes the three.
TEST_F(NegotiationTest, SinksThatKeepTheBaseQueryTakeTheOneWalk) {
  cp::TComponent Owner(nullptr);
  EXPECT_TRUE(TValueSink(&Owner).KeepsQuery());
  EXPECT_TRUE(TPlainSink(&Owner).KeepsQuery());
  EXPECT_TRUE(TBothSink(&Owner).KeepsQuery());
  EXPECT_TRUE(TTestComboSinkPin(&Owner, {}, {}, {}).KeepsQuery());
  EXPECT_FALSE(TAsking<TValueSink>(&Owner).KeepsQuery());
  EXPECT_FALSE(TUndeclared(&Owner).KeepsQuery());
}

// Random stream types on the source against sinks of each interface set: the one walk leaves what
// the three leave, and the asking sink is asked what the three walks ask.
bool SameOutcomes(int Cases, std::string& Failure) {
  const cp::TGUID Pool[] = {IValueStream::IID, IOtherStream::IID, IThirdStream::IID};
  RegisterStreamName(IValueStream::IID, "Values");
  RegisterStreamName(IThirdStream::IID, "Third");  // IOtherStream stays unnamed
  std::mt19937 Random(19);
  for (int Case = 0; Case < Cases; ++Case) {
    std::vector<cp::TGUID> Types;
    std::vector<bool> Absent;
    const int N = static_cast<int>(Random() % 4);
    for (int I = 0; I < N; ++I) {
      Types.push_back(Pool[Random() % 3]);
      Absent.push_back(Random() % 4 == 0);
    }
    const auto Compare = [&](const char* Class, const TOutcome& One, const TOutcome& Three) {
      if (One == Three) return true;
      Failure = std::string(Class) + " in case " + std::to_string(Case) + ": one walk: " +
                Shown(One) + "; three walks: " + Shown(Three);
      return false;
    };
    if (!Compare("TValueSink", Link<TValueSink>(Types, Absent),
                 Link<TAsking<TValueSink>>(Types, Absent)) ||
        !Compare("TOtherSink", Link<TOtherSink>(Types, Absent),
                 Link<TAsking<TOtherSink>>(Types, Absent)) ||
        !Compare("TPlainSink", Link<TPlainSink>(Types, Absent),
                 Link<TAsking<TPlainSink>>(Types, Absent)) ||
        !Compare("TBothSink", Link<TBothSink>(Types, Absent),
                 Link<TAsking<TBothSink>>(Types, Absent)) ||
        !Compare("TUpstreamSink", Link<TUpstreamSink>(Types, Absent),
                 Link<TAsking<TUpstreamSink>>(Types, Absent)))
      return false;
  }
  return true;
}

TEST_F(NegotiationTest, OneWalkLinksAsThreeWalksDo) {
  std::string Failure;
  EXPECT_TRUE(SameOutcomes(400, Failure)) << Failure;
  StreamTypeNames.Clear();
}

TEST_F(NegotiationTest, TheComparisonCatchesAPlantedFault) {
  detail::OneWalkTakesTheFirstType = true;
  std::string Failure;
  const bool Same = SameOutcomes(400, Failure);
  detail::OneWalkTakesTheFirstType = false;
  StreamTypeNames.Clear();
  EXPECT_FALSE(Same);
  EXPECT_NE(Failure, "");
}

// The asking sink is asked once per stream type tried in each of the source's three walks, and
// the one walk's sink would have been asked the same: its answers are the same each time.
TEST_F(NegotiationTest, AnAskingSinkIsAskedInEveryWalk) {
  cp::TComponent Owner(nullptr);
  TLogSource S(&Owner, {IThirdStream::IID, IOtherStream::IID, IValueStream::IID});
  TAsking<TValueSink> K(&Owner);
  ASSERT_TRUE(K.Connect(&S));
  // CanLinkWith: the source's match (3 tried); the record, the name, the announcement: 3 each.
  EXPECT_EQ(K.Queries, 12);
  EXPECT_EQ(S.SinkHandler(0), S.Handler2());
  K.Connect(nullptr);
}

// The searches of a source's stream types keep their answer for a sink whose class answers from
// its tables. Compared here with a plain search (the loop over the entries asking each) on random
// asks: two sources whose stream types grow between asks, sinks of five classes that keep the
// base query, their asking twins and a class without class information of its own. The asking
// sinks are asked what the plain search asks, every time.
int32_t PlainFirstType(TPXPin& Source, TPXPin* Sink) {
  for (int32_t I = 0; I < Source.StreamTypes->Count(); ++I)
    if (TPXPin::Supports(Sink, Source.StreamTypes->StreamTypeAt(I))) return I;
  return -1;
}

bool SameAnswers(int Cases, std::string& Failure) {
  const cp::TGUID Pool[] = {IValueStream::IID, IOtherStream::IID, IThirdStream::IID};
  std::mt19937 Random(23);
  for (int Case = 0; Case < Cases; ++Case) {
    cp::TComponent Owner(nullptr);
    TLogSource S1(&Owner, {}), S2(&Owner, {});
    TLogSource* Sources[] = {&S1, &S2};
    for (TLogSource* S : Sources)
      for (int I = static_cast<int>(Random() % 3); I > 0; --I)
        S->AddStreamType(Pool[Random() % 3], S->Handler1());
    TValueSink A(&Owner);
    TOtherSink B(&Owner);
    TPlainSink C(&Owner);
    TBothSink D(&Owner);
    TUpstreamSink E(&Owner);
    TUndeclared F(&Owner);
    TAsking<TValueSink> AA(&Owner);
    TAsking<TOtherSink> AB(&Owner);
    TAsking<TBothSink> AD(&Owner);
    TPXSinkPin* Sinks[] = {&A, &B, &C, &D, &E, &F, &AA, &AB, &AD};
    int* Queries[] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      &AA.Queries, &AB.Queries, &AD.Queries};
    for (int Step = 0; Step < 16; ++Step) {
      TLogSource& S = *Sources[Random() % 2];
      if (Random() % 5 == 0) {
        S.AddStreamType(Pool[Random() % 3], S.Handler2());
        continue;
      }
      const size_t K = Random() % std::size(Sinks);
      const int Before = Queries[K] ? *Queries[K] : 0;
      bool Alive = false;
      const int32_t First = S.FirstTypeSupportedBy(Sinks[K], Alive);
      const bool Matches = S.MatchesStreamType(Sinks[K]);
      const int Asked = Queries[K] ? *Queries[K] - Before : 0;
      const int32_t Plain = PlainFirstType(S, Sinks[K]);
      const int32_t Count = S.StreamTypes->Count();
      const bool PlainMatches = Count == 0 || Plain >= 0;
      const int PlainAsked = Queries[K] ? 2 * (Plain >= 0 ? Plain + 1 : Count) : 0;
      if (!Alive || First != Plain || Matches != PlainMatches || Asked != PlainAsked) {
        Failure = "case " + std::to_string(Case) + ", step " + std::to_string(Step) + ", sink " +
                  std::to_string(K) + ": first type " + std::to_string(First) + " (plain " +
                  std::to_string(Plain) + "), matches " + std::to_string(Matches) + " (plain " +
                  std::to_string(PlainMatches) + "), queries " + std::to_string(Asked) +
                  " (plain " + std::to_string(PlainAsked) + ")";
        return false;
      }
    }
  }
  return true;
}

TEST_F(NegotiationTest, KeptAnswersAreThoseOfThePlainSearch) {
  std::string Failure;
  EXPECT_TRUE(SameAnswers(400, Failure)) << Failure;
}

TEST_F(NegotiationTest, TheComparisonOfKeptAnswersCatchesAPlantedFault) {
  detail::KeptAnswersOutliveNewTypes = true;
  std::string Failure;
  const bool Same = SameAnswers(400, Failure);
  detail::KeptAnswersOutliveNewTypes = false;
  EXPECT_FALSE(Same);
  EXPECT_NE(Failure, "");
}

}  // namespace
}  // namespace plexa::test
