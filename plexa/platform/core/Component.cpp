#include <plexa/platform/core/Component.h>

#include <algorithm>

#include <plexa/platform/core/List.h>
#include <plexa/platform/core/Text.h>

namespace cp {

const TClassInfo& TComponent::StaticClass() {
  static const TClassInfo Info = TClassDef<TComponent>("TComponent")
                                     .Str("Name", &TComponent::FName, &TComponent::SetName)
                                     .NotStored()
                                     .Int("Tag", &TComponent::FTag, &TComponent::FTag, 0)
                                     .Build();
  return Info;
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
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
  if (AName.empty()) return nullptr;
  for (TComponent* C : FComponents)
    if (SameText(C->FName, AName)) return C;
  return nullptr;
}

void TComponent::ValidateRename(const TComponent* AComponent, std::string_view NewName) const {
  if (NewName.empty()) return;
  for (const TComponent* C : FComponents)
    if (C != AComponent && SameText(C->FName, NewName))
      throw EComponentError("A component named " + std::string(NewName) + " already exists");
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
  FName = NewName;
  SetReference(true);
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
  if (!AComponent || AComponent == this) throw EComponentError("Invalid component to insert");
  if (AComponent->FOwner == this) return;
  ValidateRename(AComponent, AComponent->FName);
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  AComponent->SetReference(true);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  auto It = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (It == FComponents.end()) return;
  AComponent->SetReference(false);
  FComponents.erase(It);
  AComponent->FOwner = nullptr;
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
