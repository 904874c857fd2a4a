#include <plexa/platform/forms/EndSignals.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <plexa/platform/forms/Forms.h>

namespace cp {

namespace {
// Where the handler reports; a handler may only touch such a flag and write(2).
volatile sig_atomic_t ReportFd = -1;

void OnSignal(int Signal) {
  int Saved = errno;
  int Fd = ReportFd;
  if (Fd >= 0) {
    char B = static_cast<char>(Signal);
    (void)!write(Fd, &B, 1);
  }
  errno = Saved;
}
}  // namespace

struct TSignalCatcher::TSaved {
  int Signal;
  struct sigaction Action;
};

TSignalCatcher::TSignalCatcher(int Fd, std::initializer_list<int> Signals) {
  ReportFd = Fd;
  struct sigaction Action {};
  Action.sa_handler = OnSignal;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = SA_RESTART;
  for (int S : Signals) {
    TSaved Old{S, {}};
    if (sigaction(S, &Action, &Old.Action) == 0) FSaved.push_back(Old);
  }
}

TSignalCatcher::~TSignalCatcher() {
  for (auto It = FSaved.rbegin(); It != FSaved.rend(); ++It)
    sigaction(It->Signal, &It->Action, nullptr);
  ReportFd = -1;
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
  if (!App.Terminated()) App.Terminate();
}

}  // namespace cp
