// Posting procedures to the message loop keeps one contract on every widget set: procedures run
// in posting order, one round at a time, what a round posts waits for the next round, and any
// thread may post.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/forms/WidgetSet.h>
#include <plexa/platform/widgetsets/headless/HeadlessWidgetSet.h>
#include <plexa/platform/widgetsets/terminal/TerminalWidgetSet.h>
#ifdef PLX_HAVE_QT
#include <plexa/platform/widgetsets/qt/QtWidgetSet.h>
#endif

namespace cp {
namespace {

struct TSetKind {
  std::string Name;
  std::function<std::unique_ptr<TWidgetSet>()> Make;
};

void PrintTo(const TSetKind& K, std::ostream* Os) {
  *Os << K.Name;
}

std::unique_ptr<TWidgetSet> MakeTerminal() {
  static const int Null = open("/dev/null", O_RDWR | O_CLOEXEC);
  return std::make_unique<TTerminalWidgetSet>(Null, Null);
}

// All widget sets, or only those whose Run waits for events (the headless set returns instead).
std::vector<TSetKind> Kinds(bool OnlyWaiting = false) {
  std::vector<TSetKind> K;
  if (!OnlyWaiting)
    K.push_back({"headless", [] { return std::make_unique<THeadlessWidgetSet>(); }});
  K.push_back({"terminal", MakeTerminal});
#ifdef PLX_HAVE_QT
  K.push_back({"qt", [] { return std::make_unique<TQtWidgetSet>(); }});
#endif
  return K;
}

class PostingTest : public ::testing::TestWithParam<TSetKind> {
 protected:
  TUnitScope Units{&FormsUnit};
  std::unique_ptr<TWidgetSet> WS = GetParam().Make();
  TWidgetSetScope Installed{*WS};

  // Runs rounds until Done holds, for at most 10 s; answers Done().
  bool ProcessUntil(const std::function<bool()>& Done) {
    auto End = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Done() && std::chrono::steady_clock::now() < End) {
      WS->ProcessMessages();
      std::this_thread::yield();
    }
    return Done();
  }
};

// Posts a procedure that counts itself and posts the next, until Left is used up.
void PostChain(TWidgetSet& WS, int& Ran, int Left) {
  WS.Post([&WS, &Ran, Left] {
    ++Ran;
    if (Left > 1) PostChain(WS, Ran, Left - 1);
  });
}

TEST_P(PostingTest, ARoundRunsWhatWasWaitingAndWhatItPostsWaitsForTheNextRound) {
  int Ran = 0;
  PostChain(*WS, Ran, 100);
  WS->ProcessMessages();
  EXPECT_EQ(Ran, 1);
  WS->ProcessMessages();
  EXPECT_EQ(Ran, 2);

  // Posting order holds within a round and across rounds; an error is reported and the round
  // goes on.
  std::vector<std::string> Seen;
  std::vector<std::string> Errors;
  struct TCatcher : TObject {
    std::vector<std::string>* Errors;
    void OnException(TObject*, const std::exception& E) { Errors->push_back(E.what()); }
  } Catcher;
  Catcher.Errors = &Errors;
  Application->OnException = TExceptionEvent::Bind<&TCatcher::OnException>(&Catcher);
  WS->Post([&] {
    Seen.push_back("a");
    WS->Post([&] { Seen.push_back("c"); });
  });
  WS->Post([] { throw std::runtime_error("posted failure"); });
  WS->Post([&] { Seen.push_back("b"); });
  WS->ProcessMessages();
  EXPECT_EQ(Seen, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Errors, (std::vector<std::string>{"posted failure"}));
  EXPECT_EQ(Ran, 3);  // the chain's third link, posted before these
  WS->ProcessMessages();
  EXPECT_EQ(Seen, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Ran, 4);
}

TEST_P(PostingTest, PostsFromSeveralThreadsAllRunOnTheLoopThreadEachThreadsInItsOrder) {
  constexpr int Threads = 4, PerThread = 500;
  const std::thread::id LoopThread = std::this_thread::get_id();
  // Written only by the posted procedures, on the loop thread.
  std::vector<int> Next(Threads, 0);
  int Total = 0, OutOfOrder = 0, Elsewhere = 0;
  std::atomic<bool> Go{false};
  std::vector<std::thread> Posters;
  for (int T = 0; T < Threads; ++T)
    Posters.emplace_back([&, T] {
      while (!Go) std::this_thread::yield();
      for (int I = 0; I < PerThread; ++I)
        WS->Post([&, T, I] {
          if (std::this_thread::get_id() != LoopThread) ++Elsewhere;
          if (Next[static_cast<size_t>(T)] != I) ++OutOfOrder;
          Next[static_cast<size_t>(T)] = I + 1;
          ++Total;
        });
    });
  Go = true;
  // The loop runs rounds while the threads post.
  EXPECT_TRUE(ProcessUntil([&] { return Total == Threads * PerThread; })) << Total;
  for (std::thread& P : Posters) P.join();
  WS->ProcessMessages();
  EXPECT_EQ(Total, Threads * PerThread);
  EXPECT_EQ(OutOfOrder, 0);
  EXPECT_EQ(Elsewhere, 0);
}

// The sets whose Run waits for events.
class WaitingLoopTest : public PostingTest {};

TEST_P(WaitingLoopTest, APostFromAnotherThreadWakesTheWaitingLoop) {
  // Nothing else would wake the loop before this timer.
  bool TimedOut = false;
  std::unique_ptr<TTimerPeer> Limit = WS->CreateTimer(10000, [&] {
    TimedOut = true;
    Application->Terminate();
  });
  bool Ran = false;
  std::thread Poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    WS->Post([&] {
      Ran = true;
      Application->Terminate();
    });
  });
  auto Start = std::chrono::steady_clock::now();
  WS->Run(*Application);
  auto Took = std::chrono::steady_clock::now() - Start;
  Poster.join();
  EXPECT_TRUE(Ran);
  EXPECT_FALSE(TimedOut);
  EXPECT_LT(Took, std::chrono::seconds(5));
}

