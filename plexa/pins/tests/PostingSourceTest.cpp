// Posting values from other threads: what arrives on the GUI thread, in which order, what the
// bound does to producers, and what the framework refuses from other threads. The suite also
// runs under ThreadSanitizer (scripts/test), which reports any race in what it exercises.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <plexa/pins/PlexaPins.h>
#include <plexa/pins/tests/TestPins.h>
#include <plexa/pins/tests/ValueTestPins.h>
#include <plexa/platform/core/Threads.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/widgetsets/headless/HeadlessWidgetSet.h>

namespace plexa::test {
namespace {

struct TTagged {
  uint32_t Thread = 0;
  uint32_t Seq = 0;
};
PLX_VALUE_STREAM(TTaggedValues, "{7C1A0030-3B5E-4F00-9A10-000000000030}", TTagged);

// A headless widget set for each test, and a loop that runs its rounds.
class PostingTest : public PinTest {
 protected:
  cp::THeadlessWidgetSet WS;
  cp::TWidgetSetScope Installed{WS};

  // Runs rounds of posted procedures until Done holds, for at most a minute; answers Done().
  bool ProcessUntil(const std::function<bool()>& Done) {
    const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!Done() && std::chrono::steady_clock::now() < End) {
      WS.ProcessMessages();
      std::this_thread::yield();
    }
    return Done();
  }
};

// Notes, on the GUI thread, each producer's values in the order they arrive.
class TOrderCheck : public cp::TObject {
 public:
  explicit TOrderCheck(size_t Threads) : Next(Threads, 0) {}
  void Take(const TTagged& V) {
    if (!cp::IsGuiThread()) ++Elsewhere;
    if (V.Thread >= Next.size() || V.Seq != Next[V.Thread]) ++OutOfOrder;
    if (V.Thread < Next.size()) Next[V.Thread] = V.Seq + 1;
    ++Total;
  }
  TPXValueSinkPin<TTaggedValues>::TValueEvent Event() {
    return TPXValueSinkPin<TTaggedValues>::TValueEvent::Bind<&TOrderCheck::Take>(this);
  }
  std::vector<uint32_t> Next;
  int64_t Total = 0, OutOfOrder = 0, Elsewhere = 0;
};

TEST_F(PostingTest, FourProducersAMillionValuesEachArriveAllEachThreadsInOrder) {
  constexpr uint32_t Threads = 4, PerThread = 1000000;
  cp::TComponent Owner(nullptr);
  TPXPostingSourcePin<TTaggedValues> Source(&Owner);
  TOrderCheck Check(Threads), Second(Threads);
  TPXValueSinkPin<TTaggedValues> Sink(&Owner, Check.Event()), Sink2(&Owner, Second.Event());
  ASSERT_TRUE(Sink.Connect(&Source));
  ASSERT_TRUE(Sink2.Connect(&Source));
  std::atomic<bool> Go{false};
  std::atomic<int64_t> Refused{0};
  std::vector<std::thread> Producers;
  for (uint32_t T = 0; T < Threads; ++T)
    Producers.emplace_back([&, T, Poster = Source.Poster()] {
      while (!Go) std::this_thread::yield();
      for (uint32_t I = 0; I < PerThread; ++I)
        if (!Poster.Post(TTagged{T, I})) ++Refused;
    });
  Go = true;
  EXPECT_TRUE(ProcessUntil([&] { return Check.Total == int64_t{Threads} * PerThread; }))
      << Check.Total;
  for (std::thread& P : Producers) P.join();
  WS.ProcessMessages();
  EXPECT_EQ(Refused, 0);
  for (TOrderCheck* C : {&Check, &Second}) {
    EXPECT_EQ(C->Total, int64_t{Threads} * PerThread);
    EXPECT_EQ(C->OutOfOrder, 0);
    EXPECT_EQ(C->Elsewhere, 0);
    for (uint32_t N : C->Next) EXPECT_EQ(N, PerThread);
  }
}

// The bound: a producer that finds Capacity values waiting waits until the GUI thread takes
// them; destroying the pin lets it go with false.
TEST_F(PostingTest, AProducerWaitsAtTheBoundAndIsLetGoWhenThePinIsDestroyed) {
  constexpr size_t Capacity = 64;
  cp::TComponent Owner(nullptr);
  auto* Source = new TPXPostingSourcePin<TIntValues>(&Owner, ppEveryValue, Capacity);
  TValueReceiver<TIntValues> Receiver(&Owner);
  ASSERT_TRUE(Receiver.Input()->Connect(Source));
  std::atomic<int> Posted{0};
  std::atomic<bool> LastRefused{false};
  std::thread Producer([&, Poster = Source->Poster()] {
    for (int I = 0; I < int{Capacity} * 3; ++I) {
      if (!Poster.Post(I)) {
        LastRefused = true;
        return;
      }
      ++Posted;
    }
  });
  // It stops at the bound while nothing is taken.
  while (Posted < int{Capacity}) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Posted, int{Capacity});
  EXPECT_EQ(Receiver.Values, 0);

