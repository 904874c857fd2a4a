// Posting values from other threads to a posting source: values delivered per second from one
// and from four producer threads, the time from Post to delivery on a GUI thread that waits for
// events (the terminal widget set, woken through its pipe) and on one that polls (headless), and
// what the check that a call is on the GUI thread costs next to a send to 16 sinks.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <plexa/pins/bench/BenchPins.h>
#include <plexa/pins/bench/Receivers.h>
#include <plexa/platform/core/Threads.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/widgetsets/headless/HeadlessWidgetSet.h>
#include <plexa/platform/widgetsets/terminal/TerminalWidgetSet.h>

namespace plexa::bench {
namespace {

using TClock = std::chrono::steady_clock;

PLX_VALUE_STREAM(TBenchStamps, "{B3E4C001-0000-4000-8000-000000000020}", TClock::time_point);
PLX_VALUE_STREAM(TBenchCounts, "{B3E4C001-0000-4000-8000-000000000021}", int64_t);

struct TCount : cp::TObject {
  int64_t Received = 0;
  void Take(const int64_t&) { ++Received; }
};

// Threads producers post Total values between them; the benchmark's thread, the GUI thread,
// runs rounds of posted procedures until every value has arrived.
void PostFrom(benchmark::State& State, int Threads) {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit};
  cp::THeadlessWidgetSet WS;
  cp::TWidgetSetScope Installed(WS);
  constexpr int64_t Total = 1 << 20;
  cp::TComponent Owner(nullptr);
  TPXPostingSourcePin<TBenchCounts> Source(&Owner);
  TCount Count;
  TPXValueSinkPin<TBenchCounts> Sink(&Owner,
                                     TPXValueSinkPin<TBenchCounts>::TValueEvent::Bind<&TCount::Take>(&Count));
  Sink.Connect(&Source);
  for (auto _ : State) {
    const int64_t Goal = Count.Received + Total;
    std::vector<std::thread> Producers;
    for (int T = 0; T < Threads; ++T)
      Producers.emplace_back([&Source, N = Total / Threads] {
        for (int64_t I = 0; I < N; ++I) Source.Post(I);
      });
    while (Count.Received < Goal) WS.ProcessMessages();
    for (auto& P : Producers) P.join();
  }
  State.SetItemsProcessed(State.iterations() * Total);
  State.counters["values_per_s"] =
      benchmark::Counter(static_cast<double>(State.iterations() * Total), benchmark::Counter::kIsRate);
}
void BM_PostOneThread(benchmark::State& State) {
  PostFrom(State, 1);
}
void BM_PostFourThreads(benchmark::State& State) {
  PostFrom(State, 4);
}
BENCHMARK(BM_PostOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PostFourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Notes how long each value took from its Post to its delivery.
struct TLatencies : cp::TObject {
  std::vector<double> Ns;
  std::atomic<int64_t> Delivered{0};
  void Take(const TClock::time_point& Posted) {
    Ns.push_back(std::chrono::duration<double, std::nano>(TClock::now() - Posted).count());
    Delivered.store(Delivered.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }
};

// One producer posts a value at a time, each after the one before has arrived and a pause that
// lets the GUI thread go back to waiting; Loop runs the GUI thread until it is terminated.
template <class F>
void MeasureLatency(benchmark::State& State, cp::TWidgetSet& WS, F&& Loop) {
  constexpr int Samples = 2000;
  cp::TComponent Owner(nullptr);
  TPXPostingSourcePin<TBenchStamps> Source(&Owner);
  TLatencies L;
  TPXValueSinkPin<TBenchStamps> Sink(&Owner,
                                     TPXValueSinkPin<TBenchStamps>::TValueEvent::Bind<&TLatencies::Take>(&L));
  Sink.Connect(&Source);
  for (auto _ : State) {
    std::thread Producer([&] {
      for (int I = 0; I < Samples; ++I) {
        const int64_t Before = L.Delivered.load(std::memory_order_acquire);
        Source.Post(TClock::now());
        while (L.Delivered.load(std::memory_order_acquire) == Before) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
      WS.Post([] { cp::Application->Terminate(); });
    });
    Loop();
    Producer.join();
  }
  std::sort(L.Ns.begin(), L.Ns.end());
  State.counters["median_ns"] = L.Ns[L.Ns.size() / 2];
  State.counters["p99_ns"] = L.Ns[L.Ns.size() * 99 / 100];
}

void BM_PostToDeliveryWaitingLoop(benchmark::State& State) {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit};
  const int Null = open("/dev/null", O_RDWR | O_CLOEXEC);
  {
    cp::TTerminalWidgetSet WS(Null, Null);
    cp::TWidgetSetScope Installed(WS);
    MeasureLatency(State, WS, [&] { WS.Run(*cp::Application); });
  }
  close(Null);
}
BENCHMARK(BM_PostToDeliveryWaitingLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostToDeliveryPollingLoop(benchmark::State& State) {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit};
  cp::THeadlessWidgetSet WS;
  cp::TWidgetSetScope Installed(WS);
  MeasureLatency(State, WS, [&] {
    while (!cp::Application->Terminated()) WS.ProcessMessages();
  });
}
BENCHMARK(BM_PostToDeliveryPollingLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The check that a call is on the GUI thread, as SendData, Connect and reading a form make it.
void BM_GuiThreadCheck(benchmark::State& State) {
  for (auto _ : State) {
    benchmark::DoNotOptimize(cp::IsGuiThread());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GuiThreadCheck);

}  // namespace
}  // namespace plexa::bench
