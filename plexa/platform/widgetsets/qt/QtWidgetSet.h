// The Qt 6 Widgets widget set: a form is a top-level window with its caption, outer geometry
// (as far as the windowing system lets a window place itself), colour and font; a label is a
// QLabel and a progress bar a QProgressBar at their positions; timers are QTimers and the message
// loop is QApplication's. The application icon comes from the image the application hands over
// (the MAINICON resource: any image format Qt reads, XPM text included).
//
// This header includes no Qt header, so code that only chooses or installs the widget set stays
// free of Qt.
#pragma once

#include <memory>
#include <string>

#include <plexa/platform/core/Units.h>
#include <plexa/platform/forms/WidgetSet.h>

class QWidget;

namespace cp {

class TControl;

class TQtWidgetSet : public TWidgetSet {
 public:
  // Creates the QApplication, unless one exists already (then it is used and left alone).
  TQtWidgetSet();
  // Uninstalls itself first when installed; destroys the QApplication it created.
  ~TQtWidgetSet() override;

  std::string_view Name() const override { return "qt"; }
  std::unique_ptr<TControlPeer> CreatePeer(TControl& Control) override;
  std::unique_ptr<TTimerPeer> CreateTimer(int32_t Interval, std::function<void()> Tick) override;
  // Remembers the sizes it measured in the font last asked about: a label that counts shows the
  // same few texts over and over, and shaping them again is most of the cost of a tick.
  TSize TextExtent(const TFont& Font, std::string_view Text) override;
  // The same measured afresh each time.
  static TSize MeasureText(const TFont& Font, std::string_view Text);
  void Run(TApplication& App) override;
  void Quit() override;
  void ProcessMessages() override;
  void Post(std::function<void()> Proc) override;
  void SetIcon(std::span<const uint8_t> Image) override;
  // The primary screen's pixels per inch as the desktop sets them (Xft.dpi on X11). Qt's own
  // scaling is off in a QApplication made here: coordinates are the screen's pixels, and forms
  // are scaled by the forms layer.
  int32_t PixelsPerInch() const override;

  // The widget showing Control, or nullptr while it has no peer here.
  static QWidget* WidgetOf(const TControl& Control);
  // Renders the window of Window (a shown top-level control) into a PNG file.
  static bool GrabWindowToPng(const TControl& Window, const std::string& Path);

  // Whether Qt can open windows here: a platform that needs no display (QT_QPA_PLATFORM such as
  // offscreen), or an X or Wayland display whose socket answers and whose platform plugin Qt
  // has. Looked up without starting Qt, which would end the program when it finds no display.
  static bool DisplayReachable();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};

// Installs a Qt widget set at initialisation and removes it at finalisation.
extern const TUnit QtWidgetSetUnit;

}  // namespace cp
