// A source and a sink pin for the benchmarks. The sinks are the receivers of every row, the
// other libraries' included: the source's handler hands each value to the sink it serves.
#pragma once

#include <memory>
#include <vector>

#include <plexa/pins/PlexaPins.h>
#include <plexa/pins/bench/Receivers.h>

namespace plexa::bench {

struct IBenchStream : virtual cp::IUnknown {
  static constexpr cp::TGUID IID = cp::MakeGUID("{B3E4C001-0000-4000-8000-000000000001}");
};

class TBenchSink : public TPXSinkPin, public IBenchStream, public TReceiver {
  CP_CLASS(TBenchSink, TPXSinkPin, IBenchStream)

 public:
  using TPXSinkPin::TPXSinkPin;
};

// N sinks owned by Owner, to receive values.
inline std::vector<std::unique_ptr<TBenchSink>> MakeSinks(cp::TComponent* Owner, int64_t N) {
  std::vector<std::unique_ptr<TBenchSink>> R;
  for (int64_t I = 0; I < N; ++I) R.push_back(std::make_unique<TBenchSink>(Owner));
  return R;
}

class TBenchSource : public TPXSourcePin {
  CP_CLASS(TBenchSource, TPXSourcePin)

 public:
  // Pushing: the sink whose handler answers hrPushBack in every pass (another handler serves
  // the sources that have none, so that they compare nothing).
  explicit TBenchSource(cp::TComponent* AOwner, IPXPin* APushing = nullptr)
      : TPXSourcePin(AOwner), Pushing(APushing) {
    AddStreamType(IBenchStream::IID,
                  Pushing ? TPXStreamHandler::Bind<&TBenchSource::HandlePushing>(this)
                          : TPXStreamHandler::Bind<&TBenchSource::Handle>(this));
  }
  // A real handler would ask the pin for its stream interface once per value; the benchmark
  // measures the dispatch, so it reaches the sink directly.
  TPXHandlerResult Handle(IPXPin* Pin, int32_t Value, int32_t, TPXDispatchFlags) {
    static_cast<TBenchSink*>(Pin)->Put(Value);
    return {};
  }
  TPXHandlerResult HandlePushing(IPXPin* Pin, int32_t Value, int32_t, TPXDispatchFlags) {
    static_cast<TBenchSink*>(Pin)->Put(Value);
    return Pin == Pushing ? TPXHandlerResult{hrPushBack} : TPXHandlerResult{};
  }
  IPXPin* const Pushing;
};

}  // namespace plexa::bench
