// Ending a program from outside: SIGINT (Ctrl-C in the launching terminal), SIGTERM and SIGHUP
// end it the orderly way that closing its main window does, so the forms are destroyed and the
// units finalised before it exits with code 0. RunProgramWith catches the signals from its first
// step to its last (TEndSignalScope), so that one coming during start-up is kept; every widget
// set's message loop watches EndSignalFd and hands what came to EndOnSignal, so the program ends
// as soon as its loop runs.
#pragma once

#include <csignal>
#include <initializer_list>
#include <memory>
#include <vector>

namespace cp {

class TApplication;
namespace detail {
struct TEndSignalState;
}

// The signals that end a program.
inline constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// While it lives, each of Signals is caught and reported by writing its number as one byte to
// Fd (the write end of a non-blocking pipe a message loop watches). Catchers of different
// signals stand side by side; destroying one puts the previous handlers of its signals back.
class TSignalCatcher {
 public:
  TSignalCatcher(int Fd, std::initializer_list<int> Signals);
  ~TSignalCatcher();
  TSignalCatcher(const TSignalCatcher&) = delete;
  TSignalCatcher& operator=(const TSignalCatcher&) = delete;

 private:
  struct TSaved;
  std::vector<TSaved> FSaved;
};

// While it lives, the end signals are caught and kept until a loop takes them (TakeEndSignal).
// Scopes nest: an inner one (a widget set's Run inside RunProgramWith) uses the outer one's.
// Made and destroyed on the loop's thread.
class TEndSignalScope {
 public:
  TEndSignalScope();
  ~TEndSignalScope();
  TEndSignalScope(const TEndSignalScope&) = delete;
  TEndSignalScope& operator=(const TEndSignalScope&) = delete;

 private:
  std::unique_ptr<detail::TEndSignalState> FState;  // only in the outermost scope
};

// What a message loop watches: readable once an end signal came. -1 while no TEndSignalScope
// stands.
int EndSignalFd();
// Whether an end signal came since the last call; takes what waits on EndSignalFd.
bool TakeEndSignal();

// Whether Signal is one of EndSignals.
bool IsEndSignal(int Signal);

// Ends App as a signal asks: the main form is asked to close, as closing its window would, and
// the application is terminated even when the form refuses (the request came from outside).
void EndOnSignal(TApplication& App);

}  // namespace cp
