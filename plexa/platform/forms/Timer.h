// A timer component: calls OnTimer every Interval milliseconds on the GUI thread, through the
// installed widget set. It ticks only while Enabled, with Interval not 0 and OnTimer assigned;
// assigning OnTimer starts it. An error escaping a tick goes to the application's exception
// handler and the timer goes on.
#pragma once

#include <cstdint>
#include <memory>

#include <plexa/platform/core/Component.h>
#include <plexa/platform/core/Method.h>
#include <plexa/platform/forms/WidgetSet.h>

namespace cp {

class TTimer : public TComponent {
  CP_CLASS(TTimer, TComponent)

 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  int32_t Interval() const { return FInterval; }
  // Milliseconds; a negative interval raises EInvalidOperation and changes nothing.
  void SetInterval(int32_t Value);
  TNotifyEvent OnTimer() const { return FOnTimer; }
  void SetOnTimer(TNotifyEvent Value);

  // Whether the timer is ticking on a widget set now.
  bool Running() const { return FPeer != nullptr; }

  // The tick step: calls OnTimer. Subclasses override it and call the base.
  virtual void Timer();

 private:
  friend void SetWidgetSet(TWidgetSet* WS);
  void UpdateTimer();
  void Tick();

  bool FEnabled = true;
  int32_t FInterval = 1000;
  TNotifyEvent FOnTimer;
  std::unique_ptr<TTimerPeer> FPeer;
};

}  // namespace cp
