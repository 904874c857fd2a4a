// Sending a std::string value to N receivers: a value source pin, a bare loop over
// std::function, Boost.Signals2 and libsigc++ 3 (when installed); Qt is in QtValueCompare.cpp.
// Every row delivers a const reference to the same string to the same receivers.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <plexa/pins/bench/Receivers.h>
#include <plexa/pins/bench/ValuePins.h>
#include <plexa/pins/bench/ValueTables.h>
#include <plexa/platform/forms/Forms.h>

#if PLX_BENCH_BOOST
#include <boost/signals2/signal.hpp>
#endif
#if PLX_BENCH_SIGC
#include <sigc++/sigc++.h>
#endif

namespace plexa::bench {

const cp::TClassInfo& TStringSink::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TStringSink>("TStringSink").Build();
  return Info;
}

namespace {

// Members are built in this order and destroyed in reverse: the units outlive everything, and
// Owner exists before the sinks that take its address and goes after them.
struct TStringReceivers {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit};
  cp::TComponent Owner{nullptr};
  std::vector<std::unique_ptr<TStringSink>> Sinks;
  explicit TStringReceivers(int64_t N) : Sinks(MakeStringSinks(&Owner, N)) {}
};

// Source is declared after R, so it is destroyed while the sinks connected to it still exist.
void BM_ValueSendString(benchmark::State& State) {
  TStringReceivers R(State.range(0));
  TPXValueSourcePin<TBenchStrings> Source(&R.Owner);
  for (auto& S : R.Sinks) S->Connect(&Source);
  // Runs before the clock starts, so resolving links is not part of the measure.
  plexa::ResolvePendingLinks(nullptr);
  // The time is divided by the requested fan-out, so a row with fewer links than that would look
  // faster than it is.
  if (Source.SinkCount() != State.range(0)) State.SkipWithError("not set up");
  const std::string& Value = BenchText;
  MeasureSend(State, State.range(0), [&] { Source.Send(Value); });
}
// The arguments become part of the run names, as in BM_ValueSendString/16, which PrintValueTables
// looks up; change them in both places.
BENCHMARK(BM_ValueSendString)->Arg(1)->Arg(16)->Arg(1024);

// The sinks stay unconnected here and serve only as receivers: each call goes straight to the
// virtual Put, not through ReceiveValue.
void BM_BareFunctionLoopString(benchmark::State& State) {
  TStringReceivers R(State.range(0));
  std::vector<std::function<void(const std::string&)>> Calls;
  for (auto& X : R.Sinks)
    Calls.emplace_back(
        [P = static_cast<TStringReceiver*>(X.get())](const std::string& V) { P->Put(V); });
  const std::string& Value = BenchText;
  MeasureSend(State, State.range(0), [&] {
    for (auto& C : Calls) C(Value);
  });
}
BENCHMARK(BM_BareFunctionLoopString)->Arg(1)->Arg(16)->Arg(1024);

#if PLX_BENCH_BOOST
// The slots hold plain pointers into R, so Signal is declared after R and is destroyed first.
void BM_BoostSignals2String(benchmark::State& State) {
  TStringReceivers R(State.range(0));
  boost::signals2::signal<void(const std::string&)> Signal;
  for (auto& X : R.Sinks)
    Signal.connect(
        [P = static_cast<TStringReceiver*>(X.get())](const std::string& V) { P->Put(V); });
  const std::string& Value = BenchText;
  MeasureSend(State, State.range(0), [&] { Signal(Value); });
}
BENCHMARK(BM_BoostSignals2String)->Arg(1)->Arg(16)->Arg(1024);
#endif

#if PLX_BENCH_SIGC
// TStringReceiver is not a sigc::trackable, so a slot does not disconnect itself when its receiver
// dies; R must outlive Signal.
void BM_Sigc3String(benchmark::State& State) {
  TStringReceivers R(State.range(0));
  sigc::signal<void(const std::string&)> Signal;
  for (auto& X : R.Sinks)
    Signal.connect(sigc::mem_fun(static_cast<TStringReceiver&>(*X), &TStringReceiver::Put));
  const std::string& Value = BenchText;
  MeasureSend(State, State.range(0), [&] { Signal.emit(Value); });
}
BENCHMARK(BM_Sigc3String)->Arg(1)->Arg(16)->Arg(1024);
#endif

}  // namespace

