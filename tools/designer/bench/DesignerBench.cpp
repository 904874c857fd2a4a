// The designer with a form of 1000 components and 1000 links: opening it (the document, then the
// window up to its first painted frame) next to what a program or formconv does with the same
// form, and one step of dragging a box (the move and the repaint it causes) next to the 16.7 ms
// of a frame at 60 Hz. Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/testcomponents/STestComponent.h>

#include "Canvas.h"
#include "Document.h"
#include "FormOutline.h"
#include "MainWindow.h"
#include "TestClasses.h"

namespace {

// Half clocks, half mixers of two inputs; clock I feeds the first input of mixer I and the second
// of mixer I + 1: N links in all, each stored at both ends. Positions on a grid.
std::string BigForm(int N) {
  std::string T =
      "object Form1: TForm1\n  Left = 0\n  Top = 0\n  Width = 2000\n  Height = 2000\n"
      "  Caption = 'Big'\n  OldCreateOrder = False\n  PixelsPerInch = 96\n  TextHeight = 13\n";
  const int Pairs = N / 2;
  auto Mixer = [](int I) { return "Mixer" + std::to_string(I + 1); };
  auto Clock = [](int I) { return "Clock" + std::to_string(I + 1); };
  auto Place = [](int Col, int Row) {
    return "    Left = " + std::to_string(Col) + "\n    Top = " + std::to_string(Row) + "\n";
  };
  for (int I = 0; I < Pairs; ++I)
    T += "  object " + Clock(I) + ": TSTestClockComponent\n    Output.SinkPins = (\n      " +
         Mixer(I) + ".Inputs._Pin0\n      " + Mixer((I + 1) % Pairs) + ".Inputs._Pin1)\n" +
         Place(I % 20 * 300, I / 20 * 90) + "  end\n";
  for (int I = 0; I < Pairs; ++I)
    T += "  object " + Mixer(I) + ": TTestMixer\n    Inputs.Count = 2\n    Inputs.Pins = (\n      " +
         Clock(I) + ".Output\n      " + Clock((I + Pairs - 1) % Pairs) + ".Output)\n" +
         Place(I % 20 * 300 + 150, I / 20 * 90 + 30) + "  end\n";
  return T + "end\n";
}

const std::string& Form() {
  static const std::string F = BigForm(1000);
  return F;
}

const std::vector<uint8_t>& Bytes() {
  static const std::vector<uint8_t> B = cp::ObjectTextToBinary(Form());
  return B;
}

void BM_ProgramReadsTheForm(benchmark::State& S) {
  for (auto _ : S) {
    auto* Root = cp::TCustomForm::CreateNew<cp::TForm>(cp::Application);
    cp::ReadComponentFromBytes(Root, Bytes());
    Root->Free();
  }
}
BENCHMARK(BM_ProgramReadsTheForm)->Unit(benchmark::kMillisecond);

void BM_FormconvGraph(benchmark::State& S) {
  for (auto _ : S) {
    std::string Dot = formconv::LinkGraphDot(formconv::ReadOutline(Bytes()));
    benchmark::DoNotOptimize(Dot.data());
  }
}
BENCHMARK(BM_FormconvGraph)->Unit(benchmark::kMillisecond);

void BM_DesignerOpensTheDocument(benchmark::State& S) {
  const std::string Text = Form();
  for (auto _ : S) {
    auto Doc = designer::TDesignDocument::OpenData(Text, "Big.dfm");
    benchmark::DoNotOptimize(Doc.get());
  }
}
BENCHMARK(BM_DesignerOpensTheDocument)->Unit(benchmark::kMillisecond);

// From the file's text to the window's first painted frame.
void BM_DesignerShowsTheWindow(benchmark::State& S) {
  const std::string Text = Form();
  for (auto _ : S) {
    designer::TMainWindow W;
    W.Adopt(designer::TDesignDocument::OpenData(Text, "Big.dfm"));
    W.show();
    W.repaint();
    QApplication::processEvents();
    S.PauseTiming();
    W.close();
    S.ResumeTiming();
  }
}
BENCHMARK(BM_DesignerShowsTheWindow)->Unit(benchmark::kMillisecond);

// One step of a drag: the pointer moves a box by a few pixels, the view repaints.
void BM_DragStep(benchmark::State& S) {
  designer::TMainWindow W;
  W.Adopt(designer::TDesignDocument::OpenData(Form(), "Big.dfm"));
  W.show();
  QApplication::processEvents();
  designer::TCanvasView* C = W.Canvas();
  QWidget* V = C->viewport();
  C->SelectComponent("Clock1");  // scrolled into view
  QApplication::processEvents();
  auto Where = [&] {
    for (const auto& P : C->Places())
      // The header's left end, where no edge passes.
      if (P.Kind == "box" && P.Name == "Clock1") return V->mapFromGlobal(P.Rect.topLeft() + QPoint(8, 8));
    return QPoint();
  };
  const QPoint At = Where();
  QTest::mousePress(V, Qt::LeftButton, {}, At);
  int Step = 0;
  for (auto _ : S) {
    Step = (Step + 1) % 40;
    QTest::mouseMove(V, At + QPoint(Step * 3, Step * 2));
    // The repaint the move asks for, as the event loop would run it.
    QApplication::sendPostedEvents();
    QApplication::processEvents();
  }
  // The box followed the pointer: the steps measured moved it.
  if (Where() == At && Step != 0) S.SkipWithError("the box did not move");
  QTest::mouseRelease(V, Qt::LeftButton, {}, At);
  QApplication::processEvents();
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

class TReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& R : Runs) {
      const bool Median = R.run_type == Run::RT_Aggregate && R.aggregate_name == "median";
      if (R.error_occurred || (!Median && R.run_type != Run::RT_Iteration)) continue;
      if (Seen[R.run_name.str()] && !Median) continue;
      Seen[R.run_name.str()] = Median;
      Ms[R.run_name.str()] = R.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(R.time_unit) * 1e3;
    }
    ConsoleReporter::ReportRuns(Runs);
  }
  std::map<std::string, double> Ms;
  std::map<std::string, bool> Seen;
};

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  benchmark::Initialize(&argc, argv);
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit,
                       &plexa::STestComponentUnit};
  plexa::RegisterTestComponents();
  designer::test::RegisterTestClasses();
  // The form is what it says: every stored name makes its link.
  {
    auto Doc = designer::TDesignDocument::OpenData(Form(), "Big.dfm");
    if (Doc->Links().size() != 1000 || Doc->Components().size() != 1000 ||
        !Doc->NamesASaveWouldDrop().empty()) {
      std::fprintf(stderr, "the benchmark's form is not 1000 components and 1000 links\n");
      return 1;
    }
  }
  QApplication App(argc, argv);
  TReporter R;
  benchmark::RunSpecifiedBenchmarks(&R);
  auto Get = [&](const char* N) { return R.Ms.count(N) ? R.Ms[N] : 0.0; };
  const double Read = Get("BM_ProgramReadsTheForm"), Graph = Get("BM_FormconvGraph"),
               Open = Get("BM_DesignerOpensTheDocument"), Show = Get("BM_DesignerShowsTheWindow"),
               Drag = Get("BM_DragStep");
  std::printf("\nA form of 1000 components and 1000 links, ms\n\n");
  std::printf("| program reads it | formconv --graph | designer opens it | designer shows its window | open / read | show / read | show / graph |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  std::printf("| %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f |\n", Read, Graph, Open, Show,
              Read > 0 ? Open / Read : 0, Read > 0 ? Show / Read : 0, Graph > 0 ? Show / Graph : 0);
  std::printf("\nDragging a box: %.2f ms per step (move and repaint), %.2f of a 60 Hz frame\n", Drag,
              Drag / (1000.0 / 60));
  benchmark::Shutdown();
  return 0;
}
