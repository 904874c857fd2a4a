// Reading a form description whose links are stored on both sides, the sinks first: N labels
// whose Input names the clock's Output, then the clock whose Output names the N labels. Every
// name read while its other end is missing waits, and every pass retries every waiting name, so
// the time grows faster than N. Reports the time to read one form.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/widgetsets/headless/HeadlessWidgetSet.h>
#include <plexa/testcomponents/STestComponent.h>

namespace {

class TBenchForm : public cp::TForm {
  CP_CLASS(TBenchForm, cp::TForm)

 public:
  using TForm::TForm;
};

}  // namespace

const cp::TClassInfo& TBenchForm::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TBenchForm>("TBenchForm").Build();
  return Info;
}

namespace {

std::vector<uint8_t> Description(int N) {
  std::string T = "object Form1: TBenchForm\n  Caption = 'Form1'\n";
  for (int I = 1; I <= N; ++I)
    T += "  object Label" + std::to_string(I) +
         ": TSTestLabelComponent\n"
         "    Left = 8\n"
         "    Top = " +
         std::to_string(8 + 16 * I) +
         "\n"
         "    Caption = '0'\n"
         "    Input.SourcePin = Clock1.Output\n"
         "  end\n";
  T += "  object Clock1: TSTestClockComponent\n    Interval = 20\n    Output.SinkPins = (";
  for (int I = 1; I <= N; ++I) T += "\n      Label" + std::to_string(I) + ".Input";
  T += ")\n  end\nend\n";
  return cp::ObjectTextToBinary(T);
}

void BM_ReadLinksStoredOnBothSides(benchmark::State& State) {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit,
                       &plexa::STestComponentUnit};
  plexa::RegisterTestComponents();
  cp::THeadlessWidgetSet WS;
  cp::TWidgetSetScope Installed{WS};
  const int N = static_cast<int>(State.range(0));
  const std::vector<uint8_t> Bytes = Description(N);

  for (auto _ : State) {
    auto* Form = cp::TCustomForm::CreateNew<TBenchForm>(cp::Application);
    const auto Start = std::chrono::steady_clock::now();
    cp::ReadComponentFromBytes(Form, Bytes);
    const auto Stop = std::chrono::steady_clock::now();
    State.SetIterationTime(std::chrono::duration<double>(Stop - Start).count());

    auto* Clock = dynamic_cast<plexa::TSTestClockComponent*>(Form->FindComponent("Clock1"));
    if (!Clock || Clock->Output()->SinkCount() != N || !plexa::AllResolved)
      State.SkipWithError("the links were not all made");
    Form->Free();
  }
  State.counters["links"] = N;
}
BENCHMARK(BM_ReadLinksStoredOnBothSides)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
