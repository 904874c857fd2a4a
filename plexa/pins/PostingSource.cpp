#include <plexa/pins/PostingSource.h>

#include <plexa/platform/core/Threads.h>
#include <plexa/platform/forms/WidgetSet.h>

namespace plexa::detail {

TPostState::TPostState(TPXPostPolicy APolicy, size_t ACapacity)
    : Policy(APolicy), Capacity(ACapacity), FTarget(cp::WidgetSet()) {}

void TPostState::Close() {
  {
    std::lock_guard<std::mutex> L(Lock);
    Closed = true;
  }
  FRoom.notify_all();
  DropAll();
}

bool TPostState::MakeRoom(std::unique_lock<std::mutex>& L) {
  if (!FTarget) return false;
  while (!Closed && Policy == ppEveryValue && Count() >= Capacity) {
    if (cp::IsGuiThread()) {
      // The GUI thread cannot wait for itself: it delivers what waits, in order, before its
      // own value. A handler that posts while its pin delivers adds beyond Capacity.
      if (Delivering) break;
      const std::shared_ptr<TPostState> Keep = shared_from_this();  // a handler may free the pin
      L.unlock();
      Deliver();
      L.lock();
      continue;
    }
    ++FWaiters;
    FRoom.wait(L);
    --FWaiters;
  }
  return !Closed;
}

void TPostState::Taken() {
  if (FWaiters) FRoom.notify_all();
}

void TPostState::Schedule(std::unique_lock<std::mutex>& L) {
  if (FPosted || Closed) return L.unlock();
  FPosted = true;
  L.unlock();
  try {
    FTarget->Post([Self = shared_from_this()] { Self->Run(); });
  } catch (...) {
    L.lock();
    FPosted = false;
    throw;
  }
}

void TPostState::Run() {
  struct TAfter {
    TPostState& State;
    ~TAfter() { State.AfterRun(); }
  } After{*this};
  Deliver();
}

void TPostState::AfterRun() noexcept {
  std::unique_lock<std::mutex> L(Lock);
  if (Closed || !Undelivered()) {
    FPosted = false;
    return;
  }
  // What came meanwhile waits for the next round of posted procedures, after the loop's other
  // events.
  L.unlock();
  try {
    FTarget->Post([Self = shared_from_this()] { Self->Run(); });
  } catch (...) {
    L.lock();
    FPosted = false;  // the next post schedules again
  }
}

}  // namespace plexa::detail
