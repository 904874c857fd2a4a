/*
 * Turns asynchronous end signals into bytes on a pipe that a message loop can watch. The handler
 * looks up the descriptor for its signal in a table shared by all catchers and writes the signal
 * number there. The outermost scope owns the pipe and the catcher, and the loop's side drains the
 * pipe with TakeEndSignal and closes the application with EndOnSignal, outside the handler.
 */
#include <plexa/platform/forms/EndSignals.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/forms/WakePipe.h>

namespace cp {

namespace {
// Where the handler reports each signal, as descriptor + 1 (0: nowhere). A handler may only
// touch lock-free atomics and write(2).
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> ReportFd[NSIG];

void OnSignal(int Signal) {
  // The handler may interrupt code that has yet to read errno, so the value that write may change
  // is put back.
  int Saved = errno;
  int Fd = Signal > 0 && Signal < NSIG ? ReportFd[Signal].load() - 1 : -1;
  if (Fd >= 0) {
    char B = static_cast<char>(Signal);
    (void)!write(Fd, &B, 1);
  }
  errno = Saved;
}
}  // namespace

struct TSignalCatcher::TSaved {
  int Signal;
  int Fd;
  struct sigaction Action;
};

TSignalCatcher::TSignalCatcher(int Fd, std::initializer_list<int> Signals) {
  struct sigaction Action {};
  Action.sa_handler = OnSignal;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = SA_RESTART;
  for (int S : Signals) {
    if (S <= 0 || S >= NSIG) continue;
    // The descriptor is entered before the handler is installed, so a signal arriving at once is
    // reported. Descriptor 5 is stored as 6; an earlier 0 is remembered as -1 and goes back as 0.
    TSaved Old{S, ReportFd[S].exchange(Fd + 1) - 1, {}};
    if (sigaction(S, &Action, &Old.Action) == 0)
      FSaved.push_back(Old);
    else
      ReportFd[S] = Old.Fd + 1;
  }
}

TSignalCatcher::~TSignalCatcher() {
  // Undone newest first, so a signal listed twice ends with its original handler.
  for (auto It = FSaved.rbegin(); It != FSaved.rend(); ++It) {
    sigaction(It->Signal, &It->Action, nullptr);
    ReportFd[It->Signal] = It->Fd + 1;
  }
}

struct detail::TEndSignalState {
  // Declared before Catcher, so the pipe outlives the handlers that write to it.
  TWakePipe Pipe;
  TSignalCatcher Catcher{Pipe.WriteFd(), {SIGINT, SIGTERM, SIGHUP}};
};

namespace {
detail::TEndSignalState* Current = nullptr;
}

TEndSignalScope::TEndSignalScope() {
  if (Current) return;
  FState = std::make_unique<detail::TEndSignalState>();
  if (FState->Pipe.ReadFd() < 0) {
    FState.reset();  // no pipe to report to: the signals keep their handlers
    return;
  }
  Current = FState.get();
}

TEndSignalScope::~TEndSignalScope() {
  if (FState && Current == FState.get()) Current = nullptr;
}

int EndSignalFd() {
  return Current ? Current->Pipe.ReadFd() : -1;
}

bool TakeEndSignal() {
  if (!Current) return false;
  bool Came = false;
  for (char B : Current->Pipe.Drain()) Came = Came || IsEndSignal(B);
  return Came;
}

bool IsEndSignal(int Signal) {
  return std::find(std::begin(EndSignals), std::end(EndSignals), Signal) != std::end(EndSignals);
}

void EndOnSignal(TApplication& App) {
  try {
    if (TCustomForm* Main = App.MainForm()) Main->Close();
  } catch (...) {
    App.HandleException(App.MainForm());
  }
  // Reached unterminated when there is no main form, its OnClose chose caNone, or closing threw.
  if (!App.Terminated()) App.Terminate();
}

}  // namespace cp
