// Component classes for the designer's tests: a mixer that publishes a pin list of integer
// sinks beside a source pin, registered with the demo's components.
#pragma once

#include <plexa/pins/PlexaPins.h>
#include <plexa/testcomponents/STestComponent.h>

namespace designer::test {

// Integer sink pins, as many as Count says.
class TIntegerInputs : public plexa::TPXPinList {
  CP_CLASS(TIntegerInputs, plexa::TPXPinList)

 public:
  explicit TIntegerInputs(cp::TComponent* AOwner) : TPXPinList(true), FOwner(AOwner) {}
  void SetCount(int32_t Value) override;

 private:
  cp::TComponent* FOwner;
};

class TTestMixer : public cp::TComponent {
  CP_CLASS(TTestMixer, cp::TComponent)

 public:
  explicit TTestMixer(cp::TComponent* AOwner);
  ~TTestMixer() override;
  TIntegerInputs* Inputs() const { return FInputs; }
  void SetInputs(TIntegerInputs* V) { FInputs = V; }
  plexa::TTestSourcePin* Output() const { return FOutput; }
  void SetOutput(plexa::TTestSourcePin* V) { FOutput = V; }
  plexa::TPXHandlerResult Send(plexa::IPXPin* Pin, int32_t Value, int32_t Extra);

 private:
  TIntegerInputs* FInputs;
  plexa::TTestSourcePin* FOutput;
};

// A source of floats only: the demo's progress bar cannot take it.
class TFloatSourcePin : public plexa::TPXSourcePin {
  CP_CLASS(TFloatSourcePin, plexa::TPXSourcePin)

 public:
  explicit TFloatSourcePin(cp::TComponent* AOwner);
  plexa::TPXHandlerResult Send(plexa::IPXPin* Pin, int32_t Value, int32_t Extra,
                               plexa::TPXDispatchFlags Flags);
};

class TTestFloatSource : public cp::TComponent {
  CP_CLASS(TTestFloatSource, cp::TComponent)

 public:
  explicit TTestFloatSource(cp::TComponent* AOwner)
      : TComponent(AOwner), FOutput(new TFloatSourcePin(this)) {}
  ~TTestFloatSource() override { cp::FreeAndNil(FOutput); }
  TFloatSourcePin* Output() const { return FOutput; }
  void SetOutput(TFloatSourcePin* V) { FOutput = V; }

 private:
  TFloatSourcePin* FOutput;
};

enum TShade : uint8_t { shLight, shDark };
enum TSide : uint8_t { sdLeft, sdTop, sdRight };
using TSides = cp::TSet<TSide, uint8_t>;

// One published property of each kind the platform has.
class TTestKinds : public cp::TComponent {
  CP_CLASS(TTestKinds, cp::TComponent)

 public:
  using TComponent::TComponent;
  int32_t Count = 0;
  int64_t Big = 0;
  bool On = false;
  TShade Shade = shLight;
  TSides Sides;
  double Ratio = 0;
  std::string Text;
  cp::TComponent* Buddy = nullptr;
  cp::TNotifyEvent OnPoke;
  cp::TComponent* GetBuddy() const { return Buddy; }
  void SetBuddy(cp::TComponent* V) { Buddy = V; }
  cp::TNotifyEvent GetOnPoke() const { return OnPoke; }
  void SetOnPoke(cp::TNotifyEvent V) { OnPoke = V; }
};

// Registers the classes above and the stream names of the demo's streams.
void RegisterTestClasses();

}  // namespace designer::test
