// Small component classes for the streaming tests and fuzz targets: a form-like root with
// published fields, controls that have a parent and children, a component without a window,
// a font held by a class-type property, and pins whose links are defined properties.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <plexa/platform/core/Component.h>
#include <plexa/platform/core/Method.h>

namespace cp::streamtest {

// Components of these classes alive right now, to show that nothing leaks.
extern int Alive;
// Names of the components in the order they were told Loaded, when set.
extern std::vector<std::string>* LoadLog;
// Registers the classes that are not found through the form's fields.
void RegisterTestClasses();

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum class TAlign : uint8_t { alNone, alTop, alClient };

constexpr int32_t clBtnFace = 0x0F;
constexpr int32_t clWindowText = 0x08;
constexpr int32_t DEFAULT_CHARSET = 1;

class TTestFont : public TPersistent {
  CP_CLASS(TTestFont, TPersistent)
 public:
  void Assign(TPersistent* Source) override;
  int32_t Charset = DEFAULT_CHARSET;
  int32_t Color = clWindowText;
  int32_t Height = -11;
  std::string Name = "Sans";
  TFontStyles Style;
};

// A pin: its links are stored as identifiers in defined properties, as the pin framework does.
class TTestPin : public TPersistent {
  CP_CLASS(TTestPin, TPersistent)
 public:
  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler& Filer) override;
  std::vector<std::string> SinkNames;  // "SinkPins": a list of identifiers
  std::string SourceName;              // "SourcePin": one identifier
  int DefineCalls = 0;
};

class TTestControl;

// Counts itself, logs Loaded, records what its first property set saw, and keeps its controls.
class TTestComponent : public TComponent {
  CP_CLASS(TTestComponent, TComponent)
 public:
  explicit TTestComponent(TComponent* AOwner);
  ~TTestComponent() override;
  void Loaded() override;
  // Its controls in their order, then, for the root, the other components it owns.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void Touch();

  bool SawLoading = false;
  std::string SawName;
  TComponent* SawParent = nullptr;
  bool Touched = false;
  TComponent* Parent = nullptr;
  std::vector<TTestControl*> Controls;
};

class TTestControl : public TTestComponent {
  CP_CLASS(TTestControl, TTestComponent)
 public:
  explicit TTestControl(TComponent* AOwner) : TTestComponent(AOwner) {}
  ~TTestControl() override;
  TComponent* GetParentComponent() const override { return Parent; }
  void SetParentComponent(TComponent* Value) override;
  // A control has a window: its published Left and Top place it; no design position.
  void DefineProperties(TFiler& Filer) override { TPersistent::DefineProperties(Filer); }
  int32_t Left() const { return FLeft; }
  void SetLeft(int32_t V) { Touch(), FLeft = V; }
  int32_t Top = 0, Width = 0, Height = 0;

 private:
  int32_t FLeft = 0;
};

class TTestPanel : public TTestControl {
  CP_CLASS(TTestPanel, TTestControl)
 public:
  using TTestControl::TTestControl;
  TAlign Align = TAlign::alNone;
};

class TTestLabel : public TTestControl {
  CP_CLASS(TTestLabel, TTestControl)
 public:
  explicit TTestLabel(TComponent* AOwner);
  ~TTestLabel() override;
  TTestPin* Input() const { return FInput; }
  void SetInput(TTestPin* V) { FInput->Assign(V); }
  std::string Caption;
  TTestFont* Font() const { return FFont; }
  void SetFont(TTestFont* V) { FFont->Assign(V); }

 private:
  TTestPin* FInput = new TTestPin;
  TTestFont* FFont = new TTestFont;
};

// A component without a window: the design position is stored as Left and Top.
class TTestClock : public TTestComponent {
  CP_CLASS(TTestClock, TTestComponent)
 public:
  explicit TTestClock(TComponent* AOwner);
  ~TTestClock() override;
  int32_t Interval() const { return FInterval; }
  void SetInterval(int32_t V) { Touch(), FInterval = V; }
  bool Enabled = true;
  int64_t Ticks = 0;
  double Rate = 0;
  TTestPin* Output() const { return FOutput; }
  void SetOutput(TTestPin* V) { FOutput->Assign(V); }
  TNotifyEvent OnTimer;

 private:
  int32_t FInterval = 1000;
  TTestPin* FOutput = new TTestPin;
};

class TTestForm : public TTestComponent {
  CP_CLASS(TTestForm, TTestComponent)
 public:
  explicit TTestForm(TComponent* AOwner);
  ~TTestForm() override;
  void ClockTick(TObject* Sender);
  void OtherTick(TObject*) {}
  void Unpublished(TObject*) {}

  std::string Caption;
  int32_t Color = clBtnFace;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool OldCreateOrder = true;
  TTestFont* Font() const { return FFont; }
  void SetFont(TTestFont* V) { FFont->Assign(V); }
  TNotifyEvent OnShow;
  int32_t ControlCount() const { return static_cast<int32_t>(Controls.size()); }  // read-only
  int Ticks = 0;

  // Published fields; TTestPanel is found through the class registry.
  TTestLabel* Label1 = nullptr;
  TTestClock* Clock1 = nullptr;

 private:
  TTestFont* FFont = new TTestFont;
};

}  // namespace cp::streamtest
