// Linking calls into code that pin classes may override: interface queries, the type tests, the
// dependency test, the announcement and the handler it runs. Any of them may free either end.
// For every such call of a sink's Connect, at every position, with each end freed there: no
// freed pin is touched again (the sanitizers watch), and the end that lives is left unlinked
// and usable.
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <plexa/pins/tests/TestPins.h>

namespace plexa::test {
namespace {

// Notes every overridable call that the two pins below receive; at the chosen one (its kind and
// its position among the calls of that kind) it frees the chosen pin.
struct TTrap {
  std::vector<std::pair<std::string, int>> Seen;  // kind, position (from 1)
  std::string Kind;
  int At = 0;
  TPXPin* Victim = nullptr;
  bool Sprung = false;
  std::function<void(TPXPin*)> BeforeFree;  // lets the victim's component forget it

  void Hit(const std::string& What) {
    int N = 1;
    for (const auto& [K, P] : Seen)
      if (K == What) N = P + 1;
    Seen.emplace_back(What, N);
    if (!Sprung && What == Kind && N == At && Victim) {
      Sprung = true;
      TPXPin* V = std::exchange(Victim, nullptr);
      if (BeforeFree) BeforeFree(V);
      V->Free();
    }
  }
};

TTrap* Trap = nullptr;

// Runs the base operation, then lets the trap fire, and answers what the base answered: an
// override that frees its own pin touches nothing of it afterwards.
template <class F>
auto Trapped(const char* Kind, F Base) {
  auto Answer = Base();
  if (Trap) Trap->Hit(Kind);
  return Answer;
}

// A source that serves the value stream and implements it, so that the sink below, which has a
// stream type of its own, queries it as well.
class TTrapSource : public TValueSource {
  CP_CLASS(TTrapSource, TValueSource)

 public:
  explicit TTrapSource(cp::TComponent* AOwner) : TValueSource(AOwner) {
    OnCall = [](IPXPin*, TPXDispatchFlags) {
      if (Trap) Trap->Hit("source handler");
    };
  }
  cp::HRESULT QueryInterface(const cp::TGUID& IID, void** Obj) override {
    return Trapped("source QueryInterface", [&] { return TValueSource::QueryInterface(IID, Obj); });
  }
  bool IsCompatibleWith(TPXPin* Pin) override {
    return Trapped("source IsCompatibleWith", [&] { return TValueSource::IsCompatibleWith(Pin); });
  }
  bool MatchesStreamType(TPXPin* Pin) override {
    return Trapped("source MatchesStreamType",
                   [&] { return TValueSource::MatchesStreamType(Pin); });
  }
  bool DependsOn(TPXPin* Pin) override {
    return Trapped("source DependsOn", [&] { return TValueSource::DependsOn(Pin); });
  }
  void NotifyLinked(TPXSinkPin* Sink, TPXStreamHandler Handler) override {
    TValueSource::NotifyLinked(Sink, Handler);
    if (Trap) Trap->Hit("source NotifyLinked");
  }
};

class TTrapSink : public TUpstreamSink {
  CP_CLASS(TTrapSink, TUpstreamSink)

 public:
  using TUpstreamSink::TUpstreamSink;
  cp::HRESULT QueryInterface(const cp::TGUID& IID, void** Obj) override {
    return Trapped("sink QueryInterface", [&] { return TUpstreamSink::QueryInterface(IID, Obj); });
  }
  bool IsCompatibleWith(TPXPin* Pin) override {
    return Trapped("sink IsCompatibleWith", [&] { return TUpstreamSink::IsCompatibleWith(Pin); });
  }
  bool MatchesStreamType(TPXPin* Pin) override {
    return Trapped("sink MatchesStreamType",
                   [&] { return TUpstreamSink::MatchesStreamType(Pin); });
  }
  bool CanLinkWith(TPXPin* Pin) override {
    return Trapped("sink CanLinkWith", [&] { return TUpstreamSink::CanLinkWith(Pin); });
  }
  bool CanConnectTo(TPXPin* Pin) override {
    return Trapped("sink CanConnectTo", [&] { return TUpstreamSink::CanConnectTo(Pin); });
  }
  bool AcceptsPin(TPXPin* Pin) override {
    return Trapped("sink AcceptsPin", [&] { return TUpstreamSink::AcceptsPin(Pin); });
  }
};

const cp::TClassInfo& TTrapSource::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TTrapSource>("TTrapSource").Build();
  return Info;
}
const cp::TClassInfo& TTrapSink::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TTrapSink>("TTrapSink").Build();
  return Info;
}

