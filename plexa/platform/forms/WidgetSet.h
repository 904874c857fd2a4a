/// @file
/// The widget-set interface: the only way the forms layer reaches a screen. The model (forms,
/// controls, timers) keeps all state; a widget set gives each shown control a counterpart (a
/// peer) that draws what the model says, runs the timers and the message loop, and measures
/// text. Widget sets live in plexa/platform/widgetsets (Qt, terminal, headless).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include <plexa/platform/core/Units.h>
#include <plexa/platform/forms/Graphics.h>

namespace cp {

class TApplication;
class TControl;

/// The part of a control that changed, so that a peer updates only that.
enum class TPeerChange : uint8_t {
  Bounds,   ///< Left, Top, Width, Height
  Text,     ///< the caption
  Color,    ///< the colour
  Font,     ///< the font
  Value,    ///< a progress bar's range or position
  Visible,  ///< shown or hidden
};

/// A control's counterpart in a widget set. The control owns it; the peers of a control's
/// children are destroyed before the control's own.
class TControlPeer {
 public:
  virtual ~TControlPeer() = default;
  /// The control changed What; the peer shows the control's new state.
  virtual void Changed(TPeerChange What) = 0;
};

/// A running timer of a widget set; destroying it stops the timer.
class TTimerPeer {
 public:
  virtual ~TTimerPeer() = default;
};

/// A timer peer that runs Stop when it is destroyed, for widget sets that keep their own list of
/// running timers.
class TStoppingTimerPeer final : public TTimerPeer {
 public:
  /// A peer whose destruction runs Stop.
  explicit TStoppingTimerPeer(std::function<void()> Stop) : FStop(std::move(Stop)) {}
  ~TStoppingTimerPeer() override { FStop(); }

 private:
  std::function<void()> FStop;
};

/// A screen for the forms layer: peers for shown controls, timers, the message loop, text
/// measures.
///
/// Threads: a widget set, and the forms layer with it, belong to the thread that runs the message
/// loop (the one that made the widget set). Only Post may be called from other threads, for as
/// long as the widget set exists; anything else another thread wants done (ending the program
/// included) it posts.
class TWidgetSet {
 public:
  virtual ~TWidgetSet() = default;

  /// The set's name ("qt", "terminal", "headless").
  virtual std::string_view Name() const = 0;

  /// The counterpart of Control, made from the control's current state. When the control has a
  /// parent, the parent's peer exists already.
  virtual std::unique_ptr<TControlPeer> CreatePeer(TControl& Control) = 0;
  /// Calls Tick every Interval milliseconds (Interval > 0) until the peer is destroyed. Tick
  /// catches its own errors.
  virtual std::unique_ptr<TTimerPeer> CreateTimer(int32_t Interval, std::function<void()> Tick) = 0;
  /// The size of Text drawn in Font on one line.
  virtual TSize TextExtent(const TFont& Font, std::string_view Text) = 0;

  /// Runs the message loop until App is terminated; returns at once when it already is.
  virtual void Run(TApplication& App) = 0;
  /// Wakes the loop after App has been terminated, so that Run returns.
  virtual void Quit() = 0;
  /// Handles the events that are waiting, without blocking, and runs one round of posted
  /// procedures.
  virtual void ProcessMessages() = 0;
  /// Runs Proc on the loop's thread, from the message loop, after the events already waiting.
  /// Posted procedures run in posting order, in rounds: a round runs those waiting when it begins,
  /// and what they post waits for the next round. An error Proc raises is reported through
  /// HandleException. The one call that may come from any thread; it wakes the loop where it
  /// waits. Widget sets keep their posts in a TPostQueue (PostQueue.h).
  virtual void Post(std::function<void()> Proc) = 0;

  /// The application icon, as an image file's bytes; the set shows it where it can.
  virtual void SetIcon(std::span<const uint8_t> Image) { (void)Image; }

  /// The screen's pixels per inch: what font sizes in points and forms designed at other metrics
  /// are scaled to.
  virtual int32_t PixelsPerInch() const { return TFont::DefaultPixelsPerInch; }
};

/// The installed widget set, or nullptr.
TWidgetSet* WidgetSet();
/// Installs WS (or none). Shown forms and running timers move from the previous widget set to the
/// new one: their peers are destroyed first and made again on WS.
void SetWidgetSet(TWidgetSet* WS);

/// Installs a widget set for the scope's lifetime and then puts the previous one back.
class TWidgetSetScope {
 public:
  /// Installs WS.
  explicit TWidgetSetScope(TWidgetSet& WS) : FPrevious(WidgetSet()) { SetWidgetSet(&WS); }
  /// Puts the previous widget set back.
  ~TWidgetSetScope() { SetWidgetSet(FPrevious); }
  TWidgetSetScope(const TWidgetSetScope&) = delete;
  TWidgetSetScope& operator=(const TWidgetSetScope&) = delete;

 private:
  TWidgetSet* FPrevious;
};

/// The unit that installs a widget set for a program's run: initialisation makes one with Make
/// (by default a T made without arguments) and installs it; finalisation uninstalls and frees it.
/// `const TUnit MyWidgetSetUnit = TWidgetSetUnit<TMyWidgetSet>::Unit("MyWidgetSet");`
template <class T, std::unique_ptr<T> (*Make)() = nullptr>
class TWidgetSetUnit {
 public:
  /// The unit, under Name.
  static constexpr TUnit Unit(const char* Name) { return {Name, &Start, &Stop}; }
  /// The widget set the unit installed, while the unit stands; nullptr otherwise.
  static T* Installed() { return FInstalled.get(); }

 private:
  static void Start() {
    if constexpr (Make != nullptr)
      FInstalled = Make();
    else
      FInstalled = std::make_unique<T>();
    SetWidgetSet(FInstalled.get());
  }
  static void Stop() {
    if (WidgetSet() == FInstalled.get()) SetWidgetSet(nullptr);
    FInstalled.reset();
  }

  static inline std::unique_ptr<T> FInstalled;
};

/// The platform's own text metrics, used without a widget set and by the sets that draw no real
/// fonts: a line is 13/11 of the character height (Font.Height -11 gives 13) and every character
/// is 6/13 of a line wide, so "0" in the 8-point default font is 6 by 13.
TSize FixedTextExtent(const TFont& Font, std::string_view Text);
/// Text measured by the installed widget set, or by FixedTextExtent without one.
TSize TextExtent(const TFont& Font, std::string_view Text);

}  // namespace cp
