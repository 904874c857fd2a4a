// Random create, link, unlink, send, connect-by-name and destroy steps over a few sources and
// sinks, some of them taken from inside handlers, with the link invariants checked after every
// step: a sink names source S exactly while S holds one record for it, and no record, source
// reference or registry entry names a destroyed pin.
#include <random>
#include <set>

#include <plexa/pins/tests/TestPins.h>

namespace plexa::test {
namespace {

class PinModelTest : public PinTest {
 protected:
  void SetUp() override {
    Form = cp::TComponent::Create<cp::TForm>(cp::Application);
    Form->SetName("ModelForm");
  }
  void TearDown() override {
    while (!Hosts.empty()) DestroyHost(Pick(static_cast<int>(Hosts.size())));
    cp::Free(Form);
    PinTest::TearDown();
  }

  int Pick(int N) { return std::uniform_int_distribution<int>(0, N - 1)(Rng); }
  bool Chance(double P) { return std::bernoulli_distribution(P)(Rng); }
  bool IsAlive(const TPXPin* P) const { return Alive.count(P) != 0; }

  void NewHost() {
    // Hosts whose pins are all gone make room first, so that names stay few and get reused.
    for (size_t I = 0; I < Hosts.size(); ++I)
      if (!Hosts[I]->Output && !Hosts[I]->Input) {
        DestroyHost(static_cast<int>(I));
        break;
      }
    int K = 0;
    while (Form->FindComponent("H" + std::to_string(K))) ++K;
    const bool Out = Chance(0.35);
    THost* H = THost::Make(Form, "H" + std::to_string(K), Out, !Out || Chance(0.3));
    if (H->Output) {
      Alive.insert(H->Output);
      H->Output->OnCall = [this](IPXPin*, TPXDispatchFlags) { HandlerAction(); };
    }
    if (H->Input) Alive.insert(H->Input);
    Hosts.push_back(H);
  }
  void DestroyHost(int Index) {
    THost* H = Hosts[static_cast<size_t>(Index)];
    Hosts.erase(Hosts.begin() + Index);
    Alive.erase(H->Output);
    Alive.erase(H->Input);
    H->Free();
  }
  // Frees one pin while its host still publishes it; the host lets go of it afterwards.
  void DestroyPin(TPXPin* P) {
    for (THost* H : Hosts) {
      if (H->Output == P) {
        Alive.erase(P);
        cp::Free(H->Output);
        H->Output = nullptr;
        return;
      }
      if (H->Input == P) {
        Alive.erase(P);
        cp::Free(H->Input);
        H->Input = nullptr;
        return;
      }
    }
  }

  TLogSource* RandomSource() {
    std::vector<TLogSource*> All;
    for (THost* H : Hosts)
      if (H->Output && IsAlive(H->Output)) All.push_back(H->Output);
    return All.empty() ? nullptr : All[static_cast<size_t>(Pick(static_cast<int>(All.size())))];
  }
  TValueSink* RandomSink() {
    std::vector<TValueSink*> All;
    for (THost* H : Hosts)
      if (H->Input && IsAlive(H->Input)) All.push_back(H->Input);
    return All.empty() ? nullptr : All[static_cast<size_t>(Pick(static_cast<int>(All.size())))];
  }
  TPXPin* RandomPin() {
    if (Chance(0.5))
      if (TPXPin* P = RandomSource()) return P;
    return RandomSink();
  }
  std::string RandomName(const char* Property) {
    return "H" + std::to_string(Pick(10)) + "." + Property;
  }

  // What a handler may do in the middle of a pass or an announcement.
  void HandlerAction() {
    if (Depth >= 2 || !Chance(0.05)) return;
    ++Depth;
    ++Actions;
    struct TLeave {
      int& D;
      ~TLeave() { --D; }
    } Leave{Depth};
    switch (Pick(4)) {
      case 0:
        if (TValueSink* K = RandomSink()) K->Connect(nullptr);
        break;
      case 1:
        if (TPXPin* P = RandomPin()) DestroyPin(P);
        break;
      case 2:
        if (TValueSink* K = RandomSink())
          if (TLogSource* S = RandomSource()) K->Connect(S);
        break;
      case 3:
        if (TLogSource* S = RandomSource()) S->SendData(Pick(100), 0);
        break;
    }
  }

