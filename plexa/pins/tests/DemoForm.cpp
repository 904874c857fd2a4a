/*
 * Builds form descriptions as text, reads them into live forms and records how pin links stand
 * while the reading goes on. The object functions each return a piece of text, which a caller
 * joins between FormHead and a closing "end" and hands to Read. Setting a probe's Step during the
 * read appends the pending names and the clock's links to one static log, and the logged clock
 * adds its sends to the same log. The fixture registers the bank and probe classes before a test
 * and frees the forms before it unregisters them.
 */
#include <plexa/pins/tests/DemoForm.h>

#include <algorithm>

namespace plexa::test {

// The info is built under the name TSTestClockComponent, the class name that ClockObject writes,
// not under TLoggedClock.
const cp::TClassInfo& TLoggedClock::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TLoggedClock>("TSTestClockComponent").Build();
  return Info;
}

TLoggedClock::TLoggedClock(cp::TComponent* AOwner) : TSTestClockComponent(AOwner) {
  Output()->OnSendData = TTestSendDataEvent::Bind<&TLoggedClock::LogSendData>(this);
}

// Logs first and then forwards, so a send's entry stands before whatever its handling logs. Pin
// must be a TPXPin with an owner component, whose name is read here.
TPXHandlerResult TLoggedClock::LogSendData(IPXPin* Pin, int32_t Value, int32_t Extra) {
  TStateProbe::Log.push_back("send " + std::to_string(Value) + " to " +
                             dynamic_cast<TPXPin*>(Pin)->OwnerComponent->Name());
  return HandleSendData(Pin, Value, Extra);
}

// The field names equal the object names that ClockObject, LabelObject and BarObject write; rename
// them together.
const cp::TClassInfo& TPinDemoForm::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TPinDemoForm>("TPinDemoForm")
          .Field("STestClockComponent1", &TPinDemoForm::STestClockComponent1)
          .Field("STestLabelComponent1", &TPinDemoForm::STestLabelComponent1)
          .Field("STestProgressComponent1", &TPinDemoForm::STestProgressComponent1)
          .Build();
  return Info;
}

const cp::TClassInfo& TTestPinList::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TTestPinList>("TTestPinList").Build();
  return Info;
}

// AKinds must not be empty, because SetCount takes an index modulo its length.
TTestPinList::TTestPinList(cp::TComponent* AOwner, std::string AKinds)
    : TPXPinList(true), PinOwner(AOwner), Kinds(std::move(AKinds)) {}

// Grows or shrinks at the end only, so the pins below the new count stay as they are. A negative
// count is taken as 0.
void TTestPinList::SetCount(int32_t Value) {
  Value = std::max(Value, 0);
  while (Count() > Value) {
    TPXPin* Last = PinAt(Count() - 1);
    // The pin leaves the list before it is freed, so the list does not hold a dangling pointer
    // meanwhile.
    Items.Delete(Count() - 1);
    cp::Free(Last);
  }
  while (Count() < Value) {
    // The pattern repeats by index: "KSK" with a count of 5 gives K, S, K, K, S. S makes a source
    // and every other letter a sink.
    const char Kind = Kinds[static_cast<size_t>(Count()) % Kinds.size()];
    if (Kind == 'S')
      AddPin(new TTestSourcePin(PinOwner, nullptr, nullptr));
    else
      AddPin(new TTestSinkPin(PinOwner, nullptr, nullptr));
  }
}

const cp::TClassInfo& TPinBankComponent::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TPinBankComponent>("TPinBankComponent")
          .Class("Pins", &TPinBankComponent::Pins, &TPinBankComponent::SetPins)
          .Build();
  return Info;
}

TPinBankComponent::TPinBankComponent(cp::TComponent* AOwner)
    : cp::TComponent(AOwner), FPins(new TTestPinList(this, "KSK")) {}

// Runs before the TComponent base is destroyed, while the list's PinOwner still points to a whole
// component.
TPinBankComponent::~TPinBankComponent() {
  cp::FreeAndNil(FPins);
}

// Null when the pin there is of the other kind, as for index 1 of the "KSK" pattern.
TTestSinkPin* TPinBankComponent::SinkAt(int32_t Index) const {
  return dynamic_cast<TTestSinkPin*>(FPins->PinAt(Index));
}

TTestSourcePin* TPinBankComponent::SourceAt(int32_t Index) const {
  return dynamic_cast<TTestSourcePin*>(FPins->PinAt(Index));
}

const cp::TClassInfo& TStateProbe::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TStateProbe>("TStateProbe")
                                         .Int("Step", &TStateProbe::Step, &TStateProbe::SetStep)
                                         .Build();
  return Info;
}

std::vector<std::string> TStateProbe::Log;

// The value is logged, not stored. Where a probe stands in the text decides which moment of the
// read it captures; before the clock exists, the entry ends in "clock: none".
void TStateProbe::SetStep(int32_t Value) {
  auto* Clock = dynamic_cast<TSTestClockComponent*>(Owner()->FindComponent("STestClockComponent1"));
  Log.push_back("step " + std::to_string(Value) + ": " + PendingState() +
                "; clock: " + (Clock ? LinkOwners(*Clock->Output()) : std::string("none")));
}

