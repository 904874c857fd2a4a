/*
 * Carries integers from a timer to a progress bar and a label through linked pins. A tick calls
 * SendData on the clock's source pin, whose integer handler calls back into the clock; the clock
 * asks the sink pin it is given for IIntegerStream and sends the value, and the sink's event sets
 * the position or the caption. Each component creates its pin in its constructor, with itself as
 * owner and its own methods bound as events, and frees it in its destructor.
 */
#include <plexa/testcomponents/STestComponent.h>

#include <plexa/platform/core/Text.h>

namespace plexa {

const cp::TClassInfo& TTestSourcePin::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TTestSourcePin>("TTestSourcePin").Build();
  return Info;
}

TTestSourcePin::TTestSourcePin(cp::TComponent* AOwner, TTestSpareEvent AOnSpare,
                               TTestSendDataEvent AOnSendData)
    : TPXSourcePin(AOwner), OnSpare(AOnSpare), OnSendData(AOnSendData) {
  AddStreamType(IIntegerStream::IID,
                TPXStreamHandler::Bind<&TTestSourcePin::HandleIntegerStream>(this));
}

TPXHandlerResult TTestSourcePin::HandleIntegerStream(IPXPin* Pin, int32_t Value, int32_t Extra,
                                                     TPXDispatchFlags) {
  // With no event assigned the value is dropped and the caller gets a default result.
  if (OnSendData) return OnSendData(Pin, Value, Extra);
  return {};
}

const cp::TClassInfo& TTestSinkPin::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TTestSinkPin>("TTestSinkPin").Build();
  return Info;
}

// No stream type is registered here, unlike in the source pin: a sink offers its streams by
// implementing their interfaces, which HandleSendData looks up with Supports.
TTestSinkPin::TTestSinkPin(cp::TComponent* AOwner, TTestIntegerEvent AOnIntegerData,
                           TTestSpareEvent AOnSpare)
    : TPXSinkPin(AOwner), OnIntegerData(AOnIntegerData), OnSpare(AOnSpare) {}

void TTestSinkPin::SendInteger(int32_t Value) {
  if (OnIntegerData) OnIntegerData(Value);
}

const cp::TClassInfo& TTestComboSinkPin::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TTestComboSinkPin>("TTestComboSinkPin").Build();
  return Info;
}

TTestComboSinkPin::TTestComboSinkPin(cp::TComponent* AOwner, TTestIntegerEvent AOnIntegerData,
                                     TTestFloatEvent AOnFloatData, TTestSpareEvent AOnSpare)
    : TTestSinkPin(AOwner, AOnIntegerData, AOnSpare), OnFloatData(AOnFloatData) {}

void TTestComboSinkPin::SendFloat(float Value) {
  if (OnFloatData) OnFloatData(Value);
}

const cp::TClassInfo& TSTestClockComponent::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TSTestClockComponent>("TSTestClockComponent")
          .Class("Output", &TSTestClockComponent::Output, &TSTestClockComponent::SetOutput)
          .PublishedMethod<&TSTestClockComponent::EmptyTimerHandler>("EmptyTimerHandler")
          .Build();
  return Info;
}

TSTestClockComponent::TSTestClockComponent(cp::TComponent* AOwner) : cp::TTimer(AOwner) {
  FOutput = new TTestSourcePin(
      this, nullptr, TTestSendDataEvent::Bind<&TSTestClockComponent::HandleSendData>(this));
  Counter = 0;
}

// Frees the pin that FOutput points to by then, so a pin given to SetOutput is freed here too.
TSTestClockComponent::~TSTestClockComponent() {
  cp::FreeAndNil(FOutput);
}

void TSTestClockComponent::Loaded() {
  cp::TTimer::Loaded();
  // The timer runs only while it has a handler, so assigning the empty one is what starts it. A
  // handler that is already set stays, and in design mode none is installed.
  if (!OnTimer() && !IsDesigning())
    SetOnTimer(cp::TNotifyEvent::Bind<&TSTestClockComponent::EmptyTimerHandler>(this));
}

// The counter runs through 101 values: at 99 the tick sends 99 and leaves 100, the next sends 100,
// reaches 101 and wraps to 0. In design mode the counter moves in the same way although 0 is sent,
// so five ticks from 0 leave it at 5.
void TSTestClockComponent::Timer() {
  const int32_t Value = IsDesigning() ? 0 : Counter;
  FOutput->SendData(Value, 0);
  // Advanced only once the value went out, so a failed tick sends the same value again.
  if (++Counter > 100) Counter = 0;
  // Comes last so that an OnTimer handler finds the value already delivered. An exception from
  // SendData skips this step as well.
  cp::TTimer::Timer();
}

// A pin without the integer stream is passed over silently, and the result is the same default one
// either way.
TPXHandlerResult TSTestClockComponent::HandleSendData(IPXPin* Pin, int32_t Value, int32_t) {
  if (auto* Stream = cp::Supports<IIntegerStream>(Pin)) Stream->SendInteger(Value);
  return {};
}

void TSTestClockComponent::EmptyTimerHandler(cp::TObject*) {}

const cp::TClassInfo& TSTestProgressComponent::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TSTestProgressComponent>("TSTestProgressComponent")
          .Class("Input", &TSTestProgressComponent::Input, &TSTestProgressComponent::SetInput)
          .Build();
  return Info;
}

TSTestProgressComponent::TSTestProgressComponent(cp::TComponent* AOwner)
    : cp::TProgressBar(AOwner) {
  FInput = new TTestSinkPin(
      this, TTestIntegerEvent::Bind<&TSTestProgressComponent::HandleIntegerData>(this), nullptr);
}

TSTestProgressComponent::~TSTestProgressComponent() {
  cp::FreeAndNil(FInput);
}

void TSTestProgressComponent::HandleIntegerData(int32_t Value) {
  SetPosition(Value);
}

const cp::TClassInfo& TSTestLabelComponent::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TSTestLabelComponent>("TSTestLabelComponent")
          .Class("Input", &TSTestLabelComponent::Input, &TSTestLabelComponent::SetInput)
          .Build();
  return Info;
}

TSTestLabelComponent::TSTestLabelComponent(cp::TComponent* AOwner) : cp::TLabel(AOwner) {
  FInput = new TTestComboSinkPin(
      this, TTestIntegerEvent::Bind<&TSTestLabelComponent::HandleIntegerData>(this),
      TTestFloatEvent::Bind<&TSTestLabelComponent::HandleFloatData>(this), nullptr);
}

TSTestLabelComponent::~TSTestLabelComponent() {
  cp::FreeAndNil(FInput);
}

void TSTestLabelComponent::HandleIntegerData(int32_t Value) {
  SetCaption(cp::IntToStr(Value));
}

// Widening to double is exact, so the caption shows the value the float really holds: 0.5 gives
// 0.5, but 0.1 gives 0.100000001490116.
void TSTestLabelComponent::HandleFloatData(float Value) {
  SetCaption(cp::FloatToStr(static_cast<double>(Value)));
}

void RegisterTestComponents() {
  cp::RegisterClass(TSTestClockComponent::StaticClass());
  cp::RegisterClass(TSTestProgressComponent::StaticClass());
  cp::RegisterClass(TSTestLabelComponent::StaticClass());
}

const cp::TUnit STestComponentUnit{"STestComponent", nullptr, nullptr};

}  // namespace plexa