  void Step() {
    Actions = 0;
    TLogSource* S = RandomSource();
    TValueSink* K = RandomSink();
    // Weights: new host, destroy host, destroy pin, link, unlink, send, send, sink by name,
    // source by name, resolve.
    std::discrete_distribution<int> Op({3, 1, 1, 8, 2, 3, 3, 2, 2, 1});
    switch (Op(Rng)) {
      case 0:
        if (Alive.size() < 10) NewHost();
        break;
      case 1:
        if (!Hosts.empty()) DestroyHost(Pick(static_cast<int>(Hosts.size())));
        break;
      case 2:
        if (TPXPin* P = RandomPin()) DestroyPin(P);
        break;
      case 3:
        if (S && K) {
          const bool Linked = Chance(0.5) ? K->Connect(S) : S->Connect(K);
          // Without handler actions a successful Connect leaves exactly that link.
          if (Actions == 0 && IsAlive(K) && IsAlive(S)) {
            EXPECT_TRUE(Linked);
            EXPECT_EQ(K->SourcePin, S);
          }
        }
        break;
      case 4:
        if (K && Chance(0.8)) {
          if (TValueSink* Other = RandomSink(); Other && Chance(0.5))
            K->Assign(Other);
          else
            K->Disconnect();
        } else if (S) {
          S->Disconnect();
        }
        break;
      case 5:
      case 6:
        if (S) {
          for (const TSinkLink& L : S->Links)
            S->Answers[L.Sink] = Chance(0.3) ? TPXHandlerResult{hrPushBack} : TPXHandlerResult{};
          S->SendData(Pick(1000), Pick(3));
        }
        break;
      case 7:
        if (K) {
          const int Form = Pick(6);
          K->ConnectByName(nullptr,
                           Form == 0   ? "nil"
                           : Form == 1 ? ""
                                       : RandomName("Output"),
                           Chance(0.8), true);
        }
        break;
      case 8:
        if (S) S->ConnectByName(nullptr, RandomName("Input"), Chance(0.8), true);
        break;
      case 9:
        ResolvePendingLinks(Chance(0.8) ? static_cast<cp::TComponent*>(Form) : nullptr);
        break;
    }
    for (THost* H : Hosts)
      if (H->Output) H->Output->Calls.clear();
  }

  // Reads fields only: the checks must not resolve anything themselves.
  bool Check() {
    std::vector<TLogSource*> Sources;
    std::vector<TValueSink*> Sinks;
    for (THost* H : Hosts) {
      if (H->Output) Sources.push_back(H->Output);
      if (H->Input) Sinks.push_back(H->Input);
    }
    for (TLogSource* S : Sources) {
      std::set<TPXSinkPin*> Seen;
      for (const TSinkLink& L : S->Links) {
        if (!IsAlive(L.Sink)) return Fail("a record names a destroyed sink");
        if (!Seen.insert(L.Sink).second) return Fail("two records for one sink");
        if (L.Sink->SourcePin != S) return Fail("a record whose sink names another source");
        if (L.Penalty < 0 || L.Penalty > 10003) return Fail("penalty out of range");
      }
      if (S->Checking) return Fail("Checking left set");
    }
    for (TValueSink* K : Sinks) {
      TPXSourcePin* S = K->SourcePin;
      if (!S) continue;
      if (!IsAlive(S)) return Fail("a sink names a destroyed source");
      int Records = 0;
      for (const TSinkLink& L : S->Links) Records += L.Sink == K;
      if (Records != 1) return Fail("a sink names a source without its record");
      if (K->ResolvingSource) return Fail("ResolvingSource left set");
    }
    for (TPXSinkPin* P : *PendingSinks)
      if (!IsAlive(P)) return Fail("a registered sink is destroyed");
    for (TPXSourcePin* P : *PendingSources)
      if (!IsAlive(P)) return Fail("a registered source is destroyed");
    if (AllResolved && !(PendingSinks->Empty() && PendingSources->Empty()))
      return Fail("AllResolved with members registered");
    if (Resolving) return Fail("Resolving left set");
    return true;
  }
  bool Fail(const char* What) {
    ADD_FAILURE() << What;
    return false;
  }

  cp::TForm* Form = nullptr;
  std::mt19937 Rng;
  std::vector<THost*> Hosts;
  std::set<const TPXPin*> Alive;
  int Depth = 0;
  int Actions = 0;
};

TEST_F(PinModelTest, RandomOperationsKeepTheLinkInvariants) {
  for (uint32_t Seed : {1u, 2u, 3u}) {
    Rng.seed(Seed);
    for (int I = 0; I < 6; ++I) NewHost();
    for (int StepNo = 0; StepNo < 4000; ++StepNo) {
      Step();  // handlers that unlink or free pins in the middle of a pass end nothing
      ASSERT_TRUE(Check()) << "seed " << Seed << ", step " << StepNo;
    }
    while (!Hosts.empty()) DestroyHost(Pick(static_cast<int>(Hosts.size())));
    ASSERT_TRUE(PendingSinks->Empty() && PendingSources->Empty()) << "seed " << Seed;
  }
}

}  // namespace
}  // namespace plexa::test
