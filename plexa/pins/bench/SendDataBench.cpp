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

}  // namespace
}  // namespace plexa::bench
