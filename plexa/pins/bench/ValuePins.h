// A value stream of strings and its receivers for the benchmarks of value streams: every row,
// the other libraries' included, delivers to the same sink pins.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <plexa/pins/PlexaPins.h>

namespace plexa::bench {

PLX_VALUE_STREAM(TBenchStrings, "{B3E4C001-0000-4000-8000-000000000010}", std::string);

// What each receiver does with a string; the same for every library.
struct TStringReceiver {
  virtual ~TStringReceiver() = default;
  virtual void Put(const std::string& Value) { Sum += Value.size(); }
  uint64_t Sum = 0;
};

class TStringSink : public TPXValueSinkPin<TBenchStrings>, public TStringReceiver {
  CP_CLASS(TStringSink, TPXValueSinkPin<TBenchStrings>)

 public:
  using TPXValueSinkPin::TPXValueSinkPin;
  TPXHandlerResult ReceiveValue(TBenchStrings, const std::string& Value,
                                TPXDispatchFlags) override {
    Put(Value);
    return {};
  }
};

inline std::vector<std::unique_ptr<TStringSink>> MakeStringSinks(cp::TComponent* Owner,
                                                                  int64_t N) {
  std::vector<std::unique_ptr<TStringSink>> R;
  for (int64_t I = 0; I < N; ++I) R.push_back(std::make_unique<TStringSink>(Owner));
  return R;
}

// Long enough that a copy would allocate.
inline const std::string BenchText = "a value of forty characters, not short.";

}  // namespace plexa::bench
