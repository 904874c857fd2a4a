// The terminal widget set: draws shown forms as text for machines without a display. A form is a
// box of cells with its caption in the top border; a label is its text and a progress bar a row
// of cells, filled in proportion, at positions scaled from the form's pixels (8 by 16 pixels a
// cell, more when the form would not fit the terminal). The screen is redrawn, changed lines
// only, after every change. While Run runs, the terminal is in raw mode on its alternate screen;
// q or Ctrl-C (or SIGINT, SIGTERM, SIGHUP) closes the main form, ends the loop and restores it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <plexa/platform/core/Units.h>
#include <plexa/platform/forms/PostQueue.h>
#include <plexa/platform/forms/WakePipe.h>
#include <plexa/platform/forms/WidgetSet.h>

namespace cp {

class TControl;

// The text of Windows drawn on a Columns by Rows screen: one string per row, each Columns
// characters long. Later windows are drawn over earlier ones.
std::vector<std::string> RenderWindows(const std::vector<const TControl*>& Windows, int Columns,
                                       int Rows);

class TTerminalWidgetSet : public TWidgetSet {
 public:
  // Reads keys from InFd and draws on OutFd.
  explicit TTerminalWidgetSet(int InFd = 0, int OutFd = 1);
  // Restores the terminal and uninstalls itself when installed.
  ~TTerminalWidgetSet() override;

  std::string_view Name() const override { return "terminal"; }
  std::unique_ptr<TControlPeer> CreatePeer(TControl& Control) override;
  std::unique_ptr<TTimerPeer> CreateTimer(int32_t Interval, std::function<void()> Tick) override;
  TSize TextExtent(const TFont& Font, std::string_view Text) override;
  void Run(TApplication& App) override;
  void Quit() override;
  void ProcessMessages() override;
  void Post(std::function<void()> Proc) override;

  // The shown windows as they would be drawn now on the terminal's size.
  std::vector<std::string> Frame() const;

 private:
  using TClock = std::chrono::steady_clock;
  struct TTimerEntry {
    uint64_t Id;
    std::chrono::milliseconds Interval;
    TClock::time_point Due;
    std::shared_ptr<std::function<void()>> Tick;
  };
  class TPeer;
  class TTerminalMode;

  void RemoveTimer(uint64_t Id);
  void RemoveWindow(const TControl* Window);
  // One round of the loop: keys, signals, due timers, posted work, then the redraw. With Wait
  // it first waits for a key, a signal or the next timer.
  void Pump(TApplication* App, bool Wait);
  void HandleInput(TApplication* App);
  void FireDueTimers();
  void Redraw(bool Full);
  void Write(const std::string& S);
  void ScreenSize(int& Columns, int& Rows) const;

  int FInFd;
  int FOutFd;
  TWakePipe FWake;  // posts, Quit and a resized terminal (SIGWINCH) wake Pump
  bool FInputOpen = true;
  bool FDirty = true;
  bool FDrawing = false;  // in terminal mode, inside Run
  std::vector<std::string> FShown;
  int FShownColumns = 0;
  int FShownRows = 0;
  uint64_t FNextId = 1;
  std::vector<TTimerEntry> FTimers;
  std::vector<const TControl*> FWindows;
  TPostQueue FPosted;
};

// Installs a terminal widget set on standard input and output at initialisation and removes it
// at finalisation.
extern const TUnit TerminalWidgetSetUnit;

}  // namespace cp
