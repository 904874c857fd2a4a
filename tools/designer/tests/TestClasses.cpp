/*
 * Builds the class descriptions through which the tests' components are created and their
 * properties read and set by name, and registers them. Each description is a function-local
 * static, built on the first call and shared afterwards. The mixer joins a resizable list of sink
 * pins to one source pin, and resizing the list also renews the dependencies between them. The
 * float source offers a single stream type, so that tests have a pin which integer sinks cannot
 * take.
 */
#include "TestClasses.h"

namespace designer::test {

const cp::TClassInfo& TIntegerInputs::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TIntegerInputs>("TIntegerInputs").Build();
  return Info;
}

void TIntegerInputs::SetCount(int32_t Value) {
  // Shrinks from the end, so the remaining pins keep their indices. The pin is fetched before
  // Delete, after which the list no longer leads to it, and freed last.
  while (Count() > Value) {
    plexa::TPXPin* Last = PinAt(Count() - 1);
    Items.Delete(Count() - 1);
    cp::Free(Last);
  }
  while (Count() < Value) AddPin(new plexa::TTestSinkPin(FOwner, {}, {}));
  // The mixer's output depends on each of its inputs.
  if (auto* Mixer = dynamic_cast<TTestMixer*>(FOwner); Mixer && Mixer->Output()) {
    plexa::TPXSourcePin* Out = Mixer->Output();
    // Upstream is rebuilt from nothing, while Dependents gain only what they lack, so repeated
    // calls add no duplicates. Going from one pin to two gives Upstream both pins, but only the
    // second is new to Dependents.
    Out->Upstream.Clear();
    for (int32_t I = 0; I < Count(); ++I) {
      plexa::TPXPin* In = PinAt(I);
      Out->Upstream.Add(In);
      if (In->Dependents.IndexOf(Out) < 0) In->Dependents.Add(Out);
      if (Out->Dependents.IndexOf(In) < 0) Out->Dependents.Add(In);
    }
  }
}

const cp::TClassInfo& TTestMixer::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TTestMixer>("TTestMixer")
          .Class("Inputs", &TTestMixer::Inputs, &TTestMixer::SetInputs)
          .Class("Output", &TTestMixer::Output, &TTestMixer::SetOutput)
          .Build();
  return Info;
}

// The members are built in their declared order, inputs first. Both receive this while the mixer
// is still under construction, as owner and as the target of the send event.
TTestMixer::TTestMixer(cp::TComponent* AOwner)
    : TComponent(AOwner),
      FInputs(new TIntegerInputs(this)),
      FOutput(new plexa::TTestSourcePin(
          this, {}, plexa::TTestSendDataEvent::Bind<&TTestMixer::Send>(this))) {}

TTestMixer::~TTestMixer() {
  // The output goes first because its Upstream refers to the input pins.
  cp::FreeAndNil(FOutput);
  cp::FreeAndNil(FInputs);
}

plexa::TPXHandlerResult TTestMixer::Send(plexa::IPXPin*, int32_t, int32_t) { return {}; }

const cp::TClassInfo& TFloatSourcePin::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TFloatSourcePin>("TFloatSourcePin").Build();
  return Info;
}

TFloatSourcePin::TFloatSourcePin(cp::TComponent* AOwner) : TPXSourcePin(AOwner) {
  // The one stream type this pin offers; the designer's choice of possible partners rests on it.
  AddStreamType(plexa::IFloatStream::IID,
                plexa::TPXStreamHandler::Bind<&TFloatSourcePin::Send>(this));
}

plexa::TPXHandlerResult TFloatSourcePin::Send(plexa::IPXPin* Pin, int32_t Value, int32_t,
                                              plexa::TPXDispatchFlags) {
  // A pin without the float interface is passed over silently. The conversion is exact up to 2^24
  // in magnitude; 16777217 would arrive as 16777216.
  if (auto* S = cp::Supports<plexa::IFloatStream>(Pin)) S->SendFloat(static_cast<float>(Value));
  return {};
}

const cp::TClassInfo& TTestFloatSource::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TTestFloatSource>("TTestFloatSource")
          .Class("Output", &TTestFloatSource::Output, &TTestFloatSource::SetOutput)
          .Build();
  return Info;
}

namespace {
// In the order of the enumerators in TShade and TSide, since the arrays carry no values: shDark is
// 1 and stands second. A new enumerator needs its name at the same position.
constexpr std::string_view ShadeNames[] = {"shLight", "shDark"};
constexpr std::string_view SideNames[] = {"sdLeft", "sdTop", "sdRight"};
}  // namespace

const cp::TClassInfo& TTestKinds::StaticClass() {
  // Where a member appears twice, the field itself serves for both reading and writing. Buddy and
  // OnPoke go through a getter and a setter instead.
  static const cp::TClassInfo Info =
      cp::TClassDef<TTestKinds>("TTestKinds")
          .Int("Count", &TTestKinds::Count, &TTestKinds::Count, 0)
          .Int64("Big", &TTestKinds::Big, &TTestKinds::Big, 0)
          .Bool("On", &TTestKinds::On, &TTestKinds::On, false)
          .Enum("Shade", &TTestKinds::Shade, &TTestKinds::Shade, ShadeNames, 0)
          .Set("Sides", &TTestKinds::Sides, &TTestKinds::Sides, SideNames, 0)
          .Float("Ratio", &TTestKinds::Ratio, &TTestKinds::Ratio)
          .Str("Text", &TTestKinds::Text, &TTestKinds::Text)
          .Class("Buddy", &TTestKinds::GetBuddy, &TTestKinds::SetBuddy)
          .Method("OnPoke", &TTestKinds::GetOnPoke, &TTestKinds::SetOnPoke)
          .Build();
  return Info;
}

void RegisterTestClasses() {
  cp::RegisterClass(TTestMixer::StaticClass());
  cp::RegisterClass(TTestFloatSource::StaticClass());
  cp::RegisterClass(TTestKinds::StaticClass());
  plexa::RegisterStreamName(plexa::IIntegerStream::IID, "IIntegerStream");
  plexa::RegisterStreamName(plexa::IFloatStream::IID, "IFloatStream");
}

}  // namespace designer::test
