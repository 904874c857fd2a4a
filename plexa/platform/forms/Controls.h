/// @file
/// Controls: components with a place on a parent (Left, Top, Width, Height in the parent's client
/// coordinates), a caption, a colour and a font. A windowed control (TWinControl) holds child
/// controls and a tab order; a graphic control (TGraphicControl) has no window of its own.
///
/// What a control shows reaches the screen through its peer (WidgetSet.h), which exists while the
/// control's top-level parent is shown on an installed widget set. Controls are used from the
/// GUI thread only.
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

/// A component with a place on a parent, a caption, a colour and a font. A control shows only
/// once it is on a parent (SetParent) that is on a shown form; a form stores the controls on it
/// under their parents.
class TControl : public TComponent {
  CP_CLASS(TControl, TComponent)

 public:
  /// A visible control at 0, 0 of size 0, 0, owned by AOwner and on no parent yet.
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  /// Frees the owned components, then destroys the peer and leaves the parent.
  void BeforeDestruction() override;

  /// @name Bounds
  /// In the parent's client coordinates, in the screen's pixels.
  /// @{

  /// The left edge.
  int32_t Left() const { return FLeft; }
  /// The top edge.
  int32_t Top() const { return FTop; }
  /// The width.
  int32_t Width() const { return FWidth; }
  /// The height.
  int32_t Height() const { return FHeight; }
  /// Moves the left edge.
  void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  /// Moves the top edge.
  void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  /// Sets the width.
  void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  /// Sets the height.
  void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  /// Sets all four at once; every other setter of the bounds goes through it.
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  /// The bounds as a rectangle (right and bottom held within 32 bits).
  TRect BoundsRect() const {
    return {FLeft, FTop, SaturatedInt32(int64_t{FLeft} + FWidth),
            SaturatedInt32(int64_t{FTop} + FHeight)};
  }
  /// Scales position, size and (unless it follows its parent's) font height by M / D, rounding
  /// halves away from zero; a windowed control scales its children with it.
  virtual void ScaleBy(int32_t M, int32_t D);
  /// @}

  /// The windowed control this one is placed on, or nullptr.
  TWinControl* Parent() const { return FParent; }
  /// Moves the control onto AParent (or off any parent, for nullptr). A control cannot be its
  /// own ancestor: that raises EInvalidOperation and changes nothing.
  void SetParent(TWinControl* AParent);

  /// Whether the control is to be shown (its parents aside).
  bool Visible() const { return FVisible; }
  /// Shows or hides the control.
  virtual void SetVisible(bool Value);
  /// SetVisible(true).
  void Show() { SetVisible(true); }
  /// SetVisible(false).
  void Hide() { SetVisible(false); }
  /// Visible, and so are all its parents.
  bool Showing() const;

  /// The text it shows (a label's, a form's title).
  const std::string& Caption() const { return FCaption; }
  /// Sets the caption; a label that sizes itself takes the new text's size.
  void SetCaption(const std::string& Value);
  /// The background colour.
  TColor Color() const { return FColor; }
  /// Sets the background colour.
  void SetColor(TColor Value);
  /// The control's own font; never nullptr.
  TFont* Font() const { return FFont.get(); }
  /// Takes over Value's font values; the control keeps its own font object.
  void SetFont(TFont* Value);
  /// While set, the control's font follows its parent's. Changing the font clears it.
  bool ParentFont() const { return FParentFont; }
  /// Sets ParentFont; setting it takes the parent's font at once.
  void SetParentFont(bool Value);

  /// Stored under its parent: the reader places a control read from a description on the
  /// component it is stored under.
  TComponent* GetParentComponent() const override;
  /// Places the control on Value when it is a windowed control.
  void SetParentComponent(TComponent* Value) override;
  /// A control's position is its published bounds, so no design position is stored.
  void DefineProperties(TFiler& Filer) override;

  /// The peer, while the control is shown on a widget set; nullptr otherwise.
  TControlPeer* Peer() const { return FPeer.get(); }
  /// Whether it has a peer.
  bool HandleAllocated() const { return FPeer != nullptr; }
  /// Makes the peer (and its parents') when a widget set is installed.
  void HandleNeeded();
  /// Destroys the peers of this control and its children.
  virtual void DestroyHandle();

