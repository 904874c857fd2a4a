/*
 * Runs timers against the virtual clock of a headless widget set, so tick counts and tick times
 * are exact numbers and no test has to wait. A log object serves as the OnTimer handler: it counts
 * ticks, notes the clock at each one, and can throw or run a callback. The tests make a timer
 * owned by Application, set its interval and handler, move the clock with Advance and compare what
 * was logged.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <plexa/platform/forms/Timer.h>
#include <plexa/platform/forms/tests/FormsFixture.h>

namespace cp {
namespace {

class TTickLog : public TObject {
 public:
  // Counts and notes the time before it may throw, so a failing tick is still logged; OnTick is
  // not run for that tick.
  void Tick(TObject* Sender) {
    ++Ticks;
    Times.push_back(WS->Now());
    if (Ticks == FailAt) throw EInvalidOperation("tick " + std::to_string(Ticks) + " failed");
    if (OnTick) OnTick(static_cast<TTimer*>(Sender));
  }
  TNotifyEvent Handler() { return TNotifyEvent::Bind<&TTickLog::Tick>(this); }

  // Must be set before the first tick, since Tick reads the clock through it without a check.
  THeadlessWidgetSet* WS = nullptr;
  int Ticks = 0;
  // Compared with Ticks after the increment, so 1 means the first tick and -1 matches none.
  int FailAt = -1;
  std::vector<int64_t> Times;
  std::function<void(TTimer*)> OnTick;
};

class TimerTest : public FormsFixture {
 protected:
  TTimer* NewTimer() { return TComponent::Create<TTimer>(Application); }
  TTickLog Log{};
  void SetUp() override { Log.WS = &WS; }
};

struct TTickCase {
  const char* What;
  bool Enabled;
  int32_t Interval;
  bool Handler;
  int WantTicks;
};

TEST_F(TimerTest, TicksOnlyWhileEnabledWithAnIntervalAndAHandler) {
  const TTickCase Cases[] = {
      {"20 ms", true, 20, true, 50},
      {"disabled", false, 20, true, 0},
      {"interval 0", true, 0, true, 0},
      {"no handler", true, 20, false, 0},
      {"default interval", true, 1000, true, 1},
      {"7 ms", true, 7, true, 142},
  };
  for (const TTickCase& C : Cases) {
    TTickLog L;
    L.WS = &WS;
    TTimer* T = NewTimer();
    T->SetEnabled(C.Enabled);
    T->SetInterval(C.Interval);
    if (C.Handler) T->SetOnTimer(L.Handler());
    // 1000 / 20 gives 50 ticks, and 1000 / 7 gives 142 with 6 ms left over. A tick due exactly at
    // the end of the step counts, hence 1 for the 1000 ms interval.
    WS.Advance(1000);
    EXPECT_EQ(L.Ticks, C.WantTicks) << C.What;
    EXPECT_EQ(T->Running(), C.WantTicks > 0) << C.What;
    // The handler is bound to L, so the timer has to go before L leaves scope.
    T->Free();
  }
  EXPECT_EQ(WS.TimerCount(), 0);
}

TEST_F(TimerTest, TicksFallOnTheVirtualClockAndFollowChanges) {
  TTimer* T = NewTimer();
  EXPECT_EQ(T->Interval(), 1000);
  EXPECT_TRUE(T->Enabled());
  T->SetInterval(20);
  EXPECT_FALSE(T->Running());
  T->SetOnTimer(Log.Handler());  // assigning the handler starts it
  EXPECT_TRUE(T->Running());
  WS.Advance(65);
  EXPECT_EQ(Log.Times, (std::vector<int64_t>{20, 40, 60}));
  T->SetEnabled(false);
  WS.Advance(100);
  EXPECT_EQ(Log.Ticks, 3);
  // The clock stands at 65 + 100 = 165, so the next tick is due at 185, not at a multiple of 20.
  T->SetEnabled(true);  // starts again from now
  WS.Advance(20);
  EXPECT_EQ(Log.Times.back(), 185);
  T->SetInterval(50);  // a new interval starts a new period
  WS.Advance(100);
  EXPECT_EQ(Log.Times, (std::vector<int64_t>{20, 40, 60, 185, 235, 285}));
  // The refused value must leave the old interval in place.
  EXPECT_THROW(T->SetInterval(-1), EInvalidOperation);
  EXPECT_EQ(T->Interval(), 50);
}

TEST_F(TimerTest, HandlerMayStopOrFreeItsOwnTimer) {
  TTimer* T = NewTimer();
  T->SetInterval(10);
  // Tick raises the count before it calls OnTick, so this stops the timer from within its second
  // tick.
  Log.OnTick = [&](TTimer* Sender) {
    if (Log.Ticks == 2) Sender->SetEnabled(false);
  };
  T->SetOnTimer(Log.Handler());
  WS.Advance(100);
  EXPECT_EQ(Log.Ticks, 2);

  Log.Ticks = 0;
  // T dangles after the next Advance; the checks that follow look at Application and the widget
  // set instead.
  Log.OnTick = [](TTimer* Sender) { Sender->Free(); };
  T->SetEnabled(true);
  WS.Advance(100);
  EXPECT_EQ(Log.Ticks, 1);
  EXPECT_EQ(Application->ComponentCount(), 0);
  EXPECT_EQ(WS.TimerCount(), 0);
}

TEST_F(TimerTest, ErrorInAHandlerIsReportedOnStandardErrorAndTheTimerGoesOn) {
  TTimer* T = NewTimer();
  T->SetInterval(20);
  Log.FailAt = 3;
  T->SetOnTimer(Log.Handler());
  testing::internal::CaptureStderr();
  WS.Advance(1000);
  std::string Err = testing::internal::GetCapturedStderr();
  // 1000 / 20 = 50: the tick that threw is counted and the later ones still come.
  EXPECT_EQ(Log.Ticks, 50);
  EXPECT_EQ(Err, "tick 3 failed\n");
  EXPECT_TRUE(T->Running());
}

TEST_F(TimerTest, ErrorGoesToTheApplicationsExceptionEvent) {
  struct TCatcher : TObject {
    void Caught(TObject* Sender, const std::exception& E) {
      Seen.push_back(Sender);
      Messages.push_back(E.what());
    }
    std::vector<TObject*> Seen;
    std::vector<std::string> Messages;
  } Catcher;
  Application->OnException = TExceptionEvent::Bind<&TCatcher::Caught>(&Catcher);
  TTimer* T = NewTimer();
  T->SetInterval(20);
  Log.FailAt = 1;
  T->SetOnTimer(Log.Handler());
  WS.Advance(40);
  // Two ticks fall within 40 ms and just the first throws, so one error arrives, with the timer as
  // its sender.
  EXPECT_EQ(Catcher.Seen, (std::vector<TObject*>{T}));
  EXPECT_EQ(Catcher.Messages, (std::vector<std::string>{"tick 1 failed"}));
  EXPECT_EQ(Log.Ticks, 2);
}

// A subclass's tick step runs first and calls the base, which calls OnTimer.
class TStepTimer : public TTimer {
  CP_CLASS(TStepTimer, TTimer)
 public:
  using TTimer::TTimer;
  void Timer() override {
    Steps->push_back("step");
    TTimer::Timer();
  }
  std::vector<std::string>* Steps = nullptr;
};

}  // namespace

const TClassInfo& TStepTimer::StaticClass() {
  static const TClassInfo Info = TClassDef<TStepTimer>("TStepTimer").Build();
  return Info;
}

namespace {

TEST_F(TimerTest, OverriddenTickStepRunsAndCallsTheBase) {
  std::vector<std::string> Steps;
  auto* T = TComponent::Create<TStepTimer>(Application);
  // Timer() uses this pointer on each tick, so it is set before the clock moves.
  T->Steps = &Steps;
  T->SetInterval(20);
  Log.OnTick = [&](TTimer*) { Steps.push_back("OnTimer"); };
  T->SetOnTimer(Log.Handler());
  WS.Advance(40);
  EXPECT_EQ(Steps, (std::vector<std::string>{"step", "OnTimer", "step", "OnTimer"}));
}

TEST_F(TimerTest, TimersWaitForAWidgetSetAndMoveBetweenThem) {
  // Without a widget set the timer keeps its settings but does not run; installing one starts it
  // with no further call on the timer.
  SetWidgetSet(nullptr);
  TTimer* T = NewTimer();
  T->SetInterval(20);
  T->SetOnTimer(Log.Handler());
  EXPECT_FALSE(T->Running());
  THeadlessWidgetSet Other;
  SetWidgetSet(&Other);
  EXPECT_TRUE(T->Running());
  Other.Advance(40);
  EXPECT_EQ(Log.Ticks, 2);
  // Moving back must take the timer off Other, which lives just as long as this test body.
  SetWidgetSet(&WS);
  EXPECT_EQ(Other.TimerCount(), 0);
  WS.Advance(20);
  EXPECT_EQ(Log.Ticks, 3);
}

}  // namespace
}  // namespace cp
