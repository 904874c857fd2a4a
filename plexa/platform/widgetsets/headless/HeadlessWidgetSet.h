// The headless widget set: no window and no real time. Controls get peers that draw nothing;
// timers run on a virtual clock that only Advance (or Run) moves, so tests run without a display
// and without sleeping. Text is measured with the platform's fixed metrics.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <plexa/platform/core/Units.h>
#include <plexa/platform/forms/PostQueue.h>
#include <plexa/platform/forms/WidgetSet.h>

namespace cp {

class THeadlessWidgetSet : public TWidgetSet {
 public:
  THeadlessWidgetSet();
  // Uninstalls itself first when it is the installed widget set.
  ~THeadlessWidgetSet() override;

  std::string_view Name() const override { return "headless"; }
  std::unique_ptr<TControlPeer> CreatePeer(TControl& Control) override;
  std::unique_ptr<TTimerPeer> CreateTimer(int32_t Interval, std::function<void()> Tick) override;
  TSize TextExtent(const TFont& Font, std::string_view Text) override;
  // Runs posted work and fires timers in virtual time, without sleeping, until App is
  // terminated, until nothing is left that could terminate it (no timer and nothing posted), or
  // until the run limit passes.
  void Run(TApplication& App) override;
  void Quit() override {}
  // Runs one round of what has been posted.
  void ProcessMessages() override;
  void Post(std::function<void()> Proc) override;

  // Virtual milliseconds since the widget set was made.
  int64_t Now() const { return FNow; }
  // Moves the clock on by Milliseconds, firing every tick that falls due on the way in time
  // order (ticks due at the same moment in the order their timers started). Posted work runs
  // before the clock moves on, round by round, as a loop that never falls behind would run it;
  // so a procedure that always posts itself again holds the clock, here and in Run.
  void Advance(int64_t Milliseconds);
  // Timers running now.
  int32_t TimerCount() const { return static_cast<int32_t>(FTimers.size()); }
  // Run stops after this much virtual time even when the application goes on; 0 for no limit.
  void SetRunLimit(int64_t Milliseconds) { FRunLimit = Milliseconds; }
  // Peer notifications received so far, all controls together: what a screen would redraw.
  int64_t ChangeCount() const { return FChangeCount; }
  // The screen's pixels per inch, 96 unless set.
  int32_t PixelsPerInch() const override { return FPixelsPerInch; }
  void SetPixelsPerInch(int32_t Value) { FPixelsPerInch = Value; }

 private:
  struct TTimerEntry {
    uint64_t Id;
    int32_t Interval;
    int64_t Due;
    std::shared_ptr<std::function<void()>> Tick;
  };
  class TPeer;

  void RemoveTimer(uint64_t Id);
  // The timer due first at or before Limit, or nullptr.
  TTimerEntry* NextDue(int64_t Limit);
  void Fire(TTimerEntry& Entry);
  // Ends the application when an end signal came (EndSignals.h); answers whether one did.
  bool TakeSignals();
  // One step of the loop: an end signal taken, or else a round of posted work when some waits,
  // or else the next tick due at or before Limit. Answers false when there was none of these.
  bool Step(int64_t Limit);

  int64_t FNow = 0;
  int64_t FRunLimit = 0;
  int64_t FChangeCount = 0;
  int32_t FPixelsPerInch = TFont::DefaultPixelsPerInch;
  uint64_t FNextId = 1;
  std::vector<TTimerEntry> FTimers;
  TPostQueue FPosted;
};

// Installs a headless widget set at initialisation and removes it at finalisation.
extern const TUnit HeadlessWidgetSetUnit;
// The widget set HeadlessWidgetSetUnit installed, or nullptr.
THeadlessWidgetSet* HeadlessWidgetSet();

}  // namespace cp
