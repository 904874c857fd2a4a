// A pipe that wakes a message loop waiting in poll (or in a toolkit watching the read end): any
// thread, and a signal handler, may write a byte to it; the loop drains what came.
#pragma once

#include <string>

namespace cp {

class TWakePipe {
 public:
  // Both ends non-blocking and closed on exec; when no pipe can be made, both are -1, Wake does
  // nothing and Drain answers nothing.
  TWakePipe();
  ~TWakePipe();
  TWakePipe(const TWakePipe&) = delete;
  TWakePipe& operator=(const TWakePipe&) = delete;

  int ReadFd() const { return FFd[0]; }
  int WriteFd() const { return FFd[1]; }
  // Writes Byte; safe from any thread and from a signal handler. A full pipe already wakes the
  // loop, so the byte is then dropped.
  void Wake(char Byte = 0) const;
  // The bytes written since the last drain.
  std::string Drain() const;

 private:
  int FFd[2] = {-1, -1};
};

}  // namespace cp
