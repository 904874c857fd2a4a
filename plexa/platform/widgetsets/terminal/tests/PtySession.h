// A program driven through a pseudo-terminal, and a tiny terminal that keeps the screen it
// draws, for tests of programs that draw in the terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cp {

// A tiny terminal: cursor moves, erasing and text; everything else is ignored.
class TScreenModel {
 public:
  TScreenModel(int Columns, int Rows)
      : FColumns(Columns),
        FRows(std::vector<std::string>(static_cast<size_t>(Rows),
                                       std::string(static_cast<size_t>(Columns), ' '))) {}

  void Feed(const std::string& Bytes) {
    for (char C : Bytes) Step(C);
  }
  const std::vector<std::string>& Rows() const { return FRows; }
  std::string Text() const {
    std::string T;
    for (const std::string& R : FRows) T += R + "\n";
    return T;
  }

 private:
  void Step(char C) {
    if (FState == 0) {
      if (C == '\x1b') {
        FState = 1;
      } else if (C == '\r') {
        FCol = 0;
      } else if (C == '\n') {
        FRow = std::min(FRow + 1, static_cast<int>(FRows.size()) - 1);
      } else if (static_cast<unsigned char>(C) >= 0x20) {
        if (FCol < FColumns) FRows[static_cast<size_t>(FRow)][static_cast<size_t>(FCol)] = C;
        ++FCol;
      }
    } else if (FState == 1) {
      FState = C == '[' ? 2 : 0;
      FParams.clear();
    } else if ((C >= '0' && C <= '9') || C == ';' || C == '?') {
      FParams += C;
    } else {
      Csi(C);
      FState = 0;
    }
  }
  void Csi(char Final) {
    std::vector<int> P;
    std::string Num;
    for (char C : FParams + ";") {
      if (C == ';') {
        P.push_back(Num.empty() ? 0 : std::stoi(Num));
        Num.clear();
      } else if (C != '?') {
        Num += C;
      }
    }
    if (Final == 'H') {
      FRow = std::max(1, P.size() > 0 ? P[0] : 1) - 1;
      FCol = std::max(1, P.size() > 1 ? P[1] : 1) - 1;
    } else if (Final == 'J') {
      for (std::string& R : FRows) R.assign(static_cast<size_t>(FColumns), ' ');
    } else if (Final == 'K') {
      std::string& R = FRows[static_cast<size_t>(FRow)];
      for (int I = FCol; I < FColumns; ++I) R[static_cast<size_t>(I)] = ' ';
    }
  }

  int FColumns;
  std::vector<std::string> FRows;
  int FRow = 0;
  int FCol = 0;
  int FState = 0;
  std::string FParams;
};

// Runs Child in a new process on a pseudo-terminal of Columns by Rows cells; Child's answer is the
// process's exit code. The session kills the process if it is still running when it ends.
class TPtySession {
 public:
  TPtySession(int Columns, int Rows, const std::function<int()>& Child) : FScreen(Columns, Rows) {
    winsize Size{};
    Size.ws_col = static_cast<unsigned short>(Columns);
    Size.ws_row = static_cast<unsigned short>(Rows);
    FPid = forkpty(&FMaster, nullptr, nullptr, &Size);
    if (FPid == 0) _exit(Child());
    if (FMaster >= 0) fcntl(FMaster, F_SETFL, O_NONBLOCK);
  }
  ~TPtySession() {
    if (FPid > 0 && !FStatus) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
    if (FMaster >= 0) close(FMaster);
  }
  TPtySession(const TPtySession&) = delete;
  TPtySession& operator=(const TPtySession&) = delete;

  bool Started() const { return FPid > 0; }
  pid_t Pid() const { return FPid; }
  int Master() const { return FMaster; }

  // Reads what the child draws until Done holds or the time is up; answers Done().
  bool ReadUntil(const std::function<bool()>& Done, int Milliseconds = 10000) {
    auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
    while (!Done()) {
      if (std::chrono::steady_clock::now() > End) return false;
      pollfd P{FMaster, POLLIN, 0};
      if (poll(&P, 1, 50) <= 0) continue;
      char Buf[4096];
      ssize_t N = read(FMaster, Buf, sizeof Buf);
      if (N <= 0) return Done();  // the child has gone
      FRaw.append(Buf, static_cast<size_t>(N));
      FScreen.Feed(std::string(Buf, static_cast<size_t>(N)));
    }
    return true;
  }
  // Reads to the end of the child's output (or for at most Milliseconds).
  void Drain(int Milliseconds = 3000) {
    ReadUntil([] { return false; }, Milliseconds);
  }
  bool Shows(const std::string& S) const { return FScreen.Text().find(S) != std::string::npos; }
  bool Send(const std::string& Keys) {
    return write(FMaster, Keys.data(), Keys.size()) == static_cast<ssize_t>(Keys.size());
  }
  // Waits for the child to end; its wait status, or nothing when it could not be reaped.
  std::optional<int> Wait() {
    int Status = 0;
    if (waitpid(FPid, &Status, 0) != FPid) return std::nullopt;
    FStatus = Status;
    return Status;
  }

  const TScreenModel& Screen() const { return FScreen; }
  const std::string& Raw() const { return FRaw; }

 private:
  int FMaster = -1;
  pid_t FPid = -1;
  std::optional<int> FStatus;
  TScreenModel FScreen;
  std::string FRaw;
};

}  // namespace cp