// A sink A waiting for B.Output gives "sinks: A(B.Output); sources:", and with nothing pending the
// result is "sinks:; sources:".
std::string PendingState() {
  std::string R = "sinks:";
  for (TPXSinkPin* K : *PendingSinks)
    R += " " + K->OwnerComponent->Name() + "(" + K->PendingSourceName + ")";
  R += "; sources:";
  for (TPXSourcePin* S : *PendingSources) {
    R += " " + S->OwnerComponent->Name() + "(";
    // A source may have no name set at all and then prints as "S()". An opening bracket at the end
    // of R marks the first name, which takes no space before it.
    if (S->PendingSinkNames)
      for (const auto& [Key, Name] : *S->PendingSinkNames)
        R += (R.back() == '(' ? "" : " ") + Name;
    R += ")";
  }
  return R;
}

std::string LinkOwners(const TPXSourcePin& S) {
  std::string R;
  for (const TSinkLink& L : S.Links) R += (R.empty() ? "" : " ") + L.Sink->OwnerComponent->Name();
  return R.empty() ? "-" : R;
}

// Leaves the form object open: the caller appends the child objects and the last "end".
std::string FormHead(const std::string& Name) {
  return "object " + Name +
         ": TPinDemoForm\n"
         "  Left = 421\n"
         "  Top = 207\n"
         "  Width = 471\n"
         "  Height = 232\n"
         "  Caption = '" +
         Name +
         "'\n"
         "  Color = clBtnFace\n"
         "  Font.Charset = DEFAULT_CHARSET\n"
         "  Font.Color = clWindowText\n"
         "  Font.Height = -11\n"
         "  Font.Name = 'MS Sans Serif'\n"
         "  Font.Style = []\n"
         "  OldCreateOrder = False\n"
         "  PixelsPerInch = 96\n"
         "  TextHeight = 13\n";
}

// An empty SourcePin leaves the property out, so the text describes the link from the clock's side
// alone, or not at all.
std::string LabelObject(const std::string& SourcePin) {
  return "  object STestLabelComponent1: TSTestLabelComponent\n"
         "    Left = 272\n"
         "    Top = 48\n"
         "    Width = 6\n"
         "    Height = 13\n"
         "    Caption = '0'\n" +
         (SourcePin.empty() ? "" : "    Input.SourcePin = " + SourcePin + "\n") + "  end\n";
}

std::string BarObject(const std::string& SourcePin) {
  return "  object STestProgressComponent1: TSTestProgressComponent\n"
         "    Left = 83\n"
         "    Top = 112\n"
         "    Width = 289\n"
         "    Height = 16\n"
         "    Min = 0\n"
         "    Max = 100\n"
         "    TabOrder = 0\n" +
         (SourcePin.empty() ? "" : "    Input.SourcePin = " + SourcePin + "\n") + "  end\n";
}

std::string ClockObject(const std::string& SinkPins) {
  return "  object STestClockComponent1: TSTestClockComponent\n"
         "    Interval = 20\n" +
         (SinkPins.empty() ? "" : "    Output.SinkPins = " + SinkPins + "\n") +
         "    Left = 216\n"
         "    Top = 40\n"
         "  end\n";
}

// The step also forms the object's name, so probes in one form need different steps.
std::string ProbeObject(int Step) {
  return "  object Probe" + std::to_string(Step) +
         ": TStateProbe\n    Step = " + std::to_string(Step) + "\n  end\n";
}

// Pins.Count comes before Pins.Pins, so the list has its pins by the time the second property is
// read.
std::string BankObject(int Count, const std::string& Pins) {
  return "  object Bank1: TPinBankComponent\n    Pins.Count = " + std::to_string(Count) + "\n" +
         (Pins.empty() ? "" : "    Pins.Pins = " + Pins + "\n") + "  end\n";
}

// Must stay above DemoText, whose initializer uses it: constants in one source file are
// initialized in order of definition.
const std::string BothSinks = std::string("(\n      ") + LabelInput + "\n      " + BarInput + ")";

// Each link is named from both ends, and the sinks come before the clock, so their source does not
// exist yet when they are read.
const std::string DemoText = FormHead() + LabelObject(ClockOutput) + BarObject(ClockOutput) +
                             ClockObject(BothSinks) + "end\n";

void DescriptionFixture::SetUp() {
  cp::RegisterClass(TPinBankComponent::StaticClass());
  cp::RegisterClass(TStateProbe::StaticClass());
  TStateProbe::Log.clear();
}

// Drop takes the form out of Forms, which ends the loop.
void DescriptionFixture::TearDown() {
  while (!Forms.empty()) Drop(Forms.back());
  cp::UnRegisterClass(TPinBankComponent::StaticClass());
  cp::UnRegisterClass(TStateProbe::StaticClass());
  PinTest::TearDown();
}

// The form is listed before the read, so TearDown frees it even if reading throws.
TPinDemoForm* DescriptionFixture::Read(const std::string& Text) {
  auto* Form = cp::TCustomForm::CreateNew<TPinDemoForm>(cp::Application);
  Forms.push_back(Form);
  cp::ReadComponentFromBytes(Form, Bytes(Text));
  return Form;
}

void DescriptionFixture::Drop(cp::TCustomForm* Form) {
  Forms.erase(std::remove(Forms.begin(), Forms.end(), Form), Forms.end());
  Form->Free();
}

}  // namespace plexa::test
