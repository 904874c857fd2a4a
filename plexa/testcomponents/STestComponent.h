// Test streams, test pins and the three demonstration components built on them: a clock that
// sends a counter through its source pin on every timer tick, and a progress bar and a label
// whose sink pins show the values they receive.
#pragma once

#include <cstdint>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/core/Units.h>
#include <plexa/platform/forms/Controls.h>
#include <plexa/platform/forms/Timer.h>

namespace plexa {

// One 32-bit signed integer per call.
class IIntegerStream : public virtual cp::IUnknown {
 public:
  static constexpr cp::TGUID IID = cp::MakeGUID("{C19C2C81-5E66-41D4-B365-3A8DB22D67A2}");
  virtual void SendInteger(int32_t Value) = 0;

 protected:
  ~IIntegerStream() = default;
};

// One single-precision float per call.
class IFloatStream : public virtual cp::IUnknown {
 public:
  static constexpr cp::TGUID IID = cp::MakeGUID("{67F6997B-7EB4-4E2F-8320-4A512B5F2BC7}");
  virtual void SendFloat(float Value) = 0;

 protected:
  ~IFloatStream() = default;
};

// Pin: the sink pin of the link.
using TTestSendDataEvent =
    cp::TMethodPtr<TPXHandlerResult(IPXPin* Pin, int32_t Value, int32_t Extra)>;
using TTestIntegerEvent = cp::TMethodPtr<void(int32_t Value)>;
using TTestFloatEvent = cp::TMethodPtr<void(float Value)>;
// Stored by the test pins and never called.
using TTestSpareEvent = cp::TNotifyEvent;

// A source pin that serves the integer stream: its handler hands each value to OnSendData.
class TTestSourcePin : public TPXSourcePin {
  CP_CLASS(TTestSourcePin, TPXSourcePin)

 public:
  TTestSourcePin(cp::TComponent* AOwner, TTestSpareEvent AOnSpare, TTestSendDataEvent AOnSendData);

  // The handler registered for the integer stream, bound virtually: an override is the handler
  // that runs. The flags are not passed on.
  virtual TPXHandlerResult HandleIntegerStream(IPXPin* Pin, int32_t Value, int32_t Extra,
                                               TPXDispatchFlags Flags);

  TTestSpareEvent OnSpare;
  TTestSendDataEvent OnSendData;
};

// A sink pin that consumes the integer stream: each value goes to OnIntegerData.
class TTestSinkPin : public TPXSinkPin, public IIntegerStream {
  CP_CLASS(TTestSinkPin, TPXSinkPin, IIntegerStream)

 public:
  TTestSinkPin(cp::TComponent* AOwner, TTestIntegerEvent AOnIntegerData, TTestSpareEvent AOnSpare);

  void SendInteger(int32_t Value) override;

  TTestIntegerEvent OnIntegerData;
  TTestSpareEvent OnSpare;
};

// A sink pin that consumes integers and floats.
class TTestComboSinkPin : public TTestSinkPin, public IFloatStream {
  CP_CLASS(TTestComboSinkPin, TTestSinkPin, IFloatStream)

 public:
  TTestComboSinkPin(cp::TComponent* AOwner, TTestIntegerEvent AOnIntegerData,
                    TTestFloatEvent AOnFloatData, TTestSpareEvent AOnSpare);

  void SendFloat(float Value) override;

  TTestFloatEvent OnFloatData;
};

// A timer that sends 0, 1, ..., 100, 0, ... through Output on every tick (0 in design mode).
class TSTestClockComponent : public cp::TTimer {
  CP_CLASS(TSTestClockComponent, cp::TTimer)

 public:
  explicit TSTestClockComponent(cp::TComponent* AOwner);
  ~TSTestClockComponent() override;

  TTestSourcePin* Output() const { return FOutput; }
  void SetOutput(TTestSourcePin* Value) { FOutput = Value; }

  // Read from a description: starts ticking with an empty handler unless one is assigned.
  void Loaded() override;
  // Sends the value, advances the counter, then runs the timer's own tick step.
  void Timer() override;

  TPXHandlerResult HandleSendData(IPXPin* Pin, int32_t Value, int32_t Extra);
  void EmptyTimerHandler(cp::TObject* Sender);

  int32_t Counter = 0;  // the next value to send

 private:
  TTestSourcePin* FOutput = nullptr;
};

// A progress bar whose position follows Input.
class TSTestProgressComponent : public cp::TProgressBar {
  CP_CLASS(TSTestProgressComponent, cp::TProgressBar)

 public:
  explicit TSTestProgressComponent(cp::TComponent* AOwner);
  ~TSTestProgressComponent() override;

  TTestSinkPin* Input() const { return FInput; }
  void SetInput(TTestSinkPin* Value) { FInput = Value; }

  void HandleIntegerData(int32_t Value);

 private:
  TTestSinkPin* FInput = nullptr;
};

// A label whose caption shows the integers and floats that reach Input.
class TSTestLabelComponent : public cp::TLabel {
  CP_CLASS(TSTestLabelComponent, cp::TLabel)

 public:
  explicit TSTestLabelComponent(cp::TComponent* AOwner);
  ~TSTestLabelComponent() override;

  TTestComboSinkPin* Input() const { return FInput; }
  void SetInput(TTestComboSinkPin* Value) { FInput = Value; }

  void HandleIntegerData(int32_t Value);
  void HandleFloatData(float Value);

 private:
  TTestComboSinkPin* FInput = nullptr;
};

// Puts the three component classes in the class registry, for descriptions read into roots that
// do not name them in published fields. A form that declares them as fields needs no call.
void RegisterTestComponents();

// Start and end steps of the unit; neither does anything.
extern const cp::TUnit STestComponentUnit;

}  // namespace plexa
