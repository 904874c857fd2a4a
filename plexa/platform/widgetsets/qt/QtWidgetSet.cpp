#include <plexa/platform/widgetsets/qt/QtWidgetSet.h>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include <plexa/platform/forms/Controls.h>
#include <plexa/platform/forms/EndSignals.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/forms/PostQueue.h>
#include <plexa/platform/forms/WakePipe.h>

namespace cp {

namespace {

QColor ToQColor(TColor Color) {
  TColor C = ColorToRGB(Color);
  return QColor(GetRValue(C), GetGValue(C), GetBValue(C));
}

// Stored places, sizes and font heights span the 32-bit range. Qt is given them within 16 bits,
// as the X protocol holds them and where Qt's own rectangle arithmetic cannot overflow; the model
// keeps its values.
constexpr int64_t MaxCoordinate = 32767;
int QtPlace(int64_t V) {
  return static_cast<int>(std::clamp(V, -MaxCoordinate - 1, MaxCoordinate));
}
int QtLength(int64_t V, int64_t Least) {
  return static_cast<int>(std::clamp(V, Least, MaxCoordinate));
}

QFont ToQFont(const TFont& Font) {
  QFont F(QString::fromStdString(Font.Name()));
  F.setStyleHint(QFont::SansSerif);
  int64_t H = Font.Height();
  // A negative height is the character height; a positive one includes the internal leading.
  int64_t Pixels = H < 0 ? -H : H > 0 ? std::max<int64_t>(1, H * 11 / 13) : 11;
  F.setPixelSize(QtLength(Pixels, 1));
  F.setBold(Font.Style().Contains(fsBold));
  F.setItalic(Font.Style().Contains(fsItalic));
  F.setUnderline(Font.Style().Contains(fsUnderline));
  F.setStrikeOut(Font.Style().Contains(fsStrikeOut));
  return F;
}

// A window of a form. Closing it asks the model, which decides whether it closes.
class TFormWindow : public QWidget {
 public:
  explicit TFormWindow(TControl& Control) : QWidget(nullptr, Qt::Window), FControl(Control) {}

  std::function<void()> OnFrameChanged;
  bool InEvent = false;

 protected:
  void closeEvent(QCloseEvent* E) override {
    E->ignore();
    InEvent = true;
    try {
      if (auto* Form = dynamic_cast<TCustomForm*>(&FControl))
        Form->Close();
      else
        FControl.Hide();
    } catch (...) {
      HandleException(&FControl);
    }
    InEvent = false;
  }
  void showEvent(QShowEvent* E) override {
    QWidget::showEvent(E);
    if (OnFrameChanged) OnFrameChanged();
  }
  void moveEvent(QMoveEvent* E) override {
    QWidget::moveEvent(E);
    if (OnFrameChanged) OnFrameChanged();
  }
  void resizeEvent(QResizeEvent* E) override {
    QWidget::resizeEvent(E);
    if (OnFrameChanged) OnFrameChanged();
  }

 private:
  TControl& FControl;
};

class TQtPeer : public TControlPeer {
 public:
  TQtPeer(TControl& Control, QWidget* Widget) : FControl(Control), FWidget(Widget) {}
  ~TQtPeer() override {
    auto* Window = dynamic_cast<TFormWindow*>(FWidget.data());
    if (Window && Window->InEvent) {
      // Destroyed from inside the window's own event: let Qt finish with it first.
      Window->OnFrameChanged = nullptr;
      Window->hide();
      Window->deleteLater();
    } else {
      delete FWidget.data();
    }
  }

  void Changed(TPeerChange What) override {
    if (FWidget) Sync(What);
  }
  void SyncAll() {
    for (TPeerChange C : {TPeerChange::Font, TPeerChange::Color, TPeerChange::Text,
                          TPeerChange::Value, TPeerChange::Bounds, TPeerChange::Visible})
      Changed(C);
  }
  QWidget* Widget() const { return FWidget.data(); }

