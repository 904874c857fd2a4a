/*
 * Keeps the state of controls and mirrors it into their peers. A setter drops a value equal to the
 * current one, stores a new one and calls Changed, which reaches the peer if there is one. Parent
 * and child are linked from both sides, FParent in the child and FControls in the parent, and
 * SetParent and LeaveParent keep the two in step. Peers are made parent first and destroyed
 * children first. Fonts run down the same tree: a changed font is copied into each child whose
 * ParentFont is set, which then does the same for its own children.
 */
#include <plexa/platform/forms/Controls.h>

#include <algorithm>
#include <cmath>

#include <plexa/platform/core/List.h>
#include <plexa/platform/forms/PeerRegistry.h>

namespace cp {

// ---- TControl ----

const TClassInfo& TControl::StaticClass() {
  static const TClassInfo Info = TClassDef<TControl>("TControl")
                                     .Int("Left", &TControl::Left, &TControl::SetLeft)
                                     .Int("Top", &TControl::Top, &TControl::SetTop)
                                     .Int("Width", &TControl::Width, &TControl::SetWidth)
                                     .Int("Height", &TControl::Height, &TControl::SetHeight)
                                     .Build();
  return Info;
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
  // Changes made directly on the object returned by Font() arrive here too, so they need no setter
  // of the control.
  FFont->OnChange = [this] { FontChanged(); };
}

TControl::~TControl() {
  // Normally done by BeforeDestruction; this covers a plain delete.
  LeaveParent();
  // The hook captures this, so it is cut before the members are destroyed.
  FFont->OnChange = nullptr;
}

void TControl::BeforeDestruction() {
  TComponent::BeforeDestruction();
  LeaveParent();
}

// Can run twice, from BeforeDestruction and again from the destructor: the first run leaves FPeer
// and FParent null, so the second does nothing.
void TControl::LeaveParent() {
  if (FPeer) DestroyHandle();
  if (FParent) {
    FParent->RemoveControl(this);
    FParent = nullptr;
  }
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  Changed(TPeerChange::Bounds);
}

namespace {
int32_t MulDiv(int32_t V, int32_t M, int32_t D) {
  // The product is formed in double because two 32-bit factors can overflow 32 bits. For example,
  // 65 scaled by 120 / 96 is 81.25 and gives 81.
  return RoundedInt32(static_cast<double>(V) * M / D);
}
}  // namespace

void TControl::ScaleBy(int32_t M, int32_t D) {
  if (D == 0 || M == D) return;
  SetBounds(MulDiv(FLeft, M, D), MulDiv(FTop, M, D), MulDiv(FWidth, M, D), MulDiv(FHeight, M, D));
  // A font that follows the parent's is scaled with the parent's.
  if (!FParentFont || !FParent) {
    // Setting the height leads to FontChanged, which clears ParentFont; putting the flag back lets
    // the control still follow a parent it gets later.
    bool Keep = FParentFont;  // a top-level control's font follows nothing either way
    FFont->SetHeight(MulDiv(FFont->Height(), M, D));
    FParentFont = Keep;
  }
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  // Walks from the new parent up to its root before anything is altered, so a refused move leaves
  // the control where it was.
  for (const TControl* P = AParent; P; P = P->FParent)
    if (P == this) throw EInvalidOperation("A control cannot be its own parent");
  if (FPeer) DestroyHandle();
  if (FParent) FParent->RemoveControl(this);
  FParent = nullptr;
  if (AParent) {
    AParent->InsertControl(this);
    FParent = AParent;
    // The font is taken after FParent is set, which FollowParentFont needs, and before the peer is
    // made, so the peer starts with the final font.
    FollowParentFont();
    if (AParent->HandleAllocated()) CreateHandle();
  }
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  // A window gets its peer when it is first shown; the peer starts out in the current state.
  if (FVisible && IsTopLevel() && !FPeer)
    HandleNeeded();
  else
    Changed(TPeerChange::Visible);
}

bool TControl::Showing() const {
  for (const TControl* C = this; C; C = C->FParent)
    if (!C->FVisible) return false;
  return true;
}

void TControl::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  TextChanged();
}

void TControl::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed(TPeerChange::Color);
}

void TControl::SetFont(TFont* Value) {
  FFont->Assign(Value);
}

void TControl::SetParentFont(bool Value) {
  FParentFont = Value;
  FollowParentFont();
}

void TControl::FollowParentFont() {
  if (!FParentFont || !FParent) return;
  // Tells FontChanged that this change comes from the parent; without it the copy would clear
  // ParentFont and the control would stop following.
  FFollowingParent = true;
  FFont->Assign(FParent->Font());
  FFollowingParent = false;
}