// Missing runs read as 0 and show as a dash, so the tables keep their shape when a library is not
// built in.
void PrintValueTables(const TBenchLookup& Get) {
  // Formats a measure: 12.34 gives "12.3", and zero or less gives "-".
  auto Cell = [](double V, const char* Format = "%.1f") {
    if (V <= 0) return std::string("-");
    char B[32];
    std::snprintf(B, sizeof B, Format, V);
    return std::string(B);
  };
  std::printf("\nSending a std::string value, ns per delivered value (ratio: that library's time / "
              "ours)\n\n");
  std::printf("| fan-out | ours | Qt 6 direct | Boost.Signals2 | libsigc++ 3 | bare std::function "
              "loop |\n|---|---|---|---|---|---|\n");
  for (const char* N : {"1", "16", "1024"}) {
    const double Ours = Get(std::string("BM_ValueSendString/") + N, "ns_per_value");
    // With ours at 4 ns and a library at 10 ns the cell reads "10.0 (2.50x)". The ratio needs both
    // values, which also keeps a zero out of the division.
    auto Lib = [&](const char* Name) {
      const double V = Get(std::string(Name) + "/" + N, "ns_per_value");
      return V > 0 && Ours > 0 ? Cell(V) + " (" + Cell(V / Ours, "%.2f") + "x)" : Cell(V);
    };
    std::printf("| %s | %s | %s | %s | %s | %s |\n", N, Cell(Ours).c_str(),
                Lib("BM_QtDirectConnectionString").c_str(), Lib("BM_BoostSignals2String").c_str(),
                Lib("BM_Sigc3String").c_str(), Lib("BM_BareFunctionLoopString").c_str());
  }

  std::printf("\nPosting values from other threads to one source (one sink)\n\n");
  std::printf("| producers | values delivered per second |\n|---|---|\n");
  // The first element spells out std::pair, which fixes the element type for the braced one after
  // it. The rate is shown in millions: 12500000 prints as "12.5 M".
  for (auto [Row, Label] : {std::pair{"BM_PostOneThread", "1"}, {"BM_PostFourThreads", "4"}}) {
    const double V = Get(std::string(Row) + "/real_time", "values_per_s");
    std::printf("| %s | %s M |\n", Label, Cell(V / 1e6).c_str());
  }
  std::printf("\n| GUI thread | Post to delivery, median us | 99th percentile us |\n|---|---|---|\n");
  for (auto [Row, Label] :
       {std::pair{"BM_PostToDeliveryWaitingLoop", "waits for events (terminal set, woken by its pipe)"},
        {"BM_PostToDeliveryPollingLoop", "polls (headless set, rounds run back to back)"}}) {
    // Google Benchmark adds these suffixes for a fixed iteration count and for real time, so the
    // key must follow how the run is registered.
    const std::string Name = std::string(Row) + "/iterations:1/real_time";
    std::printf("| %s | %s | %s |\n", Label, Cell(Get(Name, "median_ns") / 1e3, "%.2f").c_str(),
                Cell(Get(Name, "p99_ns") / 1e3, "%.2f").c_str());
  }
  // Both are times of a whole iteration, not of one value: a check of 2 ns against a send of 200
  // ns prints 1.0 %.
  const double Check = Get("BM_GuiThreadCheck", "ns");
  const double Pass = Get("BM_SendDataNothingPending/16", "ns");
  if (Check > 0 && Pass > 0)
    std::printf("\nThe GUI-thread check: %.2f ns, %.1f %% of a send to 16 sinks (%.1f ns)\n", Check,
                100 * Check / Pass, Pass);
}

}  // namespace plexa::bench
