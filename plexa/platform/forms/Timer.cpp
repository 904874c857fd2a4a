/*
 * Keeps a timer's peer in step with its properties: the setters end in UpdateTimer, which drops
 * the peer and makes a new one only when the timer can tick. The peer calls Tick, which runs Timer
 * inside an exception guard.
 */
#include <plexa/platform/forms/Timer.h>

#include <plexa/platform/core/Text.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/forms/PeerRegistry.h>

namespace cp {

const TClassInfo& TTimer::StaticClass() {
  static const TClassInfo Info = TClassDef<TTimer>("TTimer")
                                     .Bool("Enabled", &TTimer::Enabled, &TTimer::SetEnabled, true)
                                     .Int("Interval", &TTimer::Interval, &TTimer::SetInterval, 1000)
                                     .Method("OnTimer", &TTimer::OnTimer, &TTimer::SetOnTimer)
                                     .Build();
  return Info;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  detail::AddTimer(this);
}

TTimer::~TTimer() {
  // The peer's callback holds this, so the peer goes before the rest of the timer.
  FPeer.reset();
  detail::RemoveTimer(this);
}

void TTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateTimer();
}

void TTimer::SetInterval(int32_t Value) {
  if (Value < 0) throw EInvalidOperation("Invalid timer interval " + IntToStr(Value));
  if (Value == FInterval) return;
  FInterval = Value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
  FOnTimer = Value;
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  // Dropped even if the timer stays able to tick, so a changed interval or handler starts a new
  // peer.
  FPeer.reset();
  if (!FEnabled || FInterval == 0 || !FOnTimer) return;
  if (TWidgetSet* WS = WidgetSet()) FPeer = WS->CreateTimer(FInterval, [this] { Tick(); });
}

void TTimer::Tick() {
  try {
    Timer();
  } catch (...) {
    HandleException(this);
  }
}

void TTimer::Timer() {
  if (FOnTimer) FOnTimer(this);
}

}  // namespace cp
