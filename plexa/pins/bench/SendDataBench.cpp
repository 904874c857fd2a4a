// SendData with nothing pending: every link access runs the resolution fast path, every pass
// ends with the decay and the sort. Reports nanoseconds per delivered value.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>

namespace {

struct IBenchStream : virtual cp::IUnknown {
  static constexpr cp::TGUID IID = cp::MakeGUID("{B3E4C001-0000-4000-8000-000000000001}");
  virtual void Put(int32_t Value) = 0;
};

class TBenchSource : public plexa::TPXSourcePin {
  CP_CLASS(TBenchSource, plexa::TPXSourcePin)

 public:
  explicit TBenchSource(cp::TComponent* AOwner) : TPXSourcePin(AOwner) {
    AddStreamType(IBenchStream::IID, plexa::TPXStreamHandler::Bind<&TBenchSource::Handle>(this));
  }
  plexa::TPXHandlerResult Handle(plexa::IPXPin* Pin, int32_t Value, int32_t,
                                 plexa::TPXDispatchFlags) {
    static_cast<TBenchSink*>(Pin)->Put(Value);
    return {};
  }

  // The sink side, reached the way a real handler reaches it would be a query per value;
  // the benchmark measures the dispatch, so it calls the sink directly.
  class TBenchSink : public plexa::TPXSinkPin, public IBenchStream {
    CP_CLASS(TBenchSink, plexa::TPXSinkPin, IBenchStream)

   public:
    using TPXSinkPin::TPXSinkPin;
    void Put(int32_t Value) override { Sum += Value; }
    int64_t Sum = 0;
  };
};

}  // namespace

const cp::TClassInfo& TBenchSource::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TBenchSource>("TBenchSource").Build();
  return Info;
}
const cp::TClassInfo& TBenchSource::TBenchSink::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TBenchSink>("TBenchSink").Build();
  return Info;
}

namespace {

void BM_SendDataNothingPending(benchmark::State& State) {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit};
  const auto N = static_cast<int32_t>(State.range(0));
  {
    cp::TComponent Owner(nullptr);
    TBenchSource Source(&Owner);
    std::vector<std::unique_ptr<TBenchSource::TBenchSink>> Sinks;
    for (int32_t I = 0; I < N; ++I) {
      Sinks.push_back(std::make_unique<TBenchSource::TBenchSink>(&Owner));
      Sinks.back()->Connect(&Source);
    }
    plexa::ResolvePendingLinks(nullptr);  // nothing pending: from here on the fast path only
    if (!plexa::AllResolved || Source.SinkCount() != N) State.SkipWithError("not set up");

    const auto Start = std::chrono::steady_clock::now();
    for (auto _ : State) {
      benchmark::DoNotOptimize(Source.SendData(1, 0));
    }
    const auto Elapsed =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - Start);
    const double Values = static_cast<double>(State.iterations()) * N;
    State.counters["ns_per_value"] = Elapsed.count() / Values;
    State.SetItemsProcessed(static_cast<int64_t>(Values));
    for (auto& S : Sinks) benchmark::DoNotOptimize(S->Sum);
  }
}
BENCHMARK(BM_SendDataNothingPending)->Arg(1)->Arg(16)->Arg(1024);

}  // namespace
