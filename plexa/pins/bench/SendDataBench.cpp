// SendData with nothing pending: every link access runs the resolution fast path, every pass
// ends with the decay and the sort. The handler hands each value to the same receivers as the
// other libraries' rows (CompareBench.cpp). Reports nanoseconds per delivered value.
#include <memory>
#include <vector>

#include <plexa/pins/PlexaPins.h>
#include <plexa/pins/bench/BenchPins.h>
#include <plexa/pins/bench/Receivers.h>
#include <plexa/platform/forms/Forms.h>

namespace plexa::bench {
namespace {

void BM_SendDataNothingPending(benchmark::State& State) {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit};
  const auto N = static_cast<int32_t>(State.range(0));
  {
    cp::TComponent Owner(nullptr);
    TBenchSource Source(&Owner);
    auto Sinks = MakeSinks(&Owner, N);
    for (auto& S : Sinks) S->Connect(&Source);
    plexa::ResolvePendingLinks(nullptr);  // nothing pending: from here on the fast path only
    if (!plexa::AllResolved || Source.SinkCount() != N) State.SkipWithError("not set up");
    MeasureSend(State, N, [&] { benchmark::DoNotOptimize(Source.SendData(1, 0)); });
  }
}
BENCHMARK(BM_SendDataNothingPending)->Arg(1)->Arg(16)->Arg(1024);

// Two sources of 16 links each, sent to in turn: one steady, and one whose first sink pushes
// back in every pass. Arg: 0 the steady one alone, 1 the pushing one alone, 2 both. Both should
// cost what each costs alone: one source's passes do not change what another's cost.
void BM_SendDataTwoSources(benchmark::State& State) {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit};
  constexpr int32_t N = 16;
  const int64_t Which = State.range(0);
  {
    cp::TComponent Owner(nullptr);
    auto Sinks = MakeSinks(&Owner, 2 * N);
    TBenchSource Steady(&Owner);
    TBenchSource Pushing(&Owner, Sinks[N].get());
    for (int32_t I = 0; I < N; ++I) {
      Sinks[static_cast<size_t>(I)]->Connect(&Steady);
      Sinks[static_cast<size_t>(N + I)]->Connect(&Pushing);
    }
    plexa::ResolvePendingLinks(nullptr);
    if (!plexa::AllResolved) State.SkipWithError("not set up");
    const int64_t Values = Which == 2 ? 2 * N : N;
    MeasureSend(State, Values, [&] {
      if (Which != 1) benchmark::DoNotOptimize(Steady.SendData(1, 0));
      if (Which != 0) benchmark::DoNotOptimize(Pushing.SendData(1, 0));
    });
  }
}
BENCHMARK(BM_SendDataTwoSources)->ArgName("which")->Arg(0)->Arg(1)->Arg(2);

}  // namespace
}  // namespace plexa::bench
