// A clock's source pin linked to a label's sink pin in code, one value sent, the form written as
// text and read back into a second form, where the stored link is made again.
#include <cstdio>
#include <string>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/testcomponents/STestComponent.h>
#include <plexa/Version.h>

#if PLX_VERSION_NUMBER < 100
#error "this program needs Plexa 0.1 or later"
#endif

namespace {

int Failures = 0;

void Check(bool Ok, const char* What) {
  if (!Ok) {
    std::fprintf(stderr, "FAILED: %s\n", What);
    ++Failures;
  }
}

}  // namespace

int main() {
  std::printf("Plexa %s\n", PLX_VERSION_STRING);
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::STestComponentUnit};
  // The second form is read into a plain TForm, which names no classes in published fields.
  plexa::RegisterTestComponents();

  auto* Form = cp::TCustomForm::CreateNew<cp::TForm>(cp::Application);
  Form->SetName("Form1");
  auto* Clock = cp::TComponent::Create<plexa::TSTestClockComponent>(Form);
  Clock->SetName("Clock1");
  auto* Label = cp::TComponent::Create<plexa::TSTestLabelComponent>(Form);
  Label->SetName("Label1");
  Label->SetParent(Form);  // a control is stored under its parent

  Check(Label->Input()->Connect(Clock->Output()), "the label's pin links to the clock's");
  Clock->Output()->SendData(42, 0);
  Check(Label->Caption() == "42", "the label shows the value sent");

  const std::string Text = cp::ObjectBinaryToText(cp::WriteComponentToBytes(Form));
  std::fputs(Text.c_str(), stdout);
  Check(Text.find("Input.SourcePin = Clock1.Output") != std::string::npos, "the link is stored");

  Form->SetName("Written");  // so that the form read back may be called Form1 again
  auto* Copy = cp::TCustomForm::CreateNew<cp::TForm>(cp::Application);
  cp::ReadComponentFromBytes(Copy, cp::ObjectTextToBinary(Text));
  auto* ClockCopy = dynamic_cast<plexa::TSTestClockComponent*>(Copy->FindComponent("Clock1"));
  auto* LabelCopy = dynamic_cast<plexa::TSTestLabelComponent*>(Copy->FindComponent("Label1"));
  Check(ClockCopy && LabelCopy, "both components are read back");
  if (ClockCopy && LabelCopy) {
    Check(ClockCopy->Output()->SinkCount() == 1, "the clock has one link again");
    ClockCopy->Output()->SendData(7, 0);
    Check(LabelCopy->Caption() == "7", "the value reaches the label read back");
  }
  cp::Free(Copy);
  cp::Free(Form);
  return Failures == 0 ? 0 : 1;
}
