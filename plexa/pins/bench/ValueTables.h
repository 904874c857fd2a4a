// The tables of the value-stream and posting rows, printed after the others by Main.cpp.
#pragma once

#include <functional>
#include <string>

namespace plexa::bench {

// A measure of a run by its name: Counter names one of the run's counters, or is "ns" for the
// real time of one iteration; 0 when the run did not run.
using TBenchLookup = std::function<double(const std::string& Run, const std::string& Counter)>;

void PrintValueTables(const TBenchLookup& Get);

}  // namespace plexa::bench