 protected:
  friend class TWinControl;
  /// Makes this control's peer; a windowed control then makes its children's.
  virtual void CreateHandle();
  /// Tells the peer, if there is one, what changed.
  void Changed(TPeerChange What) {
    if (FPeer) FPeer->Changed(What);
  }
  /// The caption changed.
  virtual void TextChanged() { Changed(TPeerChange::Text); }
  /// The font changed (its own or, while it follows it, its parent's).
  virtual void FontChanged();
  /// A control without a parent is a top-level window; its peer is tracked so that a change of
  /// widget set can move it.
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

/// A control with a window of its own, which holds child controls (those whose Parent it is).
class TWinControl : public TControl {
  CP_CLASS(TWinControl, TControl)

 public:
  /// A windowed control owned by AOwner, without children.
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  /// Destroys the peers (children's first), frees the owned components, then frees the child
  /// controls still placed here though owned elsewhere, and leaves its parent.
  void BeforeDestruction() override;

  /// How many child controls are placed on it.
  int32_t ControlCount() const { return static_cast<int32_t>(FControls.size()); }
  /// The child control at Index, in the order they were placed. Raises EListError for a
  /// position outside 0 .. ControlCount - 1.
  TControl* Controls(int32_t Index) const;

  /// Position among the parent's windowed controls, -1 without a parent.
  int32_t TabOrder() const;
  /// Moves the control to that position among its parent's windowed controls (a value out of
  /// range moves it last); while the control is being read, the value waits for its parent's
  /// Loaded.
  void SetTabOrder(int32_t Value);

  /// The child controls this description stores: those owned by Root, in their order here.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  /// Puts the children read with a stored tab order into that order.
  void Loaded() override;

  /// Destroys the children's peers, then its own.
  void DestroyHandle() override;
  /// Scales itself and its children.
  void ScaleBy(int32_t M, int32_t D) override;

 protected:
  /// Makes its peer, then its children's.
  void CreateHandle() override;
  /// Passes the font on to the children that follow it.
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

/// A control without a window of its own, drawn on its parent.
class TGraphicControl : public TControl {
  CP_CLASS(TGraphicControl, TControl)

 public:
  /// A graphic control owned by AOwner.
  explicit TGraphicControl(TComponent* AOwner);
};

/// A line of text. With AutoSize (the default) it takes the size of its caption in its font, as
/// the widget set measures it; while it is being read it keeps the stored size until Loaded.
class TLabel : public TGraphicControl {
  CP_CLASS(TLabel, TGraphicControl)

 public:
  /// An empty label that sizes itself, owned by AOwner.
  explicit TLabel(TComponent* AOwner);

  /// Whether the label takes the size of its caption.
  bool AutoSize() const { return FAutoSize; }
  /// Sets AutoSize; setting it sizes the label at once.
  void SetAutoSize(bool Value);
  /// Sizes the label, now that its stored caption and font are read.
  void Loaded() override;
  /// Sizes the label to its caption when AutoSize is set.
  void AdjustSize();
  /// A label that sizes itself takes the size of its text in the scaled font.
  void ScaleBy(int32_t M, int32_t D) override;

 protected:
  /// Tells the peer and sizes the label.
  void TextChanged() override;
  /// Tells the peer and sizes the label.
  void FontChanged() override;

 private:
  bool FAutoSize = true;
};

/// A bar filled in proportion to Position within Min .. Max. Position is always within the range:
/// a value outside it is clamped, and so is the position when the range changes. Setting Min
/// above Max, or Max below Min, moves the other bound with it.
class TProgressBar : public TWinControl {
  CP_CLASS(TProgressBar, TWinControl)

 public:
  /// An empty bar of range 0 .. 100, owned by AOwner.
  explicit TProgressBar(TComponent* AOwner);

  /// The low end of the range.
  int32_t Min() const { return FMin; }
  /// Sets the low end (raising the high end to it when it is below).
  void SetMin(int32_t Value);
  /// The high end of the range.
  int32_t Max() const { return FMax; }
  /// Sets the high end (lowering the low end to it when it is above).
  void SetMax(int32_t Value);
  /// Where the bar is filled to, within Min .. Max.
  int32_t Position() const { return FPosition; }
  /// Sets the position, clamped to the range.
  void SetPosition(int32_t Value);
  /// The filled share of the bar, 0 to 1.
  double Fraction() const;

 private:
  void SetRange(int32_t AMin, int32_t AMax);

  int32_t FMin = 0;
  int32_t FMax = 100;
  int32_t FPosition = 0;
};

}  // namespace cp
