// Linking one more sink to a source that has N links, then unlinking it; and the heap that
// links take, per link.
#include <malloc.h>

#include <deque>
#include <memory>
#include <vector>

#include <plexa/pins/bench/BenchPins.h>
#include <plexa/platform/forms/Forms.h>

namespace plexa::bench {

const cp::TClassInfo& TBenchSource::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TBenchSource>("TBenchSource").Build();
  return Info;
}
const cp::TClassInfo& TBenchSink::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TBenchSink>("TBenchSink").Build();
  return Info;
}

namespace {

void BM_LinkUnlink(benchmark::State& State) {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit};
  const auto N = static_cast<int32_t>(State.range(0));
  {
    cp::TComponent Owner(nullptr);
    TBenchSource Source(&Owner);
    std::vector<std::unique_ptr<TBenchSink>> Sinks;
    for (int32_t I = 0; I < N; ++I) {
      Sinks.push_back(std::make_unique<TBenchSink>(&Owner));
      Sinks.back()->Connect(&Source);
    }
    Source.SendData(0, 0);  // the links in the order a running source has them
    TBenchSink Extra(&Owner);
    plexa::ResolvePendingLinks(nullptr);
    for (auto _ : State) {
      Extra.Connect(&Source);
      Extra.Connect(nullptr);
    }
    if (Source.SinkCount() != N) State.SkipWithError("links lost");
  }
}
BENCHMARK(BM_LinkUnlink)->Arg(0)->Arg(1024);

// Unlinking one of 10000 links and linking it again: arg 0 the newest link, arg 1 the oldest
// (which, linked again, is the newest, so that the next one is the oldest then). Both should
// cost about the same: the source knows where each sink's record is.
void BM_UnlinkOneOf10000(benchmark::State& State) {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit};
  constexpr int32_t N = 10000;
  const bool Oldest = State.range(0) != 0;
  {
    cp::TComponent Owner(nullptr);
    TBenchSource Source(&Owner);
    std::deque<std::unique_ptr<TBenchSink>> Sinks;  // oldest link first
    for (int32_t I = 0; I < N; ++I) {
      Sinks.push_back(std::make_unique<TBenchSink>(&Owner));
      Sinks.back()->Connect(&Source);
    }
    Source.SendData(0, 0);  // the links in the order a running source has them
    plexa::ResolvePendingLinks(nullptr);
    for (auto _ : State) {
      TBenchSink* S = (Oldest ? Sinks.front() : Sinks.back()).get();
      S->Connect(nullptr);
      S->Connect(&Source);
      if (Oldest) {
        Sinks.push_back(std::move(Sinks.front()));
        Sinks.pop_front();
      }
    }
    if (Source.SinkCount() != N) State.SkipWithError("links lost");
  }
}
BENCHMARK(BM_UnlinkOneOf10000)->ArgName("oldest")->Arg(0)->Arg(1);

// Heap bytes that 1024 links take (their records and whatever linking allocates), per link;
// the sinks exist beforehand.
void BM_BytesPerLink(benchmark::State& State) {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit};
  constexpr int32_t N = 1024;
  double Bytes = 0;
  for (auto _ : State) {
    cp::TComponent Owner(nullptr);
    auto Source = std::make_unique<TBenchSource>(&Owner);
    std::vector<std::unique_ptr<TBenchSink>> Sinks;
    for (int32_t I = 0; I < N; ++I) Sinks.push_back(std::make_unique<TBenchSink>(&Owner));
    const size_t Before = mallinfo2().uordblks;
    for (auto& S : Sinks) S->Connect(Source.get());
    const size_t After = mallinfo2().uordblks;
    Bytes = static_cast<double>(After - Before) / N;
    Sinks.clear();
  }
  State.counters["bytes_per_link"] = Bytes;
}
BENCHMARK(BM_BytesPerLink)->Iterations(3);

}  // namespace
}  // namespace plexa::bench
