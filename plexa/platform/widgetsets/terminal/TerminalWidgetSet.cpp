/*
 * Turns the shown windows into rows of characters and runs a poll-based event loop that keeps
 * those rows on a terminal. A change to a control only sets a dirty flag; Pump handles input,
 * timers and posted work first and then redraws once, sending the rows that differ from the last
 * ones shown. The drawing itself goes through RenderWindows, which needs only windows and a size,
 * no terminal. TTerminalMode brackets the loop in Run: its constructor switches the terminal over
 * and lets Pump draw, its destructor undoes both, so Pump outside Run draws nothing.
 */
#include <plexa/platform/widgetsets/terminal/TerminalWidgetSet.h>

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>

#include <plexa/platform/core/Text.h>
#include <plexa/platform/forms/Controls.h>
#include <plexa/platform/forms/EndSignals.h>
#include <plexa/platform/forms/Forms.h>

namespace cp {

// ---- drawing ----

namespace {

constexpr int CellWidth = 8;
constexpr int CellHeight = 16;

// Positions are computed in 64 bits: stored ones span the 32-bit range, and sums of them more.
int64_t CeilDiv(int64_t A, int64_t B) {
  // Rounds up: 471 pixels at 8 a cell give (471 + 7) / 8 = 59 cells. Zero and negative sizes count
  // as 0, and B must be positive.
  return A <= 0 ? 0 : (A + B - 1) / B;
}

// Gives one element per code point, so that each can fill one cell. A bad lead byte, a cut-off
// sequence or a wrong continuation byte yields one '?' and moves on by a single byte, so decoding
// resumes at the very next one.
std::u32string Decode(std::string_view S) {
  std::u32string R;
  for (size_t I = 0; I < S.size();) {
    auto B = static_cast<unsigned char>(S[I]);
    // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
    // continuation byte such as 0xA9 matches no pattern and gets 0.
    int Len = B < 0x80 ? 1 : (B >> 5) == 6 ? 2 : (B >> 4) == 14 ? 3 : (B >> 3) == 30 ? 4 : 0;
    if (Len == 0 || I + static_cast<size_t>(Len) > S.size()) {
      R += U'?';
      ++I;
      continue;
    }
    // Drops the length bits: for C3 A9 the mask is 0x7F >> 2 = 0x1F, which leaves 3, and the loop
    // makes it (3 << 6) | 0x29 = 0xE9.
    char32_t C = Len == 1 ? B : B & (0x7F >> Len);
    bool Ok = true;
    for (int K = 1; K < Len; ++K) {
      auto N = static_cast<unsigned char>(S[I + static_cast<size_t>(K)]);
      if ((N & 0xC0) != 0x80) Ok = false;
      C = (C << 6) | (N & 0x3F);
    }
    // Control characters would move the terminal's cursor.
    R += (!Ok || C < 0x20 || C == 0x7F) ? U'?' : C;
    I += Ok ? static_cast<size_t>(Len) : 1;
  }
  return R;
}

std::string Encode(const std::u32string& S) {
  std::string R;
  for (char32_t C : S) AppendUtf8(R, C);
  return R;
}

class TCanvas {
 public:
  TCanvas(int Columns, int Rows)
      : FColumns(Columns),
        FRows(Rows),
        FCells(static_cast<size_t>(Rows), std::u32string(static_cast<size_t>(Columns), U' ')) {}

  // Clip rectangle in cells: columns [Left, Right), rows [Top, Bottom).
  void SetClip(int Left, int Top, int Right, int Bottom) {
    // FClip never reaches outside the canvas, so the clip test in Put also guards its index into
    // FCells. Until the first call the clip is empty and nothing is drawn.
    FClip = {std::max(Left, 0), std::max(Top, 0), std::min(Right, FColumns),
             std::min(Bottom, FRows)};
  }
  void Put(int64_t Column, int64_t Row, char32_t C) {
    if (Column < FClip.Left || Column >= FClip.Right || Row < FClip.Top || Row >= FClip.Bottom)
      return;
    FCells[static_cast<size_t>(Row)][static_cast<size_t>(Column)] = C;
  }
  // The visible part of S at Column.
  void Text(int64_t Column, int64_t Row, const std::u32string& S) {
    // Starts at the clip edge rather than at Column, so the loop runs at most once per visible
    // cell even when Column lies millions of cells to the left.
    for (int64_t C = std::max<int64_t>(Column, FClip.Left);
         C < FClip.Right && C - Column < static_cast<int64_t>(S.size()); ++C)
      Put(C, Row, S[static_cast<size_t>(C - Column)]);
  }
  // The visible part of a bar of Cells cells at Column, the first Filled of them filled.
  void Bar(int64_t Column, int64_t Row, int64_t Cells, int64_t Filled) {
    for (int64_t C = std::max<int64_t>(Column, FClip.Left); C < FClip.Right && C - Column < Cells;
         ++C)
      Put(C, Row, C - Column < Filled ? U'#' : U'.');
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> R;
    for (const std::u32string& Row : FCells) R.push_back(Encode(Row));
    return R;
  }

