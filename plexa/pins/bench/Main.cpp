// Runs the benchmarks, then prints the measures side by side as ratios: sending against the
// signal libraries and a bare loop, linking against Qt, reading forms against ten times fewer
// links and against the same forms without links, sending while a name waits against not.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <plexa/pins/bench/ValueTables.h>

namespace {

// One entry per run name. A time left at 0 means that nothing was measured, which Cell prints as a
// dash.
struct TMeasure {
  double Ns = 0;  // real time per iteration
  double BestNs = 0;  // the best repetition's, where the benchmark reports it ("min")
  // Set once the median has been stored, so that a single repetition reported afterwards cannot
  // replace it.
  bool FromMedian = false;
  std::map<std::string, double> Counters;
};

// Keeps the console output of its base class and collects the figures on the side, so PrintTable
// can compare benchmarks with one another after the last has run.
class TTableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    // With repetitions the table shows their medians; without, the one run.
    for (const Run& R : Runs) {
      // A failed run leaves no entry, so its cells become dashes instead of ratios of a
      // meaningless time.
      if (R.error_occurred || R.iterations == 0) continue;
      // The run name carries no aggregate suffix, so the best repetition lands in the same entry
      // as the median and neither overwrites the other.
      if (R.run_type == Run::RT_Aggregate && R.aggregate_name == "min") {
        Measures[R.run_name.str()].BestNs =
            R.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(R.time_unit) * 1e9;
        continue;
      }
      const bool Median = R.run_type == Run::RT_Aggregate && R.aggregate_name == "median";
      // Other aggregates, such as mean and standard deviation, stop here; otherwise a deviation
      // would be stored as a time.
      if (!Median && R.run_type != Run::RT_Iteration) continue;
      TMeasure& M = Measures[R.run_name.str()];
      if (M.FromMedian && !Median) continue;
      M.FromMedian = Median;
      // The adjusted time is per iteration in the benchmark's own unit. Dividing by the multiplier
      // gives seconds: 2.5 ms / 1e3 * 1e9 = 2500000 ns.
      M.Ns = R.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(R.time_unit) * 1e9;
      for (const auto& [Name, C] : R.counters) M.Counters[Name] = C.value;
    }
    ConsoleReporter::ReportRuns(Runs);
  }
  std::map<std::string, TMeasure> Measures;
};

// Null when the benchmark was filtered out, not built or failed. The name must match in full,
// arguments and suffixes included. The pointer leads into the reporter's map and lasts as long as
// that does.
const TMeasure* Find(const TTableReporter& T, const std::string& Name) {
  auto It = T.Measures.find(Name);
  return It == T.Measures.end() ? nullptr : &It->second;
}

// A missing run and a missing counter both give 0, so callers test for more than 0 before
// dividing.
double PerValue(const TTableReporter& T, const std::string& Name) {
  const TMeasure* M = Find(T, Name);
  if (!M) return 0;
  auto C = M->Counters.find("ns_per_value");
  return C == M->Counters.end() ? 0 : C->second;
}

// Format must take exactly one double.
std::string Cell(double V, const char* Format = "%.1f") {
  if (V <= 0) return "-";
  char B[32];
  std::snprintf(B, sizeof B, Format, V);
  return B;
}

