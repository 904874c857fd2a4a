/// @file
/// A timer component: calls OnTimer every Interval milliseconds on the GUI thread, through the
/// installed widget set. It ticks only while Enabled, with Interval not 0 and OnTimer assigned;
/// assigning OnTimer starts it. An error escaping a tick goes to the application's exception
/// handler and the timer goes on.
#pragma once

#include <cstdint>
#include <memory>

#include <plexa/platform/core/Component.h>
#include <plexa/platform/core/Method.h>
#include <plexa/platform/forms/WidgetSet.h>

namespace cp {

/// Calls OnTimer (or an override of Timer) every Interval milliseconds on the GUI thread: the
/// clock of the test components is one.
class TTimer : public TComponent {
  CP_CLASS(TTimer, TComponent)

 public:
  /// An enabled timer of 1000 ms owned by AOwner, without OnTimer (so not ticking yet).
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  /// Whether the timer may tick.
  bool Enabled() const { return FEnabled; }
  /// Starts (when it can tick) or stops the timer.
  void SetEnabled(bool Value);
  /// Milliseconds between ticks; 0 stops it.
  int32_t Interval() const { return FInterval; }
  /// Milliseconds; a negative interval raises EInvalidOperation and changes nothing.
  void SetInterval(int32_t Value);
  /// Told at each tick.
  TNotifyEvent OnTimer() const { return FOnTimer; }
  /// Sets OnTimer; assigning one starts an enabled timer.
  void SetOnTimer(TNotifyEvent Value);

  /// Whether the timer is ticking on a widget set now.
  bool Running() const { return FPeer != nullptr; }

  /// The tick step: calls OnTimer. Subclasses override it and call the base.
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
