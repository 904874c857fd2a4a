// The procedures posted to a message loop, kept the same way by every widget set: they run in
// the order they were posted, a round at a time, and what a round's procedures post waits for the
// next round, so a procedure that posts itself again cannot keep the loop from its other events.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace cp {

class TPostQueue {
 public:
  // Wake is called, on the posting thread and outside the queue's lock, when a post finds
  // nothing waiting: it makes the loop run a round soon (writing to a pipe the loop polls,
  // posting an event to the toolkit), and must itself be safe from any thread.
  explicit TPostQueue(std::function<void()> Wake = {});
  TPostQueue(const TPostQueue&) = delete;
  TPostQueue& operator=(const TPostQueue&) = delete;

  // Any thread may post.
  void Post(std::function<void()> Proc);
  // Whether nothing waits for a round. Any thread may ask.
  bool Empty() const;
  // Runs the procedures waiting when it is called, in posting order; an error one raises is
  // reported through HandleException and the round goes on. Answers how many ran. Only the
  // loop's thread runs rounds; a procedure may run a round of its own (ProcessMessages), which
  // takes what was posted since.
  size_t RunRound();

 private:
  std::function<void()> FWake;
  mutable std::mutex FLock;
  std::vector<std::function<void()>> FWaiting;
};

}  // namespace cp
