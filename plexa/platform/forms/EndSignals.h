// Ending a program from outside: SIGINT (Ctrl-C in the launching terminal), SIGTERM and SIGHUP
// end it the orderly way that closing its main window does, so the forms are destroyed and the
// units finalised before it exits with code 0. Widget sets catch the signals while their
// message loop runs and hand them to EndOnSignal from the loop.
#pragma once

#include <csignal>
#include <initializer_list>
#include <vector>

namespace cp {

class TApplication;

// The signals that end a program.
inline constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// While it lives, each of Signals is caught and reported by writing its number as one byte to
// Fd (the write end of a non-blocking pipe the message loop watches). One catcher at a time;
// destroying it puts the previous handlers back.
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

// Whether Signal is one of EndSignals.
bool IsEndSignal(int Signal);

// Ends App as a signal asks: the main form is asked to close, as closing its window would, and
// the application is terminated even when the form refuses (the request came from outside).
void EndOnSignal(TApplication& App);

}  // namespace cp
