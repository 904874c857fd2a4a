/*
 * Lets forms and data modules be edited as live objects whose class is known only by a stored
 * name. CreateDesignRoot makes the root and gives it a TDesignClass, a class record built on the
 * design class under that name, to which handler names are added as methods. Those methods have
 * addresses of tags in place of code, so events set to them can be stored by name but must not be
 * called.
 */
#include <plexa/platform/forms/Design.h>

#include <cstdint>

#include <plexa/platform/core/Text.h>

namespace cp {

// Takes the first free number: TButton gives Button1, or Button2 when Button1 is taken.
std::string NewComponentName(const TComponent& Owner, const TClassInfo& Class) {
  std::string Base = Class.Name;
  if (Base.size() > 1 && (Base[0] == 'T' || Base[0] == 't')) Base.erase(0, 1);
  for (int64_t N = 1;; ++N) {
    std::string Name = Base + IntToStr(N);
    if (Owner.FindComponent(Name)) continue;
    // A published field of that name must be able to hold the new component.
    if (const TFieldInfo* F = Owner.ClassType().FindField(Name);
        F && !Class.InheritsFrom(F->FieldClass))
      continue;
    return Name;
  }
}

TDesignClass::TDesignClass(const TClassInfo& Base, std::string_view StoredName) {
  FInfo.Name = std::string(StoredName);
  FInfo.Parent = &Base;
  FInfo.Ancestors = Base.Ancestors;
  // The parent's own ancestors come first and the parent itself last.
  FInfo.Ancestors.push_back(&Base);
  FInfo.Type = Base.Type;
  FInfo.Properties = Base.Properties;
}

void TDesignClass::AddMethodName(std::string_view Name) {
  if (Name.empty() || FInfo.FindMethod(Name)) return;
  // The method entry keeps the tag's address, so existing tags must not move when one is added.
  FTags.emplace_back();
  TMethodInfo M;
  M.Name = std::string(Name);
  // A tag's address stands for the handler: the writer finds the name by it again.
  M.Code = reinterpret_cast<TMethod::TCode>(reinterpret_cast<uintptr_t>(&FTags.back()));
  FInfo.Methods.push_back(std::move(M));
}

namespace {

void ClearObjectEvents(TObject& Obj, int Depth) {
  if (Depth > 8) return;  // sub-objects hold sub-objects only a few levels deep
  for (const TPropInfo* P : GetPropInfos(Obj.ClassType())) {
    if (!P->IsReadable()) continue;
    if (P->Kind == tkMethod && P->IsWritable()) {
      if (GetMethodProp(Obj, *P)) SetMethodProp(Obj, *P, TMethod{});
    } else if (P->Kind == tkClass) {
      TObject* Sub = GetObjectProp(Obj, *P);
      // Components are left out here: a property may merely refer to one, and ClearEvents reaches
      // the owned ones through Components.
      if (Sub && !Sub->Is<TComponent>()) ClearObjectEvents(*Sub, Depth + 1);
    }
  }
}

}  // namespace

void ClearEvents(TComponent* C) {
  if (!C) return;
  ClearObjectEvents(*C, 0);
  for (int32_t I = 0; I < C->ComponentCount(); ++I) ClearEvents(C->Components(I));
}

const TClassInfo& TDesignForm::StaticClass() {
  static const TClassInfo Info = TClassDef<TDesignForm>("TDesignForm").Build();
  return Info;
}

TDesignForm::TDesignForm(TComponent* AOwner) : TForm(AOwner) {
  SetDesigning(true);
}

void TDesignForm::BeforeDestruction() {
  // Has to come before the inherited teardown, which could otherwise fire an event whose code is
  // only a tag.
  ClearEvents(this);
  TForm::BeforeDestruction();
}

void TDesignForm::SetStoredClassName(std::string_view Name) {
  // A second call destroys the earlier TDesignClass together with the method names added to it.
  FClass = std::make_unique<TDesignClass>(StaticClass(), Name);
}

const TClassInfo& TDesignDataModule::StaticClass() {
  static const TClassInfo Info = TClassDef<TDesignDataModule>("TDesignDataModule").Build();
  return Info;
}

TDesignDataModule::TDesignDataModule(TComponent* AOwner) : TDataModule(AOwner) {
  SetDesigning(true);
}

void TDesignDataModule::BeforeDestruction() {
  ClearEvents(this);
  TDataModule::BeforeDestruction();
}

void TDesignDataModule::SetStoredClassName(std::string_view Name) {
  FClass = std::make_unique<TDesignClass>(StaticClass(), Name);
}

TComponent* CreateDesignRoot(TComponent* Owner, std::string_view ClassName, bool DataModule) {
  if (DataModule) {
    auto* M = TDataModule::CreateNew<TDesignDataModule>(Owner);
    M->SetStoredClassName(ClassName);
    return M;
  }
  auto* F = TCustomForm::CreateNew<TDesignForm>(Owner);
  F->SetStoredClassName(ClassName);
  return F;
}

// Gives nullptr for a null root and for one of another kind.
TDesignClass* DesignClassOf(TComponent* Root) {
  if (auto* F = dynamic_cast<TDesignForm*>(Root)) return F->DesignClass();
  if (auto* M = dynamic_cast<TDesignDataModule*>(Root)) return M->DesignClass();
  return nullptr;
}

}  // namespace cp
