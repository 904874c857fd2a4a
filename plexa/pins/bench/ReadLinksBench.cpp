// Reading a form of N labels linked to one clock, in four layouts: links stored at both ends
// with the labels first or the clock first, at the source end only, at the sink ends only; and
// the same form with its link properties left out, which is what making the components costs.
// Also freeing such a form, SendData of a clock linked to N labels while a name that never
// resolves waits in another loaded form, against the same with nothing pending, and SendData
// with no form on the screen, the pins' root a component of no owner against a data module; and
// SendData while names wait, with and without a design root made and freed before; and pending
// names read, written and freed in a design root against a form.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <plexa/pins/Diagnostics.h>
#include <plexa/platform/forms/Design.h>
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

enum TLayout { BothLabelsFirst, BothClockFirst, SourceOnly, SinksOnly, NoLinks };

std::vector<uint8_t> Description(int N, TLayout Layout) {
  const bool SinkEnds = Layout == BothLabelsFirst || Layout == BothClockFirst || Layout == SinksOnly;
  const bool SourceEnd = Layout == BothLabelsFirst || Layout == BothClockFirst || Layout == SourceOnly;
  std::string Labels;
  for (int I = 1; I <= N; ++I)
    Labels += "  object Label" + std::to_string(I) +
              ": TSTestLabelComponent\n"
              "    Left = 8\n"
              "    Top = " +
              std::to_string(8 + 16 * I) + "\n    Caption = '0'\n" +
              (SinkEnds ? "    Input.SourcePin = Clock1.Output\n" : "") + "  end\n";
  std::string Clock = "  object Clock1: TSTestClockComponent\n    Interval = 20\n";
  if (SourceEnd) {
    Clock += "    Output.SinkPins = (";
    for (int I = 1; I <= N; ++I) Clock += "\n      Label" + std::to_string(I) + ".Input";
    Clock += ")\n";
  }
  Clock += "  end\n";
  const std::string Head = "object Form1: TBenchForm\n  Caption = 'Form1'\n";
  return cp::ObjectTextToBinary(Head + (Layout == BothClockFirst ? Clock + Labels : Labels + Clock) +
                                "end\n");
}

struct TEnvironment {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit,
                       &plexa::STestComponentUnit};
  cp::THeadlessWidgetSet WS;
  cp::TWidgetSetScope Installed{WS};
  TEnvironment() { plexa::RegisterTestComponents(); }
};

// Times ReadComponentFromBytes alone: making the form, converting and freeing are left out.
// With repetitions it also reports the best one ("min"), which the table shows.
void BM_ReadForm(benchmark::State& State) {
  TEnvironment Env;
  const int N = static_cast<int>(State.range(0));
  const auto Layout = static_cast<TLayout>(State.range(1));
  const std::vector<uint8_t> Bytes = Description(N, Layout);
  for (auto _ : State) {
    auto* Form = cp::TCustomForm::CreateNew<TBenchForm>(cp::Application);
    const auto Start = std::chrono::steady_clock::now();
    cp::ReadComponentFromBytes(Form, Bytes);
    const auto Stop = std::chrono::steady_clock::now();
    State.SetIterationTime(std::chrono::duration<double>(Stop - Start).count());
    auto* Clock = dynamic_cast<plexa::TSTestClockComponent*>(Form->FindComponent("Clock1"));
    const int32_t Links = Clock ? Clock->Output()->SinkCount() : -1;
    if (Links != (Layout == NoLinks ? 0 : N) || !plexa::AllResolved)
      State.SkipWithError("the links were not all made");
    Form->Free();
  }
  State.counters["links"] = Layout == NoLinks ? 0 : N;
}
BENCHMARK(BM_ReadForm)
    ->ArgNames({"N", "layout"})
    ->ArgsProduct({{100, 1000, 10000}, {BothLabelsFirst, BothClockFirst, SourceOnly, SinksOnly, NoLinks}})
    ->UseManualTime()
    ->ComputeStatistics("min", [](const std::vector<double>& V) {
      return *std::min_element(V.begin(), V.end());
    })
    ->Unit(benchmark::kMillisecond);

