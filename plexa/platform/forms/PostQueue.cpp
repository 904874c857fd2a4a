/*
 * Passes procedures from posting threads to the loop's thread through one vector under a mutex,
 * which is released before Wake or a procedure runs.
 */
#include <plexa/platform/forms/PostQueue.h>

#include <utility>

#include <plexa/platform/forms/Forms.h>

namespace cp {

TPostQueue::TPostQueue(std::function<void()> Wake) : FWake(std::move(Wake)) {}

void TPostQueue::Post(std::function<void()> Proc) {
  bool WasEmpty;
  {
    std::lock_guard<std::mutex> Lock(FLock);
    WasEmpty = FWaiting.empty();
    FWaiting.push_back(std::move(Proc));
  }
  if (WasEmpty && FWake) FWake();
}

bool TPostQueue::Empty() const {
  std::lock_guard<std::mutex> Lock(FLock);
  return FWaiting.empty();
}

size_t TPostQueue::RunRound() {
  std::vector<std::function<void()>> Round;
  {
    std::lock_guard<std::mutex> Lock(FLock);
    // Taking the whole batch out lets a procedure call Post, which needs this same non-recursive
    // lock.
    Round.swap(FWaiting);
  }
  for (std::function<void()>& Proc : Round) {
    try {
      Proc();
    } catch (...) {
      HandleException(nullptr);
    }
  }
  const size_t Ran = Round.size();
  // The storage goes back for the next posts unless they have begun new storage.
  Round.clear();
  // Locked only after the clear, since destroying a procedure's captures may itself post.
  std::lock_guard<std::mutex> Lock(FLock);
  if (FWaiting.empty()) FWaiting.swap(Round);
  return Ran;
}

}  // namespace cp
