/*
 * Simulates an event loop without a screen: Step does one piece of work, and Advance and Run
 * repeat it while some is left within their limit. Work enters through Post and CreateTimer;
 * NextDue picks a tick and Fire runs it with the clock set to its due time. Peers count changes
 * through a reference to the widget set, so they must not outlive it.
 */
#include <plexa/platform/widgetsets/headless/HeadlessWidgetSet.h>

#include <algorithm>

#include <plexa/platform/forms/EndSignals.h>
#include <plexa/platform/forms/Forms.h>

namespace cp {

class THeadlessWidgetSet::TPeer : public TControlPeer {
 public:
  explicit TPeer(THeadlessWidgetSet& Owner) : FOwner(Owner) {}
  void Changed(TPeerChange) override { ++FOwner.FChangeCount; }

 private:
  THeadlessWidgetSet& FOwner;
};

THeadlessWidgetSet::THeadlessWidgetSet() = default;

THeadlessWidgetSet::~THeadlessWidgetSet() {
  if (WidgetSet() == this) SetWidgetSet(nullptr);
}

std::unique_ptr<TControlPeer> THeadlessWidgetSet::CreatePeer(TControl&) {
  return std::make_unique<TPeer>(*this);
}

std::unique_ptr<TTimerPeer> THeadlessWidgetSet::CreateTimer(int32_t Interval,
                                                            std::function<void()> Tick) {
  uint64_t Id = FNextId++;
  // An Interval below 1 counts as 1, so every Fire moves Due forward and Advance can reach its
  // target.
  FTimers.push_back({Id, std::max(Interval, 1), FNow + std::max(Interval, 1),
                     std::make_shared<std::function<void()>>(std::move(Tick))});
  return std::make_unique<TStoppingTimerPeer>([this, Id] { RemoveTimer(Id); });
}

void THeadlessWidgetSet::RemoveTimer(uint64_t Id) {
  auto It = std::find_if(FTimers.begin(), FTimers.end(),
                         [Id](const TTimerEntry& E) { return E.Id == Id; });
  if (It != FTimers.end()) FTimers.erase(It);
}

TSize THeadlessWidgetSet::TextExtent(const TFont& Font, std::string_view Text) {
  return FixedTextExtent(Font, Text);
}

THeadlessWidgetSet::TTimerEntry* THeadlessWidgetSet::NextDue(int64_t Limit) {
  TTimerEntry* Best = nullptr;
  // Entries are kept in start order, so the first of equal due times wins.
  for (TTimerEntry& E : FTimers)
    if (E.Due <= Limit && (!Best || E.Due < Best->Due)) Best = &E;
  return Best;
}

void THeadlessWidgetSet::Fire(TTimerEntry& Entry) {
  FNow = Entry.Due;
  // Counted from the due time, which keeps ticks evenly spaced: started at 0 with Interval 30,
  // Advance(100) fires at 30, 60 and 90 and leaves Due at 120. Set before the tick runs, because
  // Entry may be gone afterwards.
  Entry.Due += Entry.Interval;
  // The tick may stop or restart its own timer, which drops the entry: hold on to the callback.
  std::shared_ptr<std::function<void()>> Tick = Entry.Tick;
  (*Tick)();
}

bool THeadlessWidgetSet::Step(int64_t Limit) {
  // Looked at first on each step, so work that keeps posting itself cannot hold off an end signal.
  if (TakeSignals()) return true;
  if (FPosted.RunRound() > 0) return true;
  TTimerEntry* E = NextDue(Limit);
  if (!E) return false;
  Fire(*E);
  return true;
}

void THeadlessWidgetSet::Advance(int64_t Milliseconds) {
  int64_t Target = FNow + std::max<int64_t>(Milliseconds, 0);
  while (Step(Target)) {
  }
  FNow = Target;
}

void THeadlessWidgetSet::Run(TApplication& App) {
  const int64_t Limit = FRunLimit > 0 ? FNow + FRunLimit : INT64_MAX;
  while (!App.Terminated()) {
    if (!Step(Limit)) {
      // Timers due later remain, so the clock ends on the limit; with no timers it stays where it
      // was.
      if (FRunLimit > 0 && !FTimers.empty()) FNow = Limit;
      break;
    }
  }
}

void THeadlessWidgetSet::ProcessMessages() {
  TakeSignals();
  FPosted.RunRound();
}

bool THeadlessWidgetSet::TakeSignals() {
  if (EndSignalFd() < 0 || !TakeEndSignal() || !Application) return false;
  EndOnSignal(*Application);
  return true;
}

void THeadlessWidgetSet::Post(std::function<void()> Proc) {
  FPosted.Post(std::move(Proc));
}

constinit const TUnit HeadlessWidgetSetUnit =
    TWidgetSetUnit<THeadlessWidgetSet>::Unit("HeadlessWidgetSet");

THeadlessWidgetSet* HeadlessWidgetSet() {
  return TWidgetSetUnit<THeadlessWidgetSet>::Installed();
}

}  // namespace cp
