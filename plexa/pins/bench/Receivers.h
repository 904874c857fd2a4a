// The receivers that every dispatch under comparison delivers to, and the measure they share:
// nanoseconds per delivered value.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace plexa::bench {

// What each receiver does with a value; the same for every library.
struct TReceiver {
  virtual ~TReceiver() = default;
  virtual void Put(int32_t Value) { Sum += Value; }
  int64_t Sum = 0;
};

// Runs Send once per iteration and reports ns_per_value for FanOut receivers.
template <class F>
void MeasureSend(benchmark::State& State, int64_t FanOut, F&& Send) {
  const auto Start = std::chrono::steady_clock::now();
  for (auto _ : State) Send();
  const std::chrono::duration<double, std::nano> Elapsed = std::chrono::steady_clock::now() - Start;
  const double Values = static_cast<double>(State.iterations()) * static_cast<double>(FanOut);
  State.counters["ns_per_value"] = Elapsed.count() / Values;
  State.SetItemsProcessed(static_cast<int64_t>(Values));
}

}  // namespace plexa::bench