void TControl::FontChanged() {
  if (!FFollowingParent) FParentFont = false;
  Changed(TPeerChange::Font);
}

TComponent* TControl::GetParentComponent() const {
  return FParent;
}

void TControl::SetParentComponent(TComponent* Value) {
  // Any other component, or null, fails the cast and leaves the current parent in place.
  if (auto* P = dynamic_cast<TWinControl*>(Value)) SetParent(P);
}

void TControl::DefineProperties(TFiler& Filer) {
  // Calls the version of TPersistent directly, passing over that of TComponent.
  TPersistent::DefineProperties(Filer);
}

void TControl::HandleNeeded() {
  if (FPeer) return;
  if (FParent) {
    // Making the parent's peer makes its children's, this one's among them.
    FParent->HandleNeeded();
    // A parent that already had its peer returns at once without visiting its children, so this
    // control's peer is made here.
    if (!FPeer && FParent->HandleAllocated()) CreateHandle();
    return;
  }
  CreateHandle();
}

void TControl::CreateHandle() {
  TWidgetSet* WS = WidgetSet();
  // Without a widget set the control simply stays without a peer; an existing peer is kept, so
  // repeated calls do no harm.
  if (!WS || FPeer) return;
  FPeer = WS->CreatePeer(*this);
  if (FPeer && IsTopLevel()) detail::AddTopLevelPeer(this);
}

void TControl::DestroyHandle() {
  if (!FPeer) return;
  detail::RemoveTopLevelPeer(this);
  FPeer.reset();
}

// ---- TWinControl ----

const TClassInfo& TWinControl::StaticClass() {
  static const TClassInfo Info = TClassDef<TWinControl>("TWinControl").Build();
  return Info;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  DestroyControls();
}

void TWinControl::BeforeDestruction() {
  // The window goes first, with all its children's peers, so nothing is redrawn while the
  // components die.
  DestroyHandle();
  // The TControl version is passed over because it would also leave the parent, which here has to
  // wait until the remaining children are freed.
  TComponent::BeforeDestruction();
  DestroyControls();
  LeaveParent();
}

void TWinControl::DestroyControls() {
  // Each Free must take the child out of FControls, or the loop would not end. The list is read
  // afresh on every pass because freeing one child may remove others that it owns.
  while (!FControls.empty()) {
    TControl* C = FControls.back();
    C->Free();  // leaves this parent on its way
  }
}

TControl* TWinControl::Controls(int32_t Index) const {
  if (Index < 0 || Index >= ControlCount()) RaiseListIndexError(Index);
  return FControls[static_cast<size_t>(Index)];
}

void TWinControl::InsertControl(TControl* Control) {
  FControls.push_back(Control);
  if (auto* W = dynamic_cast<TWinControl*>(Control)) FTabList.push_back(W);
}

void TWinControl::RemoveControl(TControl* Control) {
  EraseNewest(FControls, Control);
  if (auto* W = dynamic_cast<TWinControl*>(Control)) EraseNewest(FTabList, W);
}

int32_t TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  // Only windowed controls are in this list, so a label between two of them takes up no position.
  const auto& L = Parent()->FTabList;
  return static_cast<int32_t>(std::find(L.begin(), L.end(), this) - L.begin());
}

void TWinControl::SetTabOrder(int32_t Value) {
  // The siblings may not all be placed yet, so the value is only noted until the parent's Loaded
  // sorts them.
  if (IsLoading()) {
    FStoredTabOrder = Value;
    return;
  }
  if (!Parent()) return;
  auto& L = Parent()->FTabList;
  int32_t Count = static_cast<int32_t>(L.size());
  if (Value < 0 || Value >= Count) Value = Count - 1;
  int32_t Current = TabOrder();
  if (Value == Current) return;
  // Value is the position after removal: moving A to 2 in A B C D first leaves B C D, then gives B
  // C A D.
  L.erase(L.begin() + Current);
  L.insert(L.begin() + Value, this);
}

void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TControl* C : FControls)
    if (C->Owner() == Root) Proc(C);
}

void TWinControl::Loaded() {
  TControl::Loaded();
  // Children read with a tab order take it; the others keep their relative order after them.
  std::stable_sort(FTabList.begin(), FTabList.end(), [](TWinControl* A, TWinControl* B) {
    // Stored orders 1, none, 0 become the keys 1, INT32_MAX, 0, so the third control comes first
    // and the second last.
    auto Key = [](TWinControl* W) {
      return W->FStoredTabOrder < 0 ? INT32_MAX : W->FStoredTabOrder;
    };
    return Key(A) < Key(B);
  });
  // With the values used up all keys are equal, and another Loaded would keep the order as it is
  // then.
  for (TWinControl* W : FTabList) W->FStoredTabOrder = -1;
}