  // One round takes the waiting values; the producer goes on to the bound again.
  WS.ProcessMessages();
  EXPECT_EQ(Receiver.Values, int{Capacity});
  while (Posted < 2 * int{Capacity}) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Posted, 2 * int{Capacity});

  // The pin goes while the producer waits: the waiting values are dropped with it.
  delete Source;
  Producer.join();
  EXPECT_TRUE(LastRefused);
  EXPECT_EQ(Posted, 2 * int{Capacity});
  WS.ProcessMessages();
  EXPECT_EQ(Receiver.Values, int{Capacity});
}

TEST_F(PostingTest, LatestOnlyDeliversTheLastValueOfEachBurst) {
  cp::TComponent Owner(nullptr);
  TPXPostingSourcePin<TIntValues> Source(&Owner, ppLatestOnly);
  EXPECT_EQ(Source.Policy(), ppLatestOnly);
  std::vector<int> Got;
  struct TNote : cp::TObject {
    std::vector<int>* Got;
    void Take(const int& V) { Got->push_back(V); }
  } Note;
  Note.Got = &Got;
  TPXValueSinkPin<TIntValues> Sink(&Owner,
                                   TPXValueSinkPin<TIntValues>::TValueEvent::Bind<&TNote::Take>(&Note));
  ASSERT_TRUE(Sink.Connect(&Source));
  // Bursts posted by a producer while the GUI thread is busy elsewhere.
  for (int Burst = 0; Burst < 10; ++Burst) {
    std::thread Producer([&, Burst] {
      for (int I = 0; I < 1000; ++I) Source.Post(Burst * 1000 + I);
    });
    Producer.join();
    WS.ProcessMessages();
    ASSERT_EQ(Got.size(), static_cast<size_t>(Burst + 1));
    EXPECT_EQ(Got.back(), Burst * 1000 + 999);
  }
  WS.ProcessMessages();
  EXPECT_EQ(Got.size(), 10u) << "nothing more comes";

  // A producer racing the GUI thread: what arrives only ever moves on, and ends with the last.
  Got.clear();
  constexpr int Last = 200000;
  std::atomic<bool> Done{false};
  std::thread Producer([&] {
    for (int I = 1; I <= Last; ++I) Source.Post(I);
    Done = true;
  });
  ProcessUntil([&] { return Done && !Got.empty() && Got.back() == Last; });
  Producer.join();
  ASSERT_FALSE(Got.empty());
  EXPECT_EQ(Got.back(), Last);
  for (size_t I = 1; I < Got.size(); ++I) ASSERT_LT(Got[I - 1], Got[I]);
  EXPECT_LT(Got.size(), static_cast<size_t>(Last)) << "bursts are thinned out";
}

