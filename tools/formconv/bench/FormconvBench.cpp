// formconv as a user runs it, on forms of N labels linked to one clock (each link stored on both
// sides): --links and --graph against -b, which reads the same text and writes its binary.
// Ends with the ratios.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The folder is made on the first call and stays the same for the whole run, so the forms and the
// removal at the end of main agree on it.
const std::filesystem::path& Folder() {
  static const std::filesystem::path P = [] {
    // mkdtemp writes the final name over the X's, so it needs a string of its own that can be
    // changed.
    std::string Template =
        (std::filesystem::temp_directory_path() / "formconv_bench.XXXXXX").string();
    if (!::mkdtemp(Template.data())) std::abort();
    return std::filesystem::path(Template);
  }();
  return P;
}

// The form of N labels, written once.
std::string Form(int64_t N) {
  const std::filesystem::path P = Folder() / ("labels" + std::to_string(N) + ".dfm");
  if (!std::filesystem::exists(P)) {
    std::ofstream F(P);
    F << "object Form1: TForm1\n";
    // The form stores 2N names: with N = 2, two labels name Clock1.Output and the clock lists
    // Label1.Input and Label2.Input.
    for (int64_t I = 1; I <= N; ++I)
      F << "  object Label" << I << ": TSTestLabelComponent\n"
        << "    Input.SourcePin = Clock1.Output\n  end\n";
    F << "  object Clock1: TSTestClockComponent\n    Output.SinkPins = (";
    for (int64_t I = 1; I <= N; ++I) F << "\n      Label" << I << ".Input";
    F << ")\n  end\nend\n";
  }
  return P.string();
}

// Runs formconv with Option on the form, its output to /dev/null; answers its exit status.
int Run(const char* Option, const std::string& Form) {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  // /dev/null is no terminal, so -b writes its binary there without --force. Standard error is
  // left as it is, so messages still show.
  posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string Program = PLX_FORMCONV;
  std::vector<char*> Argv = {const_cast<char*>(Program.c_str()), const_cast<char*>(Option),
                             const_cast<char*>(Form.c_str()), nullptr};
  pid_t Pid;
  // Stays -1 when the program cannot be started, which Bench counts as a failure. Otherwise it is
  // the raw status of waitpid, where on Linux an exit status of 1 reads as 256; callers should
  // only compare it with 0.
  int Status = -1;
  if (posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), environ) == 0)
    waitpid(Pid, &Status, 0);
  posix_spawn_file_actions_destroy(&Actions);
  return Status;
}

void Bench(benchmark::State& State, const char* Option) {
  // The form is written before the loop, so the time of writing it is not measured.
  const std::string F = Form(State.range(0));
  for (auto _ : State)
    if (Run(Option, F) != 0) State.SkipWithError("formconv failed");
}

void BM_ToBinary(benchmark::State& State) {
  Bench(State, "-b");
}
void BM_Links(benchmark::State& State) {
  Bench(State, "--links");
}
void BM_Graph(benchmark::State& State) {
  Bench(State, "--graph");
}

// The work happens in a child process, so real time is what counts. UseRealTime also adds
// "/real_time" to the name, which main needs to find the result.
BENCHMARK(BM_ToBinary)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Links)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Graph)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the usual console report and keeps one time per benchmark name for the table in main.
class TTableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& R : Runs) {
      const bool Median = R.run_type == Run::RT_Aggregate && R.aggregate_name == "median";
      if (R.error_occurred || (!Median && R.run_type != Run::RT_Iteration)) continue;
      // With repetitions the table shows their medians; without, the one run.
      if (Medians.count(R.run_name.str()) && !Median) continue;
      // In milliseconds, the unit that the benchmarks are registered with.
      Ms[R.run_name.str()] = R.GetAdjustedRealTime();
      if (Median) Medians.insert(R.run_name.str());
    }
    ConsoleReporter::ReportRuns(Runs);
  }
  std::map<std::string, double> Ms;
  std::set<std::string> Medians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TTableReporter Table;
  benchmark::RunSpecifiedBenchmarks(&Table);
  std::printf("\nformconv on N labels linked to one clock, ms (ratio: against -b)\n\n");
  std::printf("| N | -b | --links | --graph |\n|---|---|---|---|\n");
  for (const char* N : {"10000", "40000"}) {
    // A benchmark that failed or was filtered out has no entry; the lookup then gives 0 and Cell
    // shows "-".
    const double B = Table.Ms["BM_ToBinary/" + std::string(N) + "/real_time"];
    auto Cell = [&](const char* Name) {
      const double V = Table.Ms[std::string(Name) + "/" + N + "/real_time"];
      if (V <= 0 || B <= 0) return std::string("-");
      char S[48];
      // With V = 120 and B = 80 the cell reads "120.0 (1.50x)".
      std::snprintf(S, sizeof S, "%.1f (%.2fx)", V, V / B);
      return std::string(S);
    };
    std::printf("| %s | %s | %s | %s |\n", N, Cell("BM_ToBinary").c_str(), Cell("BM_Links").c_str(),
                Cell("BM_Graph").c_str());
  }
  std::filesystem::remove_all(Folder());
  benchmark::Shutdown();
  return 0;
}