void TWinControl::CreateHandle() {
  TControl::CreateHandle();
  if (!HandleAllocated()) return;
  // CreateHandle is virtual, so each windowed child goes on to its own children and the whole
  // subtree gets peers.
  for (TControl* C : FControls) C->CreateHandle();
}

void TWinControl::DestroyHandle() {
  for (auto It = FControls.rbegin(); It != FControls.rend(); ++It) (*It)->DestroyHandle();
  TControl::DestroyHandle();
}

void TWinControl::ScaleBy(int32_t M, int32_t D) {
  // Scaling this font first passes it to the children that follow it; their own ScaleBy then
  // leaves the font alone, so it is not scaled twice.
  TControl::ScaleBy(M, D);
  if (D == 0 || M == D) return;
  for (TControl* C : FControls) C->ScaleBy(M, D);
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  // Each copy can set off the child's own FontChanged, which carries the change down until a child
  // with ParentFont off.
  for (TControl* C : FControls) C->FollowParentFont();
}

// ---- TGraphicControl ----

const TClassInfo& TGraphicControl::StaticClass() {
  static const TClassInfo Info = TClassDef<TGraphicControl>("TGraphicControl").Build();
  return Info;
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

// ---- TLabel ----

const TClassInfo& TLabel::StaticClass() {
  static const TClassInfo Info =
      TClassDef<TLabel>("TLabel")
          .Bool("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize, true)
          .Str("Caption", &TLabel::Caption, &TLabel::SetCaption)
          .Build();
  return Info;
}

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 65, 17);
}

void TLabel::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  AdjustSize();
}

void TLabel::AdjustSize() {
  if (!FAutoSize || IsLoading() || IsDestroying()) return;
  TSize S = TextExtent(*Font(), Caption());
  SetBounds(Left(), Top(), S.Width, S.Height);
}

void TLabel::ScaleBy(int32_t M, int32_t D) {
  // The scaled Left and Top stay, while AdjustSize replaces the scaled width and height with
  // measured ones when AutoSize is set.
  TGraphicControl::ScaleBy(M, D);
  AdjustSize();
}

void TLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustSize();
}

void TLabel::TextChanged() {
  TGraphicControl::TextChanged();
  AdjustSize();
}

void TLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustSize();
}

// ---- TProgressBar ----

const TClassInfo& TProgressBar::StaticClass() {
  static const TClassInfo Info =
      TClassDef<TProgressBar>("TProgressBar")
          .Int("Min", &TProgressBar::Min, &TProgressBar::SetMin)
          .Int("Max", &TProgressBar::Max, &TProgressBar::SetMax)
          .Int("Position", &TProgressBar::Position, &TProgressBar::SetPosition, 0)
          .Int("TabOrder", &TProgressBar::TabOrder, &TProgressBar::SetTabOrder, -1)
          .Build();
  return Info;
}

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 150, 16);
}

void TProgressBar::SetRange(int32_t AMin, int32_t AMax) {
  // std::clamp requires AMin <= AMax, which both callers ensure. With 0 .. 100 and position 80,
  // SetMax(50) moves the position to 50, and the peer is told once for both changes.
  int32_t Pos = std::clamp(FPosition, AMin, AMax);
  if (AMin == FMin && AMax == FMax && Pos == FPosition) return;
  FMin = AMin;
  FMax = AMax;
  FPosition = Pos;
  Changed(TPeerChange::Value);
}

void TProgressBar::SetMin(int32_t Value) {
  // On a range of 0 .. 100, SetMin(150) gives 150 .. 150.
  SetRange(Value, std::max(Value, FMax));
}
void TProgressBar::SetMax(int32_t Value) {
  SetRange(std::min(Value, FMin), Value);
}

void TProgressBar::SetPosition(int32_t Value) {
  Value = std::clamp(Value, FMin, FMax);
  if (Value == FPosition) return;
  FPosition = Value;
  Changed(TPeerChange::Value);
}

double TProgressBar::Fraction() const {
  // An empty range would divide by zero, so it counts as unfilled.
  if (FMax == FMin) return 0;
  // The differences are taken in double because a range can be wider than 32 bits hold; position
  // 75 in 50 .. 150 gives 0.25.
  return (static_cast<double>(FPosition) - FMin) / (static_cast<double>(FMax) - FMin);
}

}  // namespace cp