class LinkLifetimeTest : public PinTest {
 protected:
  void TearDown() override {
    Trap = nullptr;
    PinTest::TearDown();
  }
  cp::TComponent Owner{nullptr};
};

TEST_F(LinkLifetimeTest, AnEndFreedAtAnyCallOfConnectIsNeverTouchedAgain) {
  // The calls that one link makes, in order.
  TTrap Record;
  Trap = &Record;
  {
    TTrapSource Source(&Owner);
    TTrapSink Sink(&Owner);
    ASSERT_TRUE(Sink.Connect(&Source));
    Trap = nullptr;
  }
  const std::vector<std::pair<std::string, int>> Calls = Record.Seen;
  // Queries both ways, the type tests, the dependency test, the announcement and its handler.
  for (const char* Kind : {"sink QueryInterface", "source QueryInterface", "sink CanConnectTo",
                           "sink CanLinkWith", "source MatchesStreamType", "source DependsOn",
                           "source NotifyLinked", "source handler"}) {
    bool Found = false;
    for (const auto& C : Calls) Found = Found || C.first == Kind;
    EXPECT_TRUE(Found) << Kind;
  }

  int Cases = 0;
  for (const auto& [Kind, At] : Calls)
    for (bool FreeSink : {true, false}) {
      SCOPED_TRACE(Kind + " #" + std::to_string(At) + ", freeing the " +
                   (FreeSink ? "sink" : "source"));
      auto* Source = new TTrapSource(&Owner);
      auto* Sink = new TTrapSink(&Owner);
      TTrap T;
      T.Kind = Kind;
      T.At = At;
      T.Victim = FreeSink ? static_cast<TPXPin*>(Sink) : Source;
      Trap = &T;
      const bool Linked = Sink->Connect(Source);
      Trap = nullptr;
      ASSERT_TRUE(T.Sprung);
      ++Cases;
      if (FreeSink) {
        // The source holds no record of the freed sink and sends to nobody.
        EXPECT_EQ(Source->SinkCount(), 0);
        Source->Calls.clear();
        Source->SendData(7, 0);
        EXPECT_TRUE(Source->Calls.empty());
        EXPECT_EQ(Source->Links.Count(), 0);
        Source->Free();
      } else {
        // The sink points at nothing and links to another source as usual.
        EXPECT_EQ(Sink->SourcePin, nullptr);
        EXPECT_FALSE(Sink->IsConnected());
        TTrapSource Other(&Owner);
        EXPECT_TRUE(Sink->Connect(&Other));
        EXPECT_EQ(Other.SinkCount(), 1);
        Sink->Free();
        EXPECT_EQ(Other.SinkCount(), 0);
      }
      // An end freed before the announcement leaves no link, and Connect says so; the
      // announcement comes once the link is made, and Connect answers true whatever it does.
      const bool Announced = Kind == "source NotifyLinked" || Kind == "source handler";
      if (!Announced) {
        EXPECT_FALSE(Linked);
      }
    }
  EXPECT_EQ(Cases, static_cast<int>(Calls.size()) * 2);
  std::printf("linking makes %zu overridable calls; %d cases, each end freed at each\n",
              Calls.size(), Cases);
}

