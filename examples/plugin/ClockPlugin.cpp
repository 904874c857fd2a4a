// The plugin's one entry point: a clock linked to a label, a value sent, the form written as text
// and read back, all inside the plugin.
#include <cstdio>
#include <string>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/testcomponents/STestComponent.h>

namespace {

int Failures = 0;

void Check(bool Ok, const char* What) {
  if (!Ok) {
    std::fprintf(stderr, "FAILED: %s\n", What);
    ++Failures;
  }
}

}  // namespace

// Answers the number of checks that failed.
extern "C" int PlexaPluginRun() {
  Failures = 0;
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::STestComponentUnit};
  plexa::RegisterTestComponents();

  auto* Form = cp::TCustomForm::CreateNew<cp::TForm>(cp::Application);
  Form->SetName("Form1");
  auto* Clock = cp::TComponent::Create<plexa::TSTestClockComponent>(Form);
  Clock->SetName("Clock1");
  auto* Label = cp::TComponent::Create<plexa::TSTestLabelComponent>(Form);
  Label->SetName("Label1");
  Label->SetParent(Form);

  Check(Label->Input()->Connect(Clock->Output()), "the label's pin links to the clock's");
  Clock->Output()->SendData(42, 0);
  Check(Label->Caption() == "42", "the label shows the value sent");

  const std::string Text = cp::ObjectBinaryToText(cp::WriteComponentToBytes(Form));
  Form->SetName("Written");
  auto* Copy = cp::TCustomForm::CreateNew<cp::TForm>(cp::Application);
  cp::ReadComponentFromBytes(Copy, cp::ObjectTextToBinary(Text));
  auto* ClockCopy = dynamic_cast<plexa::TSTestClockComponent*>(Copy->FindComponent("Clock1"));
  auto* LabelCopy = dynamic_cast<plexa::TSTestLabelComponent*>(Copy->FindComponent("Label1"));
  Check(ClockCopy && LabelCopy, "both components are read back");
  if (ClockCopy && LabelCopy) {
    ClockCopy->Output()->SendData(7, 0);
    Check(LabelCopy->Caption() == "7", "the value reaches the label read back");
  }
  cp::Free(Copy);
  cp::Free(Form);
  std::printf("plugin: %d failed\n", Failures);
  return Failures;
}