 protected:
  virtual void Sync(TPeerChange What) {
    switch (What) {
      case TPeerChange::Bounds:
        FWidget->setGeometry(QtPlace(FControl.Left()), QtPlace(FControl.Top()),
                             QtLength(FControl.Width(), 0), QtLength(FControl.Height(), 0));
        break;
      case TPeerChange::Visible:
        FWidget->setVisible(FControl.Visible());
        break;
      case TPeerChange::Font:
        FWidget->setFont(ToQFont(*FControl.Font()));
        break;
      default:
        break;
    }
  }

  TControl& FControl;
  QPointer<QWidget> FWidget;
};

class TWindowPeer;
std::vector<TWindowPeer*>& WindowPeers() {
  static std::vector<TWindowPeer*> V;
  return V;
}

// The model's bounds of a window are its outer ones, frame included; Qt places the client area,
// so the frame is taken off. The frame is known only once the window manager has framed the
// window, and nothing tells the widget when that happens: the window system's events about
// windows lead to a check of every window (CheckAll), which re-applies the model's bounds when the
// frame has changed and otherwise takes over a place or size the user gave the window.
class TWindowPeer : public TQtPeer {
 public:
  explicit TWindowPeer(TControl& Control) : TQtPeer(Control, new TFormWindow(Control)) {
    Window()->setAutoFillBackground(true);
    Window()->OnFrameChanged = [this] { WindowChanged(); };
    WindowPeers().push_back(this);
    SyncAll();
  }
  ~TWindowPeer() override {
    auto& V = WindowPeers();
    V.erase(std::find(V.begin(), V.end(), this));
  }

  static void CheckAll() {
    std::vector<TWindowPeer*> Peers = WindowPeers();
    for (TWindowPeer* P : Peers)
      if (std::find(WindowPeers().begin(), WindowPeers().end(), P) != WindowPeers().end())
        P->WindowChanged();
  }

 protected:
  TFormWindow* Window() const { return static_cast<TFormWindow*>(FWidget.data()); }

  void Sync(TPeerChange What) override {
    switch (What) {
      case TPeerChange::Text:
        FWidget->setWindowTitle(QString::fromStdString(FControl.Caption()));
        break;
      case TPeerChange::Color: {
        QPalette P = FWidget->palette();
        P.setColor(QPalette::Window, ToQColor(FControl.Color()));
        FWidget->setPalette(P);
        break;
      }
      case TPeerChange::Bounds:
        if (!FFollowing) ApplyBounds();
        break;
      case TPeerChange::Visible:
        if (FControl.Visible()) {
          ApplyBounds();
          FWidget->show();
        } else {
          FWidget->hide();
        }
        break;
      default:
        TQtPeer::Sync(What);
    }
  }

 private:
  QMargins Frame() const {
    QWindow* W = FWidget->windowHandle();
    return W && FWidget->isVisible() ? W->frameMargins() : QMargins();
  }
  void ApplyBounds() {
    FMargins = Frame();
    int64_t W = int64_t{FControl.Width()} - FMargins.left() - FMargins.right();
    int64_t H = int64_t{FControl.Height()} - FMargins.top() - FMargins.bottom();
    // A window larger than the desktop would only cost its pixels' memory (a description can
    // ask for 32767 by 32767): no larger one is made, and the model follows as it follows a
    // window manager's limits.
    QScreen* Screen = FWidget->screen() ? FWidget->screen() : QGuiApplication::primaryScreen();
    QSize Desktop = Screen ? Screen->virtualSize() : QSize();
    W = std::min<int64_t>(QtLength(W, 1), Desktop.isValid() ? Desktop.width() : MaxCoordinate);
    H = std::min<int64_t>(QtLength(H, 1), Desktop.isValid() ? Desktop.height() : MaxCoordinate);
    FWidget->setGeometry(QtPlace(int64_t{FControl.Left()} + FMargins.left()),
                         QtPlace(int64_t{FControl.Top()} + FMargins.top()), QtLength(W, 1),
                         QtLength(H, 1));
  }
  void WindowChanged() {
    if (!FWidget || !FWidget->isVisible()) return;
    QMargins M = Frame();
    if (M != FMargins) {
      ApplyBounds();  // framed, or the frame changed: the outer bounds stay the model's
      return;
    }
    QRect G = FWidget->geometry();
    int L = G.left() - M.left(), T = G.top() - M.top();
    int W = G.width() + M.left() + M.right(), H = G.height() + M.top() + M.bottom();
    if (L == FControl.Left() && T == FControl.Top() && W == FControl.Width() &&
        H == FControl.Height())
      return;
    // Moved or resized from outside (the user, or the window manager): the model follows.
    FFollowing = true;
    FControl.SetBounds(L, T, W, H);
    FFollowing = false;
  }

