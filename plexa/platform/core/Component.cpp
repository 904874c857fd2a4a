#include <plexa/platform/core/Component.h>

#include <algorithm>
#include <unordered_map>

#include <plexa/platform/core/List.h>
#include <plexa/platform/core/Text.h>

namespace cp {

namespace {

// Hashes and compares names with ASCII letters folded, as SameText does.
struct TFoldHash {
  size_t operator()(std::string_view S) const { return NameHash(S, NameFold); }
};
struct TFoldEqual {
  bool operator()(std::string_view A, std::string_view B) const {
    // Names are mostly looked up as they were written.
    return A.size() == B.size() && (A == B || SameText(A, B));
  }
};

// Never destroyed: components that a global owns are freed during static destruction, and
// still tell the observers (which then have nothing left to do).
std::vector<TComponentObserver>& Observers() {
  static auto& List = *new std::vector<TComponentObserver>;
  return List;
}

uint64_t NextOrder = 0;

}  // namespace

// The keys view the components' own names: a name leaves the index before it changes.
struct TComponent::TNameIndex {
  std::unordered_map<std::string_view, TComponent*, TFoldHash, TFoldEqual> Map;
};

void AddComponentObserver(TComponentObserver Observer) {
  auto& L = Observers();
  if (std::find(L.begin(), L.end(), Observer) == L.end()) L.push_back(Observer);
}

void RemoveComponentObserver(TComponentObserver Observer) {
  auto& L = Observers();
  L.erase(std::remove(L.begin(), L.end(), Observer), L.end());
}

void NotifyComponentChange(TComponent* C, TComponentChange Change) {
  if (!C) return;
  for (size_t I = 0; I < Observers().size(); ++I) Observers()[I](C, Change);
}

const TClassInfo& TComponent::StaticClass() {
  static const TClassInfo Info = TClassDef<TComponent>("TComponent")
                                     .Str("Name", &TComponent::FName, &TComponent::SetName)
                                     .NotStored()
                                     .Int("Tag", &TComponent::FTag, &TComponent::FTag, 0)
                                     .Build();
  return Info;
}

TComponent::TComponent(TComponent* AOwner) {
  // Nothing can find a component before it has a name or components of its own.
  if (AOwner) AOwner->Insert(this, false);
  // What a designer creates, or reads into a form it designs, is designed too, from the start:
  // a component's own steps (its Loaded, say) see the design state.
  if (AOwner && AOwner->IsDesigning()) FComponentState.Include(csDesigning);
}

TComponent::~TComponent() {
  // Normally done by BeforeDestruction; this covers a plain delete.
  if (!IsDestroying()) Destroying();
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::BeforeDestruction() {
  if (!IsDestroying()) Destroying();
  DestroyComponents();
}

void TComponent::Destroying() {
  if (IsDestroying()) return;
  FComponentState.Include(csDestroying);
  for (TComponent* C : FComponents) C->Destroying();
}

TComponent* TComponent::Components(int32_t Index) const {
  if (Index < 0 || Index >= ComponentCount()) RaiseListIndexError(Index);
  return FComponents[static_cast<size_t>(Index)];
}

int32_t TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& L = FOwner->FComponents;
  return static_cast<int32_t>(std::find(L.begin(), L.end(), this) - L.begin());
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  if (AName.empty() || !FNames) return nullptr;
  auto It = FNames->Map.find(AName);
  return It == FNames->Map.end() ? nullptr : It->second;
}

TComponent* TComponent::FindComponentExact(std::string_view AName) const {
  TComponent* C = FindComponent(AName);
  return C && C->FName == AName ? C : nullptr;
}

void TComponent::ValidateRename(const TComponent* AComponent, std::string_view NewName) const {
  const TComponent* C = FindComponent(NewName);
  if (C && C != AComponent)
    throw EComponentError("A component named " + std::string(NewName) + " already exists");
}

void TComponent::IndexName(TComponent* AComponent) {
  if (AComponent->FName.empty()) return;
  if (!FNames) FNames = std::make_unique<TNameIndex>();
  FNames->Map.emplace(AComponent->FName, AComponent);
}

void TComponent::UnindexName(TComponent* AComponent) {
  if (AComponent->FName.empty() || !FNames) return;
  auto It = FNames->Map.find(AComponent->FName);
  if (It != FNames->Map.end() && It->second == AComponent) FNames->Map.erase(It);
}

// Keeps this component in its owner's list of branches when it gains its first component or
// loses its last.
void TComponent::OwnsComponentsChanged() {
  if (!FOwner) return;
  auto& B = FOwner->FOwners;
  auto It = std::lower_bound(B.begin(), B.end(), this,
                             [](const TComponent* A, const TComponent* X) { return A->FOrder < X->FOrder; });
  const bool Listed = It != B.end() && *It == this;
  if (!FComponents.empty() && !Listed)
    B.insert(It, this);
  else if (FComponents.empty() && Listed)
    B.erase(It);
}

void TComponent::SetName(const std::string& NewName) {
  if (NewName == FName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("'" + NewName + "' is not a valid component name");
  if (FOwner) {
    FOwner->ValidateRename(this, NewName);
    // A published field of the new name must be able to hold this component.
    if (const TFieldInfo* F = FOwner->ClassType().FindField(NewName);
        F && !ClassType().InheritsFrom(F->FieldClass))
      throw EComponentError("Field " + FOwner->ClassName() + "." + F->Name + " of class " +
                            F->FieldClass->Name + " cannot hold " + NewName + ": " + ClassName());
  }
  SetReference(false);
  if (FOwner) FOwner->UnindexName(this);
  FName = NewName;
  if (FOwner) FOwner->IndexName(this);
  SetReference(true);
  NotifyComponentChange(this, TComponentChange::ccNamed);
}

void TComponent::SetReference(bool Enable) {
  if (!FOwner || FName.empty()) return;
  const TFieldInfo* F = FOwner->ClassType().FindField(FName);
  if (!F) return;
  if (Enable)
    F->Set(*FOwner, this);
  else if (F->Get(*FOwner) == this)
    F->Set(*FOwner, nullptr);
}

void TComponent::InsertComponent(TComponent* AComponent) {
  Insert(AComponent, true);
  if (IsDesigning() && !AComponent->IsDesigning()) AComponent->SetDesigning(true);
}

void TComponent::Insert(TComponent* AComponent, bool Notify) {
  if (!AComponent || AComponent == this) throw EComponentError("Invalid component to insert");
  if (AComponent->FOwner == this) return;
  ValidateRename(AComponent, AComponent->FName);
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  AComponent->FOrder = ++NextOrder;
  IndexName(AComponent);
  if (!AComponent->FComponents.empty()) FOwners.push_back(AComponent);
  if (FComponents.size() == 1) OwnsComponentsChanged();
  AComponent->SetReference(true);
  if (Notify) NotifyComponentChange(AComponent, TComponentChange::ccInserted);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  // Looked for from the end: an owner frees its components last first.
  auto It = std::find(FComponents.rbegin(), FComponents.rend(), AComponent);
  if (It == FComponents.rend()) return;
  AComponent->SetReference(false);
  UnindexName(AComponent);
  if (!AComponent->FComponents.empty()) EraseNewest(FOwners, AComponent);
  FComponents.erase(std::next(It).base());
  AComponent->FOwner = nullptr;
  if (FComponents.empty()) OwnsComponentsChanged();
  NotifyComponentChange(AComponent, TComponentChange::ccRemoved);
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* C = FComponents.back();
    RemoveComponent(C);
    C->Free();
  }
}

void TComponent::SetState(TComponentStateFlag Flag, bool Value) {
  if (Value)
    FComponentState.Include(Flag);
  else
    FComponentState.Exclude(Flag);
}

void TComponent::SetDesigning(bool Value, bool Recursive) {
  SetState(csDesigning, Value);
  if (Recursive)
    for (TComponent* C : FComponents) C->SetDesigning(Value, true);
  NotifyComponentChange(this, TComponentChange::ccDesigning);
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::GetChildren(const TGetChildProc&, TComponent*) {}

void TComponent::DefineProperties(TFiler& Filer) {
  TPersistent::DefineProperties(Filer);
  Filer.DefineIntegerProperty(
      "Left", [this](int32_t V) { FDesignLeft = V; }, [this] { return FDesignLeft; },
      FDesignLeft != 0);
  Filer.DefineIntegerProperty(
      "Top", [this](int32_t V) { FDesignTop = V; }, [this] { return FDesignTop; },
      FDesignTop != 0);
}

}  // namespace cp