void PrintTable(const TTableReporter& T) {
  std::printf("\nSendData, ns per delivered value (ratio: that library's time / ours)\n\n");
  std::printf("| fan-out | ours | Qt 6 direct | Boost.Signals2 | libsigc++ 3 | bare std::function loop | ours / bare |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const char* N : {"1", "16", "1024"}) {
    const double Ours = PerValue(T, std::string("BM_SendDataNothingPending/") + N);
    // With ours at 4 and the library at 10 this gives "10.0 (2.50x)", so above 1 the library is
    // slower. Without a figure of ours the time stands alone.
    auto Lib = [&](const char* Name) {
      const double V = PerValue(T, std::string(Name) + "/" + N);
      return V > 0 && Ours > 0 ? Cell(V) + " (" + Cell(V / Ours, "%.2f") + "x)" : Cell(V);
    };
    const double Bare = PerValue(T, std::string("BM_BareFunctionLoop/") + N);
    // The strings behind c_str() are temporaries that live until the whole printf call ends. The
    // last column is ours over the other, the reverse of the library ratios.
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", N, Cell(Ours).c_str(),
                Lib("BM_QtDirectConnection").c_str(), Lib("BM_BoostSignals2").c_str(),
                Lib("BM_Sigc3").c_str(), Cell(Bare).c_str(),
                Bare > 0 && Ours > 0 ? Cell(Ours / Bare, "%.2f").c_str() : "-");
  }

  const double Steady = PerValue(T, "BM_SendDataTwoSources/which:0");
  const double Pushing = PerValue(T, "BM_SendDataTwoSources/which:1");
  const double Both = PerValue(T, "BM_SendDataTwoSources/which:2");
  // Alone 4 and 6, in turn 5.5: the mean is 5, so the ratio is 1.10.
  if (Steady > 0 && Pushing > 0 && Both > 0)
    std::printf("\nTwo sources of 16 links, one pushing back every pass, ns per value: steady alone "
                "%.1f, pushing alone %.1f, both in turn %.1f (%.2fx their mean alone)\n",
                Steady, Pushing, Both, Both / ((Steady + Pushing) / 2));

  std::printf("\nLink plus unlink of one sink, ns\n\n| existing links | ours | Qt 6 |\n|---|---|---|\n");
  for (const char* N : {"0", "1024"}) {
    const TMeasure* Ours = Find(T, std::string("BM_LinkUnlink/") + N);
    const TMeasure* Qt = Find(T, std::string("BM_QtConnectDisconnect/") + N);
    std::printf("| %s | %s | %s |\n", N, Cell(Ours ? Ours->Ns : 0).c_str(),
                Cell(Qt ? Qt->Ns : 0).c_str());
  }
  const TMeasure* L0 = Find(T, "BM_LinkUnlink/0");
  const TMeasure* L1 = Find(T, "BM_LinkUnlink/1024");
  if (L0 && L1) std::printf("\nat 1024 links / at none: %.2f\n", L1->Ns / L0->Ns);
  const TMeasure* U0 = Find(T, "BM_UnlinkOneOf10000/oldest:0");
  const TMeasure* U1 = Find(T, "BM_UnlinkOneOf10000/oldest:1");
  if (U0 && U1)
    std::printf("unlink and link again one of 10000 links, ns: the newest %.1f, the oldest %.1f (%.2fx)\n",
                U0->Ns, U1->Ns, U1->Ns / U0->Ns);
  // The suffix is part of the name because the benchmark is registered with a fixed iteration
  // count.
  if (const TMeasure* B = Find(T, "BM_BytesPerLink/iterations:3"))
    std::printf("heap bytes per link: %.1f\n", B->Counters.count("bytes_per_link") ? B->Counters.at("bytes_per_link") : 0.0);

  std::printf("\nReading a form of N links, ms, the best repetition (last columns: N = 10000 against N = 1000, and against the same form without links)\n\n");
  std::printf("| layout | N = 100 | N = 1000 | N = 10000 | 10000 / 1000 | 10000 / without links |\n");
  std::printf("|---|---|---|---|---|---|\n");
  // Indexed by the benchmark's layout argument, so the order must follow the TLayout enumeration
  // in ReadLinksBench.cpp.
  const char* Layouts[] = {"both ends, labels first", "both ends, clock first", "source end only",
                           "sink ends only", "without links"};
  auto Read = [&](int N, int Layout) {
    const TMeasure* M = Find(T, "BM_ReadForm/N:" + std::to_string(N) + "/layout:" +
                                    std::to_string(Layout) + "/manual_time");
    // Falls back to the plain time when no "min" was reported, as with a single repetition.
    // Nanoseconds / 1e6 are milliseconds.
    return M ? (M->BestNs > 0 ? M->BestNs : M->Ns) / 1e6 : 0;
  };
  for (int L = 0; L < 5; ++L) {
    // Layout 4 is the form without links, so the last row compares it with itself and shows 1.0.
    // In the column before, about 10 means that time grows in proportion to N.
    const double A = Read(100, L), B = Read(1000, L), C = Read(10000, L), Bare = Read(10000, 4);
    std::printf("| %s | %s | %s | %s | %s | %s |\n", Layouts[L], Cell(A, "%.2f").c_str(),
                Cell(B, "%.2f").c_str(), Cell(C, "%.1f").c_str(),
                B > 0 && C > 0 ? Cell(C / B, "%.1f").c_str() : "-",
                Bare > 0 && C > 0 ? Cell(C / Bare, "%.1f").c_str() : "-");
  }
  // These are times of a whole SendData call to all the labels, not per value.
  const TMeasure* W0 = Find(T, "BM_SendDataWhileANameWaits/N:1000/waiting:0");
  const TMeasure* W1 = Find(T, "BM_SendDataWhileANameWaits/N:1000/waiting:1");
  if (W0 && W1)
    std::printf("\nSendData to 1000 labels, us: nothing pending %.1f, one name waiting elsewhere %.1f (%.2fx)\n",
                W0->Ns / 1e3, W1->Ns / 1e3, W1->Ns / W0->Ns);
  // Argument 0 is the component of no owner and 1 the data module; the line prints 1 first and
  // divides 0 by 1.
  const TMeasure* R0 = Find(T, "BM_SendDataWithoutForms/data_module:0");
  const TMeasure* R1 = Find(T, "BM_SendDataWithoutForms/data_module:1");
  if (R0 && R1)
    std::printf("SendData to 16 labels, no form on the screen, ns: rooted in a data module %.1f, in a component of no owner %.1f (%.2fx)\n",
                R1->Ns, R0->Ns, R0->Ns / R1->Ns);
}

}  // namespace

// Initialize takes the library's own flags out of argv, so whatever is left is unknown and ends
// the program with 1. The tables come after the run because they need every measure.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TTableReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  PrintTable(Reporter);
  // Lets the value tables look up measures without knowing the reporter: "ns" selects the time per
  // iteration, another name a counter, and 0 stands for not measured.
  plexa::bench::PrintValueTables([&](const std::string& Run, const std::string& Counter) {
    const TMeasure* M = Find(Reporter, Run);
    if (!M) return 0.0;
    if (Counter == "ns") return M->Ns;
    auto C = M->Counters.find(Counter);
    return C == M->Counters.end() ? 0.0 : C->second;
  });
  benchmark::Shutdown();
  return 0;
}
