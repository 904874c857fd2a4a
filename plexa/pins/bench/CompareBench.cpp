// Sending one value to N receivers: a bare loop over std::function, Boost.Signals2 and
// libsigc++ 3 (when installed); the pins' own SendData is in SendDataBench.cpp and Qt's direct
// connections in QtCompare.cpp. Every row delivers to the same receivers.
#include <functional>
#include <memory>
#include <vector>

#include <plexa/pins/bench/BenchPins.h>
#include <plexa/platform/forms/Forms.h>

#if PLX_BENCH_BOOST
#include <boost/signals2/signal.hpp>
#endif
#if PLX_BENCH_SIGC
#include <sigc++/sigc++.h>
#endif

namespace plexa::bench {
namespace {

// The same receivers as the pins' row: sink pins, unlinked.
struct TReceivers {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit};
  cp::TComponent Owner{nullptr};
  std::vector<std::unique_ptr<TBenchSink>> Sinks;
  explicit TReceivers(int64_t N) : Sinks(MakeSinks(&Owner, N)) {}
  auto begin() { return Sinks.begin(); }
  auto end() { return Sinks.end(); }
};

void BM_BareFunctionLoop(benchmark::State& State) {
  TReceivers R(State.range(0));
  std::vector<std::function<void(int32_t)>> Calls;
  for (auto& X : R) Calls.emplace_back([P = static_cast<TReceiver*>(X.get())](int32_t V) { P->Put(V); });
  MeasureSend(State, State.range(0), [&] {
    for (auto& C : Calls) C(1);
  });
}
BENCHMARK(BM_BareFunctionLoop)->Arg(1)->Arg(16)->Arg(1024);

#if PLX_BENCH_BOOST
void BM_BoostSignals2(benchmark::State& State) {
  TReceivers R(State.range(0));
  boost::signals2::signal<void(int32_t)> Signal;
  for (auto& X : R) Signal.connect([P = static_cast<TReceiver*>(X.get())](int32_t V) { P->Put(V); });
  MeasureSend(State, State.range(0), [&] { Signal(1); });
}
BENCHMARK(BM_BoostSignals2)->Arg(1)->Arg(16)->Arg(1024);
#endif

#if PLX_BENCH_SIGC
void BM_Sigc3(benchmark::State& State) {
  TReceivers R(State.range(0));
  sigc::signal<void(int32_t)> Signal;
  for (auto& X : R) Signal.connect([P = static_cast<TReceiver*>(X.get())](int32_t V) { P->Put(V); });
  MeasureSend(State, State.range(0), [&] { Signal.emit(1); });
}
BENCHMARK(BM_Sigc3)->Arg(1)->Arg(16)->Arg(1024);
#endif

}  // namespace
}  // namespace plexa::bench