// Freeing a form just read (links stored at both ends, labels first): the components leave
// their owner and parent last first, and every link is dropped.
void BM_FreeForm(benchmark::State& State) {
  TEnvironment Env;
  const int N = static_cast<int>(State.range(0));
  const std::vector<uint8_t> Bytes = Description(N, BothLabelsFirst);
  for (auto _ : State) {
    auto* Form = cp::TCustomForm::CreateNew<TBenchForm>(cp::Application);
    cp::ReadComponentFromBytes(Form, Bytes);
    const auto Start = std::chrono::steady_clock::now();
    Form->Free();
    const auto Stop = std::chrono::steady_clock::now();
    State.SetIterationTime(std::chrono::duration<double>(Stop - Start).count());
  }
}
BENCHMARK(BM_FreeForm)->ArgName("N")->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arg 1: whether another loaded form holds a label whose stored source name matches nothing.
void BM_SendDataWhileANameWaits(benchmark::State& State) {
  TEnvironment Env;
  const int N = static_cast<int>(State.range(0));
  auto* Form = cp::TCustomForm::CreateNew<TBenchForm>(cp::Application);
  cp::ReadComponentFromBytes(Form, Description(N, SinksOnly));
  cp::TCustomForm* Other = nullptr;
  if (State.range(1)) {
    Other = cp::TCustomForm::CreateNew<TBenchForm>(cp::Application);
    cp::ReadComponentFromBytes(
        Other, cp::ObjectTextToBinary("object Form2: TBenchForm\n"
                                      "  object Stray1: TSTestLabelComponent\n"
                                      "    Input.SourcePin = Nowhere1.Output\n"
                                      "  end\n"
                                      "end\n"));
  }
  auto* Clock = dynamic_cast<plexa::TSTestClockComponent*>(Form->FindComponent("Clock1"));
  plexa::TPXSourcePin* Output = Clock->Output();
  if (Output->SinkCount() != N || plexa::AllResolved != !State.range(1))
    State.SkipWithError("not set up");
  for (auto _ : State) benchmark::DoNotOptimize(Output->SendData(1, 0));
  State.SetItemsProcessed(State.iterations() * N);
  if (Other) Other->Free();
  Form->Free();
}
BENCHMARK(BM_SendDataWhileANameWaits)->ArgNames({"N", "waiting"})->ArgsProduct({{1000}, {0, 1}});

// SendData of a clock linked to 16 labels while another loaded form holds `waiting` labels whose
// stored source names match nothing, with or without a design root made and freed before: once
// it is gone, sending costs what it costs with the names waiting and no design root ever made.
void BM_SendDataAfterADesignRoot(benchmark::State& State) {
  TEnvironment Env;
  const int Waiting = static_cast<int>(State.range(0));
  auto* Form = cp::TCustomForm::CreateNew<TBenchForm>(cp::Application);
  cp::ReadComponentFromBytes(Form, Description(16, SinksOnly));
  std::string Strays = "object Form2: TBenchForm\n";
  for (int I = 1; I <= Waiting; ++I)
    Strays += "  object Stray" + std::to_string(I) + ": TSTestLabelComponent\n    Input.SourcePin = Nowhere" +
              std::to_string(I) + ".Output\n  end\n";
  auto* Other = cp::TCustomForm::CreateNew<TBenchForm>(cp::Application);
  cp::ReadComponentFromBytes(Other, cp::ObjectTextToBinary(Strays + "end\n"));
  if (State.range(1)) cp::Free(cp::CreateDesignRoot(cp::Application, "TForm9", false));
  auto* Clock = dynamic_cast<plexa::TSTestClockComponent*>(Form->FindComponent("Clock1"));
  plexa::TPXSourcePin* Output = Clock->Output();
  if (Output->SinkCount() != 16 || plexa::UnresolvedLinks().size() != static_cast<size_t>(Waiting))
    State.SkipWithError("not set up");
  for (auto _ : State) benchmark::DoNotOptimize(Output->SendData(1, 0));
  State.SetItemsProcessed(State.iterations() * 16);
  Other->Free();
  Form->Free();
}
BENCHMARK(BM_SendDataAfterADesignRoot)
    ->ArgNames({"waiting", "design_root"})
    ->ArgsProduct({{0, 2000}, {0, 1}});