// The GUI thread may post too: it never waits for itself, and order holds.
TEST_F(PostingTest, TheGuiThreadPostingPastTheBoundDeliversInOrder) {
  cp::TComponent Owner(nullptr);
  TPXPostingSourcePin<TTaggedValues> Source(&Owner, ppEveryValue, 8);
  TOrderCheck Check(1);
  TPXValueSinkPin<TTaggedValues> Sink(&Owner, Check.Event());
  ASSERT_TRUE(Sink.Connect(&Source));
  for (uint32_t I = 0; I < 100; ++I) ASSERT_TRUE(Source.Post(TTagged{0, I}));
  EXPECT_GE(Check.Total, 100 - 8) << "the waiting values went out before the bound was passed";
  WS.ProcessMessages();
  EXPECT_EQ(Check.Total, 100);
  EXPECT_EQ(Check.OutOfOrder, 0);
}


TEST_F(PostingTest, APostedValueIsCopiedOnceWhenPostedByReferenceAndNeverWhenDelivered) {
  cp::TComponent Owner(nullptr);
  TPXPostingSourcePin<TCountedValues> Source(&Owner);
  std::vector<std::unique_ptr<TValueReceiver<TCountedValues>>> Receivers;
  for (int I = 0; I < 16; ++I) {
    Receivers.push_back(std::make_unique<TValueReceiver<TCountedValues>>(&Owner));
    ASSERT_TRUE(Receivers.back()->Input()->Connect(&Source));
  }
  TCounted::Copies = 0;
  std::thread Producer([&] {
    const TCounted Kept(1);
    for (int I = 0; I < 100; ++I) Source.Post(Kept);          // copied into the pin
    for (int I = 0; I < 100; ++I) Source.Post(TCounted(I));  // moved into it
  });
  Producer.join();
  WS.ProcessMessages();
  EXPECT_EQ(TCounted::Copies, 100);
  for (auto& R : Receivers) EXPECT_EQ(R->Values, 200);
}