 private:
  int FColumns;
  int FRows;
  TRect FClip{0, 0, 0, 0};
  std::vector<std::u32string> FCells;
};

struct TScale {
  int64_t CellW;
  int64_t CellH;
  // Rounds down for negative positions too; plain division would put pixel -1 in the same column
  // as pixel 0. At 8 pixels a cell, -1 gives -1 and -9 gives -2.
  int64_t Column(int64_t X) const { return X >= 0 ? X / CellW : -CeilDiv(-X, CellW); }
  int64_t Row(int64_t Y) const { return Y >= 0 ? Y / CellH : -CeilDiv(-Y, CellH); }
};

// Draws the children of Parent whose client area starts at pixel (X, Y) of the window, the
// window's client area starting at cell (1, 1).
void DrawChildren(TCanvas& Canvas, const TScale& S, const TWinControl& Parent, int64_t X,
                  int64_t Y) {
  // Children are drawn in index order, so a later one covers an earlier one where they overlap.
  // Positions stay in pixels through the recursion and become cells per control, so rounding does
  // not add up with nesting.
  for (int32_t I = 0; I < Parent.ControlCount(); ++I) {
    const TControl* C = Parent.Controls(I);
    if (!C->Visible()) continue;
    int64_t Left = X + C->Left();
    int64_t Top = Y + C->Top();
    int64_t Column = 1 + S.Column(Left);
    int64_t Row = 1 + S.Row(Top);
    if (auto* Bar = dynamic_cast<const TProgressBar*>(C)) {
      // At least one cell, so a bar of tiny, zero or negative width still gets a mark. A width of
      // 289 at 8 pixels a cell is 36.125, so 36 cells, and a fraction of 0.25 fills 9 of them.
      int64_t Cells = std::max<int64_t>(
          1, std::llround(static_cast<double>(C->Width()) / static_cast<double>(S.CellW)));
      Canvas.Bar(Column, Row, Cells, std::llround(static_cast<double>(Cells) * Bar->Fraction()));
    } else if (auto* W = dynamic_cast<const TWinControl*>(C)) {
      // A container draws nothing of its own, only its children.
      DrawChildren(Canvas, S, *W, Left, Top);
    } else {
      Canvas.Text(Column, Row, Decode(C->Caption()));
    }
  }
}

// The box starts at the top left of the screen whatever the window's own position, as its Left and
// Top are not read.
void DrawWindow(TCanvas& Canvas, const TControl& Window, int Columns, int Rows) {
  // Each direction is scaled by itself, just enough to fit: a width of 471 on 40 columns needs 12
  // pixels a cell, while on 80 columns 6 would do, so the minimum of 8 stands.
  TScale S{std::max<int64_t>(CellWidth, CeilDiv(Window.Width(), Columns)),
           std::max<int64_t>(CellHeight, CeilDiv(Window.Height(), Rows))};
  int BoxW = static_cast<int>(std::clamp<int64_t>(CeilDiv(Window.Width(), S.CellW), 2, Columns));
  int BoxH = static_cast<int>(std::clamp<int64_t>(CeilDiv(Window.Height(), S.CellH), 2, Rows));
  Canvas.SetClip(0, 0, BoxW, BoxH);
  for (int R = 0; R < BoxH; ++R)
    for (int Col = 0; Col < BoxW; ++Col) {
      bool Edge = R == 0 || R == BoxH - 1;
      bool Side = Col == 0 || Col == BoxW - 1;
      // Inner cells are written as blanks, so a window hides what an earlier one drew beneath it.
      Canvas.Put(Col, R, Edge && Side ? U'+' : Edge ? U'-' : Side ? U'|' : U' ');
    }
  auto Label = [&](int Row, const std::u32string& Text) {
    if (BoxW <= 4 || Text.empty()) return;
    std::u32string T = U" " + Text + U" ";
    // Leaves a corner and one border cell at each end: a box 20 cells wide shows 16 characters, a
    // blank and the first 15 of the caption.
    if (static_cast<int>(T.size()) > BoxW - 4) T.resize(static_cast<size_t>(BoxW - 4));
    Canvas.Text(2, Row, T);
  };
  Label(0, Decode(Window.Caption()));
  if (BoxH > 2) Label(BoxH - 1, U"q quits");
  // Controls may only touch the inside, so one that sticks out of the form cannot overwrite the
  // border.
  Canvas.SetClip(1, 1, BoxW - 1, BoxH - 1);
  if (auto* W = dynamic_cast<const TWinControl*>(&Window)) DrawChildren(Canvas, S, *W, 0, 0);
}

}  // namespace

std::vector<std::string> RenderWindows(const std::vector<const TControl*>& Windows, int Columns,
                                       int Rows) {
  Columns = std::max(Columns, 1);
  Rows = std::max(Rows, 1);
  TCanvas Canvas(Columns, Rows);
  for (const TControl* W : Windows)
    if (W->Visible()) DrawWindow(Canvas, *W, Columns, Rows);
  return Canvas.Lines();
}

// ---- peers and timers ----

class TTerminalWidgetSet::TPeer : public TControlPeer {
 public:
  // Only a control without a parent is a window; others are reached through their parents while
  // drawing. FWindows holds a plain pointer, so the peer has to go before its control does.
  TPeer(TTerminalWidgetSet& Owner, TControl& Control) : FOwner(Owner), FControl(Control) {
    if (!Control.Parent()) FOwner.FWindows.push_back(&Control);
    FOwner.FDirty = true;
  }
  ~TPeer() override {
    // Also called for child controls; RemoveWindow ignores a pointer that it does not find.
    FOwner.RemoveWindow(&FControl);
    FOwner.FDirty = true;
  }
  void Changed(TPeerChange) override { FOwner.FDirty = true; }

