// A real desktop for tests: an Xvfb server on a display number it picks itself (so parallel runs
// do not collide), optionally at another resolution (Xvfb's -dpi and the Xft.dpi resource that
// toolkits read), with openbox managing its windows. Everything started here is stopped by the
// destructor, and every wait has a time limit.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace cp {

// Runs Args (a program found on PATH, with DISPLAY as the session's) with Input on its standard
// input, and answers its standard output, or nothing when it fails or outlasts TimeoutMs.
inline std::optional<std::string> RunTool(const std::vector<std::string>& Args,
                                          const std::string& Input = "", int TimeoutMs = 10000) {
  int In[2], Out[2];
  if (pipe2(In, O_CLOEXEC) != 0) return std::nullopt;
  if (pipe2(Out, O_CLOEXEC) != 0) return std::nullopt;
  pid_t Pid = fork();
  if (Pid == 0) {
    dup2(In[0], STDIN_FILENO);
    dup2(Out[1], STDOUT_FILENO);
    int Null = open("/dev/null", O_WRONLY);
    dup2(Null, STDERR_FILENO);
    std::vector<char*> Argv;
    for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    execvp(Argv[0], Argv.data());
    _exit(127);
  }
  close(In[0]);
  close(Out[1]);
  if (!Input.empty()) (void)!write(In[1], Input.data(), Input.size());
  close(In[1]);
  std::string Text;
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  bool Open = true;
  while (Open && std::chrono::steady_clock::now() < Deadline) {
    pollfd P{Out[0], POLLIN, 0};
    if (poll(&P, 1, 50) <= 0) continue;
    char Buf[4096];
    ssize_t N = read(Out[0], Buf, sizeof Buf);
    if (N > 0)
      Text.append(Buf, static_cast<size_t>(N));
    else
      Open = false;
  }
  close(Out[0]);
  if (Open) kill(Pid, SIGKILL);
  int Status = 0;
  waitpid(Pid, &Status, 0);
  if (Open || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return std::nullopt;
  return Text;
}

// Waits up to TimeoutMs for Ready, checking every 20 ms.
inline bool WaitFor(const std::function<bool()>& Ready, int TimeoutMs) {
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Ready()) {
    if (std::chrono::steady_clock::now() >= Deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class TXSession {
 public:
  explicit TXSession(int Dpi = 96) {
    int Fd[2];
    if (pipe2(Fd, O_CLOEXEC) != 0) {
      FError = "no pipe";
      return;
    }
    FServer = fork();
    if (FServer == 0) {
      int Null = open("/dev/null", O_WRONLY);
      dup2(Null, STDOUT_FILENO);
      dup2(Null, STDERR_FILENO);
      // Xvfb writes its display number to descriptor 3, which must outlive exec.
      if (Fd[1] == 3)
        fcntl(3, F_SETFD, 0);
      else
        dup2(Fd[1], 3);
      std::string D = std::to_string(Dpi);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-dpi", D.c_str(),
             "-noreset", "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(Fd[1]);
    std::string Number;
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (Number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < Deadline) {
      pollfd P{Fd[0], POLLIN, 0};
      if (poll(&P, 1, 100) <= 0) continue;
      char Buf[16];
      ssize_t N = read(Fd[0], Buf, sizeof Buf);
      if (N <= 0) break;
      Number.append(Buf, static_cast<size_t>(N));
    }
    close(Fd[0]);
    if (Number.find('\n') == std::string::npos) {
      FError = "Xvfb did not start (the test command installs the xvfb package)";
      return;
    }
    FDisplay = ":" + Number.substr(0, Number.find('\n'));
    setenv("DISPLAY", FDisplay.c_str(), 1);
    if (Dpi != 96 &&
        !RunTool({"xrdb", "-nocpp", "-merge"}, "Xft.dpi: " + std::to_string(Dpi) + "\n")) {
      FError = "xrdb failed (package x11-xserver-utils)";
      return;
    }

    FManager = fork();
    if (FManager == 0) {
      int Null = open("/dev/null", O_WRONLY);
      dup2(Null, STDOUT_FILENO);
      dup2(Null, STDERR_FILENO);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The window manager has announced itself on the root window early in its start, before it
    // manages windows: ready is when a probe window gets framed.
    if (!WaitFor(
            [] {
              auto Out = RunTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
              return Out && Out->find("window id") != std::string::npos;
            },
            15000)) {
      FError = "openbox did not start (packages openbox and x11-utils)";
      return;
    }
    // A window mapped while openbox is still starting stays unmanaged, so each probe gets a
    // second before the next one is tried.
    bool Framed = false;
    for (int Try = 0; Try < 15 && !Framed; ++Try) {
      pid_t Probe = fork();
      if (Probe == 0) {
        int Null = open("/dev/null", O_WRONLY);
        dup2(Null, STDOUT_FILENO);
        dup2(Null, STDERR_FILENO);
        execlp("xmessage", "xmessage", "-name", "plexa-probe", "probe",
               static_cast<char*>(nullptr));
        _exit(127);
      }
      Framed = WaitFor(
          [] {
            auto Ids = RunTool({"xdotool", "search", "--classname", "plexa-probe"});
            if (!Ids || Ids->empty()) return false;
            auto Out =
                RunTool({"xprop", "-id", Ids->substr(0, Ids->find('\n')), "_NET_FRAME_EXTENTS"});
            return Out && Out->find('=') != std::string::npos;
          },
          1000);
      kill(Probe, SIGTERM);
      waitpid(Probe, nullptr, 0);
    }
    if (!Framed) {
      FError = "openbox frames no window (packages openbox, x11-utils, xdotool)";
      return;
    }
    FOk = true;
  }
  ~TXSession() {
    for (pid_t P : {FManager, FServer})
      if (P > 0) {
        kill(P, SIGTERM);
        if (!WaitFor([P] { return waitpid(P, nullptr, WNOHANG) == P; }, 5000)) {
          kill(P, SIGKILL);
          waitpid(P, nullptr, 0);
        }
      }
  }
  TXSession(const TXSession&) = delete;
  TXSession& operator=(const TXSession&) = delete;

  bool Ok() const { return FOk; }
  const std::string& Error() const { return FError; }
  const std::string& Display() const { return FDisplay; }

 private:
  pid_t FServer = -1;
  pid_t FManager = -1;
  std::string FDisplay;
  std::string FError;
  bool FOk = false;
};

// Where a window stands as the window system sees it.
struct TXFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;  // outer: the client with the frame around it
  int FrameLeft = 0, FrameRight = 0, FrameTop = 0, FrameBottom = 0;  // _NET_FRAME_EXTENTS
  bool operator==(const TXFrame&) const = default;
  friend std::ostream& operator<<(std::ostream& O, const TXFrame& F) {
    O << F.Left << "," << F.Top << " " << F.Width << "x" << F.Height;
    if (F.FrameLeft || F.FrameRight || F.FrameTop || F.FrameBottom)
      O << " (frame " << F.FrameLeft << "," << F.FrameRight << "," << F.FrameTop << ","
        << F.FrameBottom << ")";
    return O;
  }
};

// The outer bounds of the client window Id: its place on the root window (xwininfo) widened by
// the frame extents its window manager announces (_NET_FRAME_EXTENTS, left, right, top, bottom).
inline std::optional<TXFrame> FrameOf(unsigned long Id) {
  std::string Window = std::to_string(Id);
  auto Info = RunTool({"xwininfo", "-id", Window});
  auto Extents = RunTool({"xprop", "-id", Window, "_NET_FRAME_EXTENTS"});
  if (!Info || !Extents) return std::nullopt;
  auto Field = [&](const std::string& Name) {
    size_t P = Info->find(Name);
    return P == std::string::npos ? -1 : std::atoi(Info->c_str() + P + Name.size());
  };
  TXFrame F;
  size_t Eq = Extents->find('=');
  if (Eq == std::string::npos) return std::nullopt;
  std::string List = Extents->substr(Eq + 1);
  for (char& C : List)
    if (C == ',') C = ' ';
  std::istringstream S(List);
  if (!(S >> F.FrameLeft >> F.FrameRight >> F.FrameTop >> F.FrameBottom)) return std::nullopt;
  F.Left = Field("Absolute upper-left X:") - F.FrameLeft;
  F.Top = Field("Absolute upper-left Y:") - F.FrameTop;
  F.Width = Field("Width:") + F.FrameLeft + F.FrameRight;
  F.Height = Field("Height:") + F.FrameTop + F.FrameBottom;
  return F;
}

// Presses the first pointer button at From, moves the pointer to To in steps, and lets go: the
// way a user drags.
inline bool Drag(int FromX, int FromY, int ToX, int ToY) {
  auto Move = [](int X, int Y) {
    return RunTool({"xdotool", "mousemove", std::to_string(X), std::to_string(Y)}).has_value();
  };
  if (!Move(FromX, FromY) || !RunTool({"xdotool", "mousedown", "1"})) return false;
  const int Steps = 8;
  for (int I = 1; I <= Steps; ++I)
    if (!Move(FromX + (ToX - FromX) * I / Steps, FromY + (ToY - FromY) * I / Steps)) return false;
  return RunTool({"xdotool", "mouseup", "1"}).has_value();
}

}  // namespace cp