// Reading, writing and freeing a form of N labels whose stored source names match nothing
// (step 0, 1, 2), into a form or a design root (design 0, 1): a designer's check of a form
// with misspelt names. Design-time passes retry what is due only, as run-time ones do.
void BM_PendingNamesInADesignRoot(benchmark::State& State) {
  TEnvironment Env;
  const int N = static_cast<int>(State.range(0));
  const int64_t Step = State.range(1);
  const bool Design = State.range(2) != 0;
  std::string Text = "object Form1: TBenchForm\n";
  for (int I = 1; I <= N; ++I)
    Text += "  object Label" + std::to_string(I) + ": TSTestLabelComponent\n    Input.SourcePin = Nowhere" +
            std::to_string(I) + ".Output\n  end\n";
  const std::vector<uint8_t> Bytes = cp::ObjectTextToBinary(Text + "end\n");
  for (auto _ : State) {
    cp::TComponent* Root = Design ? cp::CreateDesignRoot(cp::Application, "TBenchForm", false)
                                  : cp::TCustomForm::CreateNew<TBenchForm>(cp::Application);
    auto Start = std::chrono::steady_clock::now();
    cp::ReadComponentFromBytes(Root, Bytes);
    auto Stop = std::chrono::steady_clock::now();
    if (Step == 1) {
      Start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(cp::WriteComponentToBytes(Root));
      Stop = std::chrono::steady_clock::now();
    } else if (Step == 2) {
      Start = std::chrono::steady_clock::now();
    }
    cp::Free(Root);
    if (Step == 2) Stop = std::chrono::steady_clock::now();
    State.SetIterationTime(std::chrono::duration<double>(Stop - Start).count());
  }
}
BENCHMARK(BM_PendingNamesInADesignRoot)
    ->ArgNames({"N", "step", "design"})
    ->ArgsProduct({{2000}, {0, 1, 2}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// SendData of a source linked to 16 sinks, nothing pending and no form on the screen; arg 0:
// whether the pins' root is a data module (on the screen) or a component of no owner, which no
// pass visits, so that AllResolved stays clear.
void BM_SendDataWithoutForms(benchmark::State& State) {
  TEnvironment Env;
  cp::TComponent* Root = State.range(0) ? cp::TComponent::Create<cp::TDataModule>(nullptr)
                                        : cp::TComponent::Create<cp::TComponent>(nullptr);
  auto* Source = cp::TComponent::Create<plexa::TSTestClockComponent>(Root);
  std::vector<plexa::TSTestLabelComponent*> Labels;
  for (int I = 0; I < 16; ++I) {
    Labels.push_back(cp::TComponent::Create<plexa::TSTestLabelComponent>(Root));
    Labels.back()->Input()->Connect(Source->Output());
  }
  if (Source->Output()->SinkCount() != 16 || plexa::AllResolved != (State.range(0) != 0))
    State.SkipWithError("not set up");
  for (auto _ : State) benchmark::DoNotOptimize(Source->Output()->SendData(1, 0));
  State.SetItemsProcessed(State.iterations() * 16);
  cp::Free(Root);
}
BENCHMARK(BM_SendDataWithoutForms)->ArgName("data_module")->Arg(0)->Arg(1);

}  // namespace
