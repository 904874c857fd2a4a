/*
 * Wraps a non-blocking pipe whose write end wakes a loop and whose read end is emptied in one go.
 */
#include <plexa/platform/forms/WakePipe.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace cp {

TWakePipe::TWakePipe() {
  if (pipe2(FFd, O_CLOEXEC | O_NONBLOCK) != 0) FFd[0] = FFd[1] = -1;
}

TWakePipe::~TWakePipe() {
  for (int Fd : FFd)
    if (Fd >= 0) close(Fd);
}

void TWakePipe::Wake(char Byte) const {
  if (FFd[1] < 0) return;
  int Saved = errno;  // a signal handler must leave errno as it found it
  // Only an interrupted write is retried; a full pipe fails with EAGAIN and ends the loop.
  while (write(FFd[1], &Byte, 1) < 0 && errno == EINTR) {
  }
  errno = Saved;
}

std::string TWakePipe::Drain() const {
  std::string Bytes;
  if (FFd[0] < 0) return Bytes;
  char Buf[64];
  for (;;) {
    // 100 waiting bytes come as 64, then 36; the next read fails with EAGAIN and ends the drain.
    ssize_t N = read(FFd[0], Buf, sizeof Buf);
    if (N > 0)
      Bytes.append(Buf, static_cast<size_t>(N));
    else if (N < 0 && errno == EINTR)
      continue;
    else
      return Bytes;
  }
}

}  // namespace cp