 private:
  TTerminalWidgetSet& FOwner;
  TControl& FControl;
};

// ---- terminal mode ----

class TTerminalWidgetSet::TTerminalMode {
 public:
  explicit TTerminalMode(TTerminalWidgetSet& WS)
      : FWS(WS), FResize(WS.FWake.WriteFd(), {SIGWINCH}) {
    // When input is not a terminal, FRestore stays false and the destructor leaves its settings
    // alone.
    if (isatty(WS.FInFd) && tcgetattr(WS.FInFd, &FSaved) == 0) {
      FRestore = true;
      termios Raw = FSaved;
      // Keys arrive one by one and without echo. With ISIG off, Ctrl-C comes in as the byte 0x03,
      // which HandleInput looks for, instead of raising SIGINT.
      Raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
      Raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
      Raw.c_cc[VMIN] = 1;
      Raw.c_cc[VTIME] = 0;
      tcsetattr(WS.FInFd, TCSAFLUSH, &Raw);
    }
    WS.Write("\x1b[?1049h\x1b[?25l\x1b[2J");
    WS.FDrawing = true;
    // A full redraw, because FShown may still hold rows from an earlier Run that are not on this
    // fresh screen.
    WS.Redraw(true);
  }
  ~TTerminalMode() {
    FWS.FDrawing = false;
    FWS.Write("\x1b[0m\x1b[?25h\x1b[?1049l");
    // TCSAFLUSH also discards keys typed but not yet read, so they do not end up in the shell.
    if (FRestore) tcsetattr(FWS.FInFd, TCSAFLUSH, &FSaved);
  }
  TTerminalMode(const TTerminalMode&) = delete;
  TTerminalMode& operator=(const TTerminalMode&) = delete;

