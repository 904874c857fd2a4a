// Controls: components with a place on a parent (Left, Top, Width, Height in the parent's client
// coordinates), a caption, a colour and a font. A windowed control (TWinControl) holds child
// controls and a tab order; a graphic control (TGraphicControl) has no window of its own.
//
// What a control shows reaches the screen through its peer (WidgetSet.h), which exists while the
// control's top-level parent is shown on an installed widget set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <plexa/platform/core/Component.h>
#include <plexa/platform/forms/Graphics.h>
#include <plexa/platform/forms/WidgetSet.h>

namespace cp {

class TWinControl;

class TControl : public TComponent {
  CP_CLASS(TControl, TComponent)

 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  void BeforeDestruction() override;

  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  TRect BoundsRect() const {
    return {FLeft, FTop, SaturatedInt32(int64_t{FLeft} + FWidth),
            SaturatedInt32(int64_t{FTop} + FHeight)};
  }
  // Scales position, size and (unless it follows its parent's) font height by M / D, rounding
  // halves away from zero; a windowed control scales its children with it.
  virtual void ScaleBy(int32_t M, int32_t D);

  TWinControl* Parent() const { return FParent; }
  // Moves the control onto AParent (or off any parent). A control cannot be its own ancestor.
  void SetParent(TWinControl* AParent);

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and so are all its parents.
  bool Showing() const;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TFont* Font() const { return FFont.get(); }
  // Takes over Value's font values; the control keeps its own font object.
  void SetFont(TFont* Value);
  // While set, the control's font follows its parent's. Changing the font clears it.
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);

  // Stored under its parent: the reader places a control read from a description on the
  // component it is stored under.
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  // A control's position is its published bounds, so no design position is stored.
  void DefineProperties(TFiler& Filer) override;

  // The peer, while the control is shown on a widget set.
  TControlPeer* Peer() const { return FPeer.get(); }
  bool HandleAllocated() const { return FPeer != nullptr; }
  // Makes the peer (and its parents') when a widget set is installed.
  void HandleNeeded();
  // Destroys the peers of this control and its children.
  virtual void DestroyHandle();

 protected:
  friend class TWinControl;
  // Makes this control's peer; a windowed control then makes its children's.
  virtual void CreateHandle();
  void Changed(TPeerChange What) {
    if (FPeer) FPeer->Changed(What);
  }
  virtual void TextChanged() { Changed(TPeerChange::Text); }
  virtual void FontChanged();
  // A control without a parent is a top-level window; its peer is tracked so that a change of
  // widget set can move it.
  bool IsTopLevel() const { return FParent == nullptr; }

 private:
  void LeaveParent();
  void FollowParentFont();

  TWinControl* FParent = nullptr;
  int32_t FLeft = 0;
  int32_t FTop = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  bool FVisible = true;
  bool FParentFont = true;
  bool FFollowingParent = false;
  std::string FCaption;
  TColor FColor = clBtnFace;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TControlPeer> FPeer;
};

class TWinControl : public TControl {
  CP_CLASS(TWinControl, TControl)

 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  // Destroys the peers (children's first), frees the owned components, then frees the child
  // controls still placed here though owned elsewhere, and leaves its parent.
  void BeforeDestruction() override;

  int32_t ControlCount() const { return static_cast<int32_t>(FControls.size()); }
  // Raises EListError for a position outside 0 .. ControlCount - 1.
  TControl* Controls(int32_t Index) const;

  // Position among the parent's windowed controls, -1 without a parent. Setting it moves the
  // control there (a value out of range moves it last); while the control is being read, the
  // value waits for its parent's Loaded.
  int32_t TabOrder() const;
  void SetTabOrder(int32_t Value);

  // The child controls this description stores: those owned by Root, in their order here.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  // Puts the children read with a stored tab order into that order.
  void Loaded() override;

  void DestroyHandle() override;
  void ScaleBy(int32_t M, int32_t D) override;

 protected:
  void CreateHandle() override;
  void FontChanged() override;

 private:
  friend class TControl;
  void InsertControl(TControl* Control);
  void RemoveControl(TControl* Control);
  void DestroyControls();

  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FTabList;
  int32_t FStoredTabOrder = -1;
};

// A control without a window of its own, drawn on its parent.
class TGraphicControl : public TControl {
  CP_CLASS(TGraphicControl, TControl)

 public:
  explicit TGraphicControl(TComponent* AOwner);
};

// A line of text. With AutoSize (the default) it takes the size of its caption in its font, as
// the widget set measures it; while it is being read it keeps the stored size until Loaded.
class TLabel : public TGraphicControl {
  CP_CLASS(TLabel, TGraphicControl)

 public:
  explicit TLabel(TComponent* AOwner);

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  void Loaded() override;
  // Sizes the label to its caption when AutoSize is set.
  void AdjustSize();
  // A label that sizes itself takes the size of its text in the scaled font.
  void ScaleBy(int32_t M, int32_t D) override;

 protected:
  void TextChanged() override;
  void FontChanged() override;

 private:
  bool FAutoSize = true;
};

// A bar filled in proportion to Position within Min .. Max. Position is always within the range:
// a value outside it is clamped, and so is the position when the range changes. Setting Min
// above Max, or Max below Min, moves the other bound with it.
class TProgressBar : public TWinControl {
  CP_CLASS(TProgressBar, TWinControl)

 public:
  explicit TProgressBar(TComponent* AOwner);

  int32_t Min() const { return FMin; }
  void SetMin(int32_t Value);
  int32_t Max() const { return FMax; }
  void SetMax(int32_t Value);
  int32_t Position() const { return FPosition; }
  void SetPosition(int32_t Value);
  // The filled share of the bar, 0 to 1.
  double Fraction() const;

 private:
  void SetRange(int32_t AMin, int32_t AMax);

  int32_t FMin = 0;
  int32_t FMax = 100;
  int32_t FPosition = 0;
};

}  // namespace cp