  QMargins FMargins;
  bool FFollowing = false;
};

// Hands the X server's news about windows (reparented into a frame, configured, a property
// such as _NET_FRAME_EXTENTS changed) to the window peers, once Qt has taken the event in.
class TWindowSystemWatcher : public QAbstractNativeEventFilter {
 public:
  explicit TWindowSystemWatcher(QObject* Context) : FContext(Context) {}
  bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
    if (Type != "xcb_generic_event_t" || FPending) return false;
    constexpr uint8_t ReparentNotify = 21, ConfigureNotify = 22, PropertyNotify = 28;
    uint8_t Kind = *static_cast<const uint8_t*>(Message) & 0x7F;
    if (Kind == ReparentNotify || Kind == ConfigureNotify || Kind == PropertyNotify) {
      FPending = true;
      QMetaObject::invokeMethod(
          FContext,
          [this] {
            FPending = false;
            TWindowPeer::CheckAll();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QObject* FContext;
  bool FPending = false;
};

class TLabelPeer : public TQtPeer {
 public:
  TLabelPeer(TControl& Control, QWidget* Parent) : TQtPeer(Control, new QLabel(Parent)) {
    Label()->setTextFormat(Qt::PlainText);
    Label()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SyncAll();
  }

 protected:
  QLabel* Label() const { return static_cast<QLabel*>(FWidget.data()); }
  void Sync(TPeerChange What) override {
    switch (What) {
      case TPeerChange::Text:
        Label()->setText(QString::fromStdString(FControl.Caption()));
        break;
      case TPeerChange::Font: {
        TQtPeer::Sync(What);
        QPalette P = Label()->palette();
        P.setColor(QPalette::WindowText, ToQColor(FControl.Font()->Color()));
        Label()->setPalette(P);
        break;
      }
      default:
        TQtPeer::Sync(What);
    }
  }
};

class TProgressPeer : public TQtPeer {
 public:
  // How far on either side of where the fill ends Fusion draws it differently (rounded end,
  // edge line): 3 pixels, with room to spare.
  static constexpr int FillEdgeMargin = 6;

  TProgressPeer(TProgressBar& Control, QWidget* Parent)
      : TQtPeer(Control, new QProgressBar(Parent)), FBar(Control) {
    Bar()->setTextVisible(false);
    Bar()->setFormat(QString());  // never shown; spares formatting it on every change
    SyncAll();
  }

 protected:
  QProgressBar* Bar() const { return static_cast<QProgressBar*>(FWidget.data()); }
  void Sync(TPeerChange What) override {
    if (What != TPeerChange::Value) return TQtPeer::Sync(What);
    // An empty range would make Qt show a busy bar instead of an empty one.
    bool Empty = FBar.Min() >= FBar.Max();
    int Min = Empty ? 0 : FBar.Min(), Max = Empty ? 1 : FBar.Max();
    int Value = Empty ? 0 : FBar.Position();
    const bool SameRange = Min == Bar()->minimum() && Max == Bar()->maximum();
    if (SameRange && Value == Bar()->value()) return;
    // QProgressBar repaints only when the fill moves by a whole chunk, so most values would
    // never reach the screen. Marked first, so that a repaint Qt does make covers this one.
    // Within the same range only the stretch where Fusion's fill ends changes; other styles may
    // shade the whole fill by its length.
    if (SameRange && Bar()->style()->name() == QLatin1String("fusion")) {
      auto Edge = [&](int V) {
        return static_cast<int>(int64_t{Bar()->width()} * (int64_t{V} - Min) /
                                (int64_t{Max} - Min));
      };
      int From = std::min(Edge(Bar()->value()), Edge(Value)) - FillEdgeMargin;
      int To = std::max(Edge(Bar()->value()), Edge(Value)) + FillEdgeMargin;
      Bar()->update(From, 0, To - From, Bar()->height());
    } else {
      Bar()->update();
    }
    Bar()->setRange(Min, Max);
    Bar()->setValue(Value);
  }

 private:
  TProgressBar& FBar;
};

class TContainerPeer : public TQtPeer {
 public:
  TContainerPeer(TControl& Control, QWidget* Parent) : TQtPeer(Control, new QWidget(Parent)) {
    SyncAll();
  }
};

class TQtTimer : public TTimerPeer {
 public:
  TQtTimer(QObject* Parent, int32_t Interval, std::function<void()> Tick)
      : FTimer(new QTimer(Parent)) {
    FTimer->setTimerType(Qt::PreciseTimer);
    FTimer->setInterval(std::max(Interval, 1));
    auto Shared = std::make_shared<std::function<void()>>(std::move(Tick));
    QObject::connect(FTimer, &QTimer::timeout, [Shared] {
      try {
        (*Shared)();
      } catch (...) {
        HandleException(nullptr);
      }
    });
    FTimer->start();
  }
  ~TQtTimer() override {
    // The timer may be stopped from its own tick: Qt deletes it once the tick is over.
    FTimer->stop();
    FTimer->disconnect();
    FTimer->deleteLater();
  }

 private:
  QTimer* FTimer;
};

// ---- finding a display ----

bool ConnectUnix(const std::string& Path, bool Abstract) {
  sockaddr_un A{};
  A.sun_family = AF_UNIX;
  size_t Offset = Abstract ? 1 : 0;
  if (Path.size() + Offset >= sizeof A.sun_path) return false;
  std::memcpy(A.sun_path + Offset, Path.data(), Path.size());
  auto Len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + Offset + Path.size() +
                                    (Abstract ? 0 : 1));
  int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Fd < 0) return false;
  bool Ok = connect(Fd, reinterpret_cast<sockaddr*>(&A), Len) == 0;
  close(Fd);
  return Ok;
}

bool ConnectTcp(const std::string& Host, int Port) {
  addrinfo Hints{};
  Hints.ai_socktype = SOCK_STREAM;
  addrinfo* List = nullptr;
  if (getaddrinfo(Host.c_str(), std::to_string(Port).c_str(), &Hints, &List) != 0) return false;
  bool Ok = false;
  for (addrinfo* A = List; A && !Ok; A = A->ai_next) {
    int Fd = socket(A->ai_family, A->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, A->ai_protocol);
    if (Fd < 0) continue;
    if (connect(Fd, A->ai_addr, A->ai_addrlen) == 0) {
      Ok = true;
    } else if (errno == EINPROGRESS) {
      pollfd P{Fd, POLLOUT, 0};
      int Err = 0;
      socklen_t L = sizeof Err;
      Ok =
          poll(&P, 1, 1000) == 1 && getsockopt(Fd, SOL_SOCKET, SO_ERROR, &Err, &L) == 0 && Err == 0;
    }
    close(Fd);
  }
  freeaddrinfo(List);
  return Ok;
}

std::string Env(const char* Name) {
  const char* V = std::getenv(Name);
  return V ? V : "";
}

// DISPLAY is [host]:number[.screen]; no host (or "unix") means the local socket.
bool XDisplayReachable() {
  std::string D = Env("DISPLAY");
  size_t Colon = D.rfind(':');
  if (Colon == std::string::npos) return false;
  std::string Host = D.substr(0, Colon);
  std::string Number = D.substr(Colon + 1);
  Number = Number.substr(0, Number.find('.'));
  if (Number.empty() || Number.find_first_not_of("0123456789") != std::string::npos) return false;
  if (!Host.empty() && Host[0] == '/') return ConnectUnix(D.substr(0, D.rfind('.')), false);
  if (Host.empty() || Host == "unix") {
    std::string Path = "/tmp/.X11-unix/X" + Number;
    return ConnectUnix(Path, true) || ConnectUnix(Path, false);
  }
  return ConnectTcp(Host, 6000 + std::atoi(Number.c_str()));
}

bool WaylandReachable() {
  std::string Name = Env("WAYLAND_DISPLAY");
  if (Name.empty()) return false;
  if (Name[0] != '/') {
    std::string Dir = Env("XDG_RUNTIME_DIR");
    if (Dir.empty()) return false;
    Name = Dir + "/" + Name;
  }
  return ConnectUnix(Name, false);
}

bool HasPlatformPlugin(const QString& Prefix) {
  QStringList Dirs;
  if (QString P = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !P.isEmpty()) Dirs << P;
  for (const QString& P : qEnvironmentVariable("QT_PLUGIN_PATH").split(':', Qt::SkipEmptyParts))
    Dirs << P + "/platforms";
  Dirs << QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
  for (const QString& D : Dirs)
    if (!QDir(D).entryList({"libq" + Prefix + "*.so"}, QDir::Files).isEmpty()) return true;
  return false;
}

bool PlatformReachable(const QString& Platform) {
  if (Platform == "xcb") return XDisplayReachable() && HasPlatformPlugin("xcb");
  if (Platform.startsWith("wayland")) return WaylandReachable() && HasPlatformPlugin(Platform);
  return HasPlatformPlugin(Platform);  // offscreen, minimal, vnc, ...: no display needed
}

}  // namespace

bool TQtWidgetSet::DisplayReachable() {
  QStringList Candidates;
  for (const QString& P : qEnvironmentVariable("QT_QPA_PLATFORM").split(';', Qt::SkipEmptyParts))
    Candidates << P.section(':', 0, 0).trimmed();
  if (Candidates.isEmpty()) {
    if (!Env("WAYLAND_DISPLAY").empty()) Candidates << "wayland";
    Candidates << "xcb";
  }
  for (const QString& C : Candidates)
    if (!C.isEmpty() && PlatformReachable(C)) return true;
  return false;
}

// ---- the widget set ----

struct TQtWidgetSet::TImpl {
  std::unique_ptr<QApplication> OwnApp;
  std::unique_ptr<QObject> Holder;  // parent of the timers
  // A post that finds the queue empty writes to PostWake, which Qt watches on the loop's thread:
  // a round of posted work. (The pipe, unlike an event handed to Qt, synchronises in a way that
  // thread checkers see.)
  TWakePipe PostWake;
  std::unique_ptr<QSocketNotifier> PostNotifier;
  TPostQueue Posted{[this] {
    if (PostWake.WriteFd() >= 0)
      PostWake.Wake();
    else
      QMetaObject::invokeMethod(
          Holder.get(), [this] { Posted.RunRound(); }, Qt::QueuedConnection);
  }};
  std::unique_ptr<TWindowSystemWatcher> Watcher;
  // Text sizes in MeasuredFont; emptied when another font is measured or it grows too large.
  static constexpr size_t MeasuredLimit = 1024;
  QFont MeasuredFont;
  std::unique_ptr<QFontMetrics> Metrics;
  std::map<std::string, TSize, std::less<>> Measured;
};

TQtWidgetSet::TQtWidgetSet() : F(std::make_unique<TImpl>()) {
  if (!QApplication::instance()) {
    // Qt names the program after argv[0]: window managers and task bars show it (WM_CLASS).
    static int Argc = 1;
    static char* Argv[] = {program_invocation_short_name, nullptr};
    // Unless the user asks otherwise, Qt scales nothing: forms designed at other metrics are
    // scaled when read, and scaling again would make them larger twice over.
    const bool Unscaled = !qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING");
    if (Unscaled) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    F->OwnApp = std::make_unique<QApplication>(Argc, Argv);
    if (Unscaled) qunsetenv("QT_ENABLE_HIGHDPI_SCALING");  // programs started from here scale
  }
  // The model decides when the program ends: closing the main form terminates it.
  QApplication::setQuitOnLastWindowClosed(false);
  F->Holder = std::make_unique<QObject>();
  if (F->PostWake.ReadFd() >= 0) {
    F->PostNotifier =
        std::make_unique<QSocketNotifier>(F->PostWake.ReadFd(), QSocketNotifier::Read);
    QObject::connect(F->PostNotifier.get(), &QSocketNotifier::activated, [Impl = F.get()] {
      Impl->PostWake.Drain();
      Impl->Posted.RunRound();
    });
  }
  F->Watcher = std::make_unique<TWindowSystemWatcher>(F->Holder.get());
  QCoreApplication::instance()->installNativeEventFilter(F->Watcher.get());
}

TQtWidgetSet::~TQtWidgetSet() {
  if (WidgetSet() == this) SetWidgetSet(nullptr);
  QCoreApplication::instance()->removeNativeEventFilter(F->Watcher.get());
  F->PostNotifier.reset();
  F->Holder.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  F->OwnApp.reset();
}

std::unique_ptr<TControlPeer> TQtWidgetSet::CreatePeer(TControl& Control) {
  if (!Control.Parent()) return std::make_unique<TWindowPeer>(Control);
  QWidget* Parent = WidgetOf(*Control.Parent());
  if (auto* Bar = dynamic_cast<TProgressBar*>(&Control))
    return std::make_unique<TProgressPeer>(*Bar, Parent);
  if (Control.Is<TWinControl>()) return std::make_unique<TContainerPeer>(Control, Parent);
  return std::make_unique<TLabelPeer>(Control, Parent);
}

std::unique_ptr<TTimerPeer> TQtWidgetSet::CreateTimer(int32_t Interval,
                                                      std::function<void()> Tick) {
  return std::make_unique<TQtTimer>(F->Holder.get(), Interval, std::move(Tick));
}

TSize TQtWidgetSet::MeasureText(const TFont& Font, std::string_view Text) {
  QFontMetrics M(ToQFont(Font));
  QString S = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
  return {M.horizontalAdvance(S), M.height()};
}

TSize TQtWidgetSet::TextExtent(const TFont& Font, std::string_view Text) {
  QFont Q = ToQFont(Font);
  if (!F->Metrics || Q != F->MeasuredFont) {
    F->MeasuredFont = Q;
    F->Metrics = std::make_unique<QFontMetrics>(Q);
    F->Measured.clear();
  }
  auto It = F->Measured.find(Text);
  if (It != F->Measured.end()) return It->second;
  QString S = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
  TSize Size{F->Metrics->horizontalAdvance(S), F->Metrics->height()};
  if (F->Measured.size() >= TImpl::MeasuredLimit) F->Measured.clear();
  F->Measured.emplace(std::string(Text), Size);
  return Size;
}

void TQtWidgetSet::Run(TApplication& App) {
  if (App.Terminated()) return;
  // Ctrl-C in the launching terminal, or a request to terminate, ends the loop the way closing
  // the main window does, also when it came before the loop ran.
  TEndSignalScope Signals;
  std::unique_ptr<QSocketNotifier> Notifier;
  if (EndSignalFd() >= 0) {
    Notifier = std::make_unique<QSocketNotifier>(EndSignalFd(), QSocketNotifier::Read);
    QObject::connect(Notifier.get(), &QSocketNotifier::activated, [&App] {
      if (TakeEndSignal()) EndOnSignal(App);
    });
  }
  QApplication::exec();
}

void TQtWidgetSet::Quit() {
  QCoreApplication::exit(0);
}

void TQtWidgetSet::ProcessMessages() {
  QCoreApplication::processEvents();
}

void TQtWidgetSet::Post(std::function<void()> Proc) {
  F->Posted.Post(std::move(Proc));
}

void TQtWidgetSet::SetIcon(std::span<const uint8_t> Image) {
  QPixmap P;
  if (P.loadFromData(Image.data(), static_cast<uint>(Image.size())))
    QApplication::setWindowIcon(QIcon(P));
}

int32_t TQtWidgetSet::PixelsPerInch() const {
  QScreen* S = QGuiApplication::primaryScreen();
  return S ? qRound(S->logicalDotsPerInch()) : TFont::DefaultPixelsPerInch;
}

QWidget* TQtWidgetSet::WidgetOf(const TControl& Control) {
  auto* P = dynamic_cast<TQtPeer*>(Control.Peer());
  return P ? P->Widget() : nullptr;
}

bool TQtWidgetSet::GrabWindowToPng(const TControl& Window, const std::string& Path) {
  QWidget* W = WidgetOf(Window);
  if (!W) return false;
  return W->grab().save(QString::fromStdString(Path), "PNG");
}

constinit const TUnit QtWidgetSetUnit = TWidgetSetUnit<TQtWidgetSet>::Unit("QtWidgetSet");

}  // namespace cp