 private:
  TTerminalWidgetSet& FWS;
  TEndSignalScope FEndSignals;  // RunProgram's, or one of its own
  TSignalCatcher FResize;
  termios FSaved{};
  bool FRestore = false;
};

// ---- the widget set ----

TTerminalWidgetSet::TTerminalWidgetSet(int InFd, int OutFd)
    : FInFd(InFd), FOutFd(OutFd), FPosted([this] { FWake.Wake(); }) {}

TTerminalWidgetSet::~TTerminalWidgetSet() {
  if (WidgetSet() == this) SetWidgetSet(nullptr);
}

std::unique_ptr<TControlPeer> TTerminalWidgetSet::CreatePeer(TControl& Control) {
  return std::make_unique<TPeer>(*this, Control);
}

std::unique_ptr<TTimerPeer> TTerminalWidgetSet::CreateTimer(int32_t Interval,
                                                            std::function<void()> Tick) {
  // The peer knows its timer by number, since entries of FTimers move when others are added or
  // removed.
  uint64_t Id = FNextId++;
  // An interval of 0 would be due all the time and keep the loop from ever sleeping.
  std::chrono::milliseconds I(std::max(Interval, 1));
  FTimers.push_back(
      {Id, I, TClock::now() + I, std::make_shared<std::function<void()>>(std::move(Tick))});
  return std::make_unique<TStoppingTimerPeer>([this, Id] { RemoveTimer(Id); });
}

void TTerminalWidgetSet::RemoveTimer(uint64_t Id) {
  auto It = std::find_if(FTimers.begin(), FTimers.end(),
                         [Id](const TTimerEntry& E) { return E.Id == Id; });
  if (It != FTimers.end()) FTimers.erase(It);
}

void TTerminalWidgetSet::RemoveWindow(const TControl* Window) {
  auto It = std::find(FWindows.begin(), FWindows.end(), Window);
  if (It != FWindows.end()) FWindows.erase(It);
}

TSize TTerminalWidgetSet::TextExtent(const TFont& Font, std::string_view Text) {
  return FixedTextExtent(Font, Text);
}

void TTerminalWidgetSet::Post(std::function<void()> Proc) {
  FPosted.Post(std::move(Proc));
}

void TTerminalWidgetSet::Quit() {
  FWake.Wake();  // a zero byte is no signal's number
}

void TTerminalWidgetSet::ScreenSize(int& Columns, int& Rows) const {
  winsize W{};
  // Output that is not a terminal, or one that reports no size, is taken as 80 by 24.
  if (ioctl(FOutFd, TIOCGWINSZ, &W) == 0 && W.ws_col > 0 && W.ws_row > 0) {
    Columns = W.ws_col;
    Rows = W.ws_row;
  } else {
    Columns = 80;
    Rows = 24;
  }
}

std::vector<std::string> TTerminalWidgetSet::Frame() const {
  int Columns, Rows;
  ScreenSize(Columns, Rows);
  return RenderWindows(FWindows, Columns, Rows);
}

void TTerminalWidgetSet::Write(const std::string& S) {
  size_t Done = 0;
  while (Done < S.size()) {
    ssize_t N = write(FOutFd, S.data() + Done, S.size() - Done);
    if (N > 0) {
      Done += static_cast<size_t>(N);
    } else if (N < 0 && errno == EINTR) {
      continue;
    } else if (N < 0 && errno == EAGAIN) {
      pollfd P{FOutFd, POLLOUT, 0};
      poll(&P, 1, 100);
    } else {
      return;  // the terminal is gone; nothing left to draw on
    }
  }
}

void TTerminalWidgetSet::Redraw(bool Full) {
  FDirty = false;
  int Columns, Rows;
  ScreenSize(Columns, Rows);
  std::vector<std::string> Lines = RenderWindows(FWindows, Columns, Rows);
  std::string Out;
  // After a resize the old rows no longer tell what the terminal shows. Emptying FShown makes
  // every row count as changed.
  if (Full || Columns != FShownColumns || Rows != FShownRows) {
    Out += "\x1b[2J";
    FShown.clear();
  }
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (I < FShown.size() && FShown[I] == Lines[I]) continue;
    std::string Line = Lines[I];
    // Trailing blanks need not be sent, as the closing erase clears the rest of the row. For a
    // blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string goes.
    Line.erase(Line.find_last_not_of(' ') + 1);
    Out += "\x1b[" + std::to_string(I + 1) + ";1H" + Line + "\x1b[K";
  }
  FShown = std::move(Lines);
  FShownColumns = Columns;
  FShownRows = Rows;
  if (!Out.empty()) Write(Out);
}