// The type tests on their own, as the candidate walk of a name lookup runs them.
TEST_F(LinkLifetimeTest, TheTypeTestsStopAtAFreedEnd) {
  using TTest = bool (*)(TPXPin&, TPXPin*);
  const std::pair<const char*, TTest> Tests[] = {
      {"CanLinkWith", [](TPXPin& A, TPXPin* B) { return A.CanLinkWith(B); }},
      {"CanConnectTo", [](TPXPin& A, TPXPin* B) { return A.CanConnectTo(B); }},
      {"IsCompatibleWith", [](TPXPin& A, TPXPin* B) { return A.IsCompatibleWith(B); }},
      {"MatchesStreamType", [](TPXPin& A, TPXPin* B) { return A.MatchesStreamType(B); }},
  };
  for (const auto& [Name, Test] : Tests)
    for (bool AskSink : {true, false}) {
      TTrap Record;
      Trap = &Record;
      {
        TTrapSource Source(&Owner);
        TTrapSink Sink(&Owner);
        AskSink ? Test(Sink, &Source) : Test(Source, &Sink);
        Trap = nullptr;
      }
      for (const auto& [Kind, At] : Record.Seen)
        for (bool FreeSink : {true, false}) {
          SCOPED_TRACE(std::string(AskSink ? "sink " : "source ") + Name + ": " + Kind + " #" +
                       std::to_string(At) + ", freeing the " + (FreeSink ? "sink" : "source"));
          auto* Source = new TTrapSource(&Owner);
          auto* Sink = new TTrapSink(&Owner);
          TTrap T;
          T.Kind = Kind;
          T.At = At;
          T.Victim = FreeSink ? static_cast<TPXPin*>(Sink) : Source;
          Trap = &T;
          const bool Answer = AskSink ? Test(*Sink, Source) : Test(*Source, Sink);
          Trap = nullptr;
          EXPECT_TRUE(T.Sprung);
          // Only the outermost call, which the trap sees last, frees an end after the answer is
          // made; before that, a freed end means no.
          if (std::make_pair(Kind, At) != Record.Seen.back()) {
            EXPECT_FALSE(Answer);
          }
          cp::Free(FreeSink ? static_cast<TPXPin*>(Source) : Sink);
        }
    }
}

// Linking by name: the candidate walk runs the type tests of the pin that looks, and then links.
// The full walk of the candidates as well.
TEST_F(LinkLifetimeTest, AnEndFreedWhileANameIsResolvedIsNeverTouchedAgain) {
  cp::TComponent Root(nullptr);
  enum TLook { SinkLooks, SourceLooks, SinkCollects };
  for (TLook How : {SinkLooks, SourceLooks, SinkCollects}) {
    // Hosts publish the pins, as components do; a freed pin is taken from its host first.
    auto Make = [&](THost*& A, THost*& B) {
      A = cp::TComponent::Create<THost>(&Root);
      A->SetName("A");
      A->Input = new TTrapSink(A);
      B = cp::TComponent::Create<THost>(&Root);
      B->SetName("B");
      B->Output = new TTrapSource(B);
    };
    auto Look = [&](THost* A, THost* B) {
      cp::TStringList Candidates;
      switch (How) {
        case SinkLooks:
          A->Input->ConnectByName(nullptr, "B.Output", true, true);
          break;
        case SourceLooks:
          B->Output->ConnectByName(nullptr, "A.Input", true, true);
          break;
        case SinkCollects:
          CollectPinsInRoot(Candidates, A->Input, ".", false, true);
          break;
      }
    };
    TTrap Record;
    THost *A, *B;
    Make(A, B);
    Trap = &Record;
    Look(A, B);
    Trap = nullptr;
    ASSERT_EQ(B->Output->SinkCount(), How == SinkCollects ? 0 : 1);
    A->Free();
    B->Free();

    for (const auto& [Kind, At] : Record.Seen)
      for (bool FreeSink : {true, false}) {
        SCOPED_TRACE(std::string(How == SinkLooks     ? "the sink looks: "
                                 : How == SourceLooks ? "the source looks: "
                                                      : "the sink collects: ") + Kind +
                     " #" + std::to_string(At) + ", freeing the " + (FreeSink ? "sink" : "source"));
        Make(A, B);
        TTrap T;
        T.Kind = Kind;
        T.At = At;
        T.Victim = FreeSink ? static_cast<TPXPin*>(A->Input) : B->Output;
        T.BeforeFree = [&](TPXPin* V) {
          if (V == A->Input) A->Input = nullptr;
          if (V == B->Output) B->Output = nullptr;
        };
        Trap = &T;
        Look(A, B);
        Trap = nullptr;
        EXPECT_TRUE(T.Sprung);
        if (FreeSink) {
          EXPECT_EQ(B->Output->SinkCount(), 0);
        } else {
          EXPECT_EQ(A->Input->SourcePin, nullptr);
          EXPECT_FALSE(A->Input->IsConnected());
        }
        A->Free();  // takes a name still pending with it
        B->Free();
      }
  }
}

}  // namespace
}  // namespace plexa::test