std::string KindName(const testing::TestParamInfo<TSetKind>& I) {
  return I.param.Name;
}
INSTANTIATE_TEST_SUITE_P(AllSets, PostingTest, testing::ValuesIn(Kinds()), KindName);
INSTANTIATE_TEST_SUITE_P(SetsThatWait, WaitingLoopTest, testing::ValuesIn(Kinds(true)), KindName);

// The headless set has no real time to wait in: posted work runs before its clock moves on.
TEST(HeadlessPostingTest, RunAndAdvanceRunPostedWorkBeforeTheClockMovesOn) {
  TUnitScope Units{&FormsUnit};
  THeadlessWidgetSet WS;
  TWidgetSetScope Installed{WS};
  // Run goes on while work is posted, and returns when nothing is left...
  int Ran = 0;
  PostChain(WS, Ran, 100);
  WS.Run(*Application);
  EXPECT_EQ(Ran, 100);
  // ...or when the application is terminated, leaving the rest for later.
  Ran = 0;
  WS.Post([] { Application->Terminate(); });
  PostChain(WS, Ran, 100);
  WS.Run(*Application);
  EXPECT_EQ(Ran, 1);
  WS.Advance(0);
  EXPECT_EQ(Ran, 100);

  int Ticks = 0, RanBeforeTick = -1;
  Ran = 0;
  std::unique_ptr<TTimerPeer> Timer = WS.CreateTimer(20, [&] {
    if (++Ticks == 1) {
      PostChain(WS, Ran, 50);
    } else if (RanBeforeTick < 0) {
      RanBeforeTick = Ran;
    }
  });
  WS.Advance(40);
  EXPECT_EQ(Ticks, 2);
  EXPECT_EQ(RanBeforeTick, 50);
}

}  // namespace
}  // namespace cp
