// The plugin's one entry point: reads a form description that links a clock to a progress bar
// and sends a value over the link. Everything runs inside the plugin; the program that loads it
// knows nothing of Plexa.
#include <cstdio>
#include <exception>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/testcomponents/STestComponent.h>

namespace {

const char* const Description = R"(object Form1: TForm
  object Bar1: TSTestProgressComponent
    Max = 100
    Input.SourcePin = Clock1.Output
  end
  object Clock1: TSTestClockComponent
  end
end
)";

}  // namespace

// Answers 0 when the bar read from the description follows the clock, 1 otherwise.
extern "C" int PlexaPluginRun() {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::STestComponentUnit};
  plexa::RegisterTestComponents();

  auto* Form = cp::TCustomForm::CreateNew<cp::TForm>(cp::Application);
  int Position = -1;
  try {
    cp::ReadComponentFromText(Form, Description);
    auto* Clock = dynamic_cast<plexa::TSTestClockComponent*>(Form->FindComponent("Clock1"));
    auto* Bar = dynamic_cast<plexa::TSTestProgressComponent*>(Form->FindComponent("Bar1"));
    if (Clock && Bar) {
      Clock->Output()->SendData(42, 0);
      Position = Bar->Position();
    }
  } catch (const std::exception& E) {
    std::fprintf(stderr, "plugin: %s\n", E.what());
  }
  cp::Free(Form);
  std::printf("plugin: the bar shows %d\n", Position);
  return Position == 42 ? 0 : 1;
}