TEST_F(PostingTest, APinGoneOrWithoutAWidgetSetRefusesPostsAndAHandlerErrorLosesNothing) {
  cp::TComponent Owner(nullptr);
  TPXPoster<TIntValues> Poster;
  EXPECT_FALSE(Poster.Post(1)) << "an empty handle";
  {
    TPXPostingSourcePin<TIntValues> Source(&Owner);
    Poster = Source.Poster();
    ASSERT_TRUE(Poster.Post(1));
  }
  EXPECT_FALSE(Poster.Post(2)) << "the pin is gone";
  WS.ProcessMessages();  // the delivery posted for 1 finds no pin

  cp::SetWidgetSet(nullptr);
  {
    TPXPostingSourcePin<TIntValues> Orphan(&Owner);
    EXPECT_FALSE(Orphan.Post(3)) << "no widget set to deliver through";
  }
  cp::SetWidgetSet(&WS);

  // A handler that fails: the error is reported, and the values after it still arrive.
  TPXPostingSourcePin<TIntValues> Source(&Owner);
  std::vector<int> Got;
  std::vector<std::string> Errors;
  struct TCatcher : cp::TObject {
    std::vector<int>* Got;
    std::vector<std::string>* Errors;
    void Take(const int& V) {
      if (V == 2) throw std::runtime_error("sink failed at 2");
      Got->push_back(V);
    }
    void OnException(cp::TObject*, const std::exception& E) { Errors->push_back(E.what()); }
  } Catcher;
  Catcher.Got = &Got;
  Catcher.Errors = &Errors;
  cp::Application->OnException = cp::TExceptionEvent::Bind<&TCatcher::OnException>(&Catcher);
  TPXValueSinkPin<TIntValues> Sink(&Owner,
                                   TPXValueSinkPin<TIntValues>::TValueEvent::Bind<&TCatcher::Take>(&Catcher));
  ASSERT_TRUE(Sink.Connect(&Source));
  std::thread Producer([&] {
    for (int I = 1; I <= 4; ++I) Source.Post(I);
  });
  Producer.join();
  ProcessUntil([&] { return Got.size() == 3; });
  cp::Application->OnException = {};
  EXPECT_EQ(Got, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(Errors, (std::vector<std::string>{"sink failed at 2"}));
}

// A handler may destroy the pin that is delivering to it; what was still waiting is dropped.
TEST_F(PostingTest, AHandlerMayDestroyTheDeliveringPin) {
  cp::TComponent Owner(nullptr);
  auto* Source = new TPXPostingSourcePin<TIntValues>(&Owner);
  struct TKiller : cp::TObject {
    TPXPostingSourcePin<TIntValues>** Source;
    int Seen = 0;
    void Take(const int& V) {
      ++Seen;
      if (V == 3) {
        delete *Source;
        *Source = nullptr;
      }
    }
  } Killer;
  Killer.Source = &Source;
  TPXValueSinkPin<TIntValues> Sink(&Owner,
                                   TPXValueSinkPin<TIntValues>::TValueEvent::Bind<&TKiller::Take>(&Killer));
  ASSERT_TRUE(Sink.Connect(Source));
  const TPXPoster<TIntValues> Poster = Source->Poster();
  std::thread Producer([&] {
    for (int I = 1; I <= 10; ++I) Poster.Post(I);
  });
  Producer.join();
  WS.ProcessMessages();
  EXPECT_EQ(Source, nullptr);
  EXPECT_EQ(Killer.Seen, 3);
  EXPECT_FALSE(Poster.Post(11));
  WS.ProcessMessages();
  EXPECT_EQ(Killer.Seen, 3);
}

// Everything but Post belongs to the GUI thread: checked builds refuse the rest from others.
TEST_F(PostingTest, FrameworkCallsFromAnotherThreadAreRefused) {
  if (!cp::ThreadChecks) GTEST_SKIP() << "built without thread checks";
  cp::TComponent Owner(nullptr);
  TPXPostingSourcePin<TIntValues> Source(&Owner);
  TValueReceiver<TIntValues> Receiver(&Owner), Other(&Owner);
  ASSERT_TRUE(Receiver.Input()->Connect(&Source));
  auto* Module = cp::TDataModule::CreateNew<cp::TDataModule>(cp::Application);
  const std::vector<uint8_t> Description =
      cp::ObjectTextToBinary("object Module2: TDataModule\nend\n");
  std::vector<std::string> Errors;
  std::thread Worker([&] {
    auto Refused = [&](const std::function<void()>& Call) {
      try {
        Call();
        Errors.push_back("(not refused)");
      } catch (const cp::EThreadError& E) {
        Errors.push_back(E.what());
      }
    };
    Refused([&] { Source.SendData(1, 0); });
    Refused([&] { Source.Send(2); });
    Refused([&] { Other.Input()->Connect(&Source); });
    Refused([&] { cp::ReadComponentFromBytes(Module, Description); });
  });
  Worker.join();
  ASSERT_EQ(Errors.size(), 4u);
  for (const std::string& E : Errors) EXPECT_NE(E.find("another thread than the GUI thread"), std::string::npos) << E;
  EXPECT_EQ(Errors[0].rfind("SendData called on", 0), 0u) << Errors[0];
  EXPECT_EQ(Errors[1].rfind("SendData called on", 0), 0u) << Errors[1];
  EXPECT_EQ(Errors[2].rfind("Connect called on", 0), 0u) << Errors[2];
  EXPECT_EQ(Errors[3].rfind("Reading a form (TReader::ReadRootComponent) called on", 0), 0u) << Errors[3];
  EXPECT_EQ(Receiver.Values, 0) << "nothing was sent";
  EXPECT_FALSE(Other.Input()->IsConnected());
  EXPECT_EQ(Module->Name(), "");
  cp::Free(Module);
}

}  // namespace
}  // namespace plexa::test