void TTerminalWidgetSet::HandleInput(TApplication* App) {
  char Buf[64];
  ssize_t N = read(FInFd, Buf, sizeof Buf);
  // At end of input poll would report the descriptor ready every time and the loop would spin;
  // once FInputOpen is false, Pump passes -1, which poll skips.
  if (N == 0 || (N < 0 && errno != EINTR && errno != EAGAIN)) {
    FInputOpen = false;  // no more keys will come
    return;
  }
  for (ssize_t I = 0; I < N; ++I)
    if ((Buf[I] == 'q' || Buf[I] == 'Q' || Buf[I] == 0x03) && App) EndOnSignal(*App);
}

void TTerminalWidgetSet::FireDueTimers() {
  TClock::time_point Now = TClock::now();
  // Each timer fires at most once a round; one that fell behind does not catch up.
  for (size_t Round = FTimers.size(); Round > 0; --Round) {
    auto It =
        std::min_element(FTimers.begin(), FTimers.end(),
                         [](const TTimerEntry& A, const TTimerEntry& B) { return A.Due < B.Due; });
    if (It == FTimers.end() || It->Due > Now) break;
    // Counts from the last due time so that small delays do not add up: a 30 ms timer due at 100
    // and fired at 104 is next due at 130. Fired at 175, 130 has passed too, so it becomes 205.
    // Either way Due ends up after Now.
    It->Due += It->Interval;
    if (It->Due <= Now) It->Due = Now + It->Interval;
    // This copy keeps the callback alive if it removes its own timer. It must not be used after
    // the call, because a callback that adds or removes timers changes FTimers.
    std::shared_ptr<std::function<void()>> Tick = It->Tick;
    try {
      (*Tick)();
    } catch (...) {
      HandleException(nullptr);
    }
  }
}

void TTerminalWidgetSet::Pump(TApplication* App, bool Wait) {
  int Timeout = 0;
  if (Wait && FPosted.Empty()) {
    Timeout = -1;
    if (!FTimers.empty()) {
      TClock::time_point Next =
          std::min_element(FTimers.begin(), FTimers.end(),
                           [](const TTimerEntry& A, const TTimerEntry& B) { return A.Due < B.Due; })
              ->Due;
      // Rounded up, because 0.4 ms cut to 0 would make the loop spin until the timer is due. An
      // overdue timer gives a negative count, raised to 0; waking early at the 60 second cap only
      // costs an empty round.
      auto Ms = std::chrono::ceil<std::chrono::milliseconds>(Next - TClock::now()).count();
      Timeout = static_cast<int>(std::clamp<int64_t>(Ms, 0, 60000));
    }
  }
  pollfd Fds[3] = {{FWake.ReadFd(), POLLIN, 0},
                   {FInputOpen ? FInFd : -1, POLLIN, 0},
                   {EndSignalFd(), POLLIN, 0}};
  int Ready = poll(Fds, 3, Timeout);
  if (Ready > 0) {
    if (Fds[0].revents & POLLIN)
      for (char B : FWake.Drain())
        if (B == SIGWINCH) FDirty = true;
    // A hang-up goes to HandleInput as well, since its read is what discovers the end of input.
    if (Fds[1].revents & (POLLIN | POLLHUP | POLLERR)) HandleInput(App);
    if ((Fds[2].revents & POLLIN) && TakeEndSignal() && App) EndOnSignal(*App);
  }
  FireDueTimers();
  FPosted.RunRound();
  // Comes last, so that everything changed in this round goes out as one frame.
  if (FDirty && FDrawing) Redraw(false);
}

void TTerminalWidgetSet::Run(TApplication& App) {
  // A program that has already ended never switches the terminal's mode.
  if (App.Terminated()) return;
  TTerminalMode Mode(*this);
  while (!App.Terminated()) Pump(&App, true);
}

void TTerminalWidgetSet::ProcessMessages() {
  Pump(Application, false);
}

// constinit rules out run-time initialisation, so code in other files can refer to the unit
// whatever the order of static initialisation.
constinit const TUnit TerminalWidgetSetUnit =
    TWidgetSetUnit<TTerminalWidgetSet>::Unit("TerminalWidgetSet");

}  // namespace cp
