/*
 * Keeps the global screen's lists of live forms and data modules in step with their lifetimes. A
 * constructor adds the object to its list, and both BeforeDestruction and the destructor take it
 * out. The lists hold plain pointers and own nothing. FormsUnit creates and frees the two globals,
 * and objects made while Screen is null are simply not listed.
 */
#include "platform/forms/Forms.h"

#include <algorithm>

#include "platform/core/List.h"

namespace cp {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {
template <class T>
void Erase(std::vector<T*>& V, T* Item) {
  // An absent item is left alone, which lets the destructor repeat a removal that
  // BeforeDestruction has already made.
  auto It = std::find(V.begin(), V.end(), Item);
  if (It != V.end()) V.erase(It);
}
template <class T>
T* At(const std::vector<T*>& V, int32_t Index) {
  // With two entries, indexes 0 and 1 pass, while -1 and 2 raise.
  if (Index < 0 || Index >= static_cast<int32_t>(V.size())) RaiseListIndexError(Index);
  return V[static_cast<size_t>(Index)];
}
}  // namespace

const TClassInfo& TScreen::StaticClass() {
  static const TClassInfo Info = TClassDef<TScreen>("TScreen").Build();
  return Info;
}
TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}
TCustomForm* TScreen::CustomForms(int32_t Index) const { return At(FForms, Index); }
TDataModule* TScreen::DataModules(int32_t Index) const { return At(FDataModules, Index); }
void TScreen::AddForm(TCustomForm* Form) { FForms.push_back(Form); }
void TScreen::RemoveForm(TCustomForm* Form) { Erase(FForms, Form); }
void TScreen::AddDataModule(TDataModule* Module) { FDataModules.push_back(Module); }
void TScreen::RemoveDataModule(TDataModule* Module) { Erase(FDataModules, Module); }

const TClassInfo& TApplication::StaticClass() {
  static const TClassInfo Info = TClassDef<TApplication>("TApplication").Build();
  return Info;
}
TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

const TClassInfo& TCustomForm::StaticClass() {
  static const TClassInfo Info = TClassDef<TCustomForm>("TCustomForm").Build();
  return Info;
}
TCustomForm::TCustomForm(TComponent* AOwner) : TComponent(AOwner) {
  if (Screen) Screen->AddForm(this);
}
// Also covers a derived constructor that throws: this destructor then runs, and the screen keeps
// no dangling pointer.
TCustomForm::~TCustomForm() {
  if (Screen) Screen->RemoveForm(this);
}
void TCustomForm::BeforeDestruction() {
  if (Screen) Screen->RemoveForm(this);
  TComponent::BeforeDestruction();
}

const TClassInfo& TForm::StaticClass() {
  static const TClassInfo Info = TClassDef<TForm>("TForm").Build();
  return Info;
}

const TClassInfo& TDataModule::StaticClass() {
  static const TClassInfo Info = TClassDef<TDataModule>("TDataModule").Build();
  return Info;
}
TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {
  if (Screen) Screen->AddDataModule(this);
}
TDataModule::~TDataModule() {
  if (Screen) Screen->RemoveDataModule(this);
}
// Unlisted before the inherited steps, so code they reach no longer finds this module through
// Screen.
void TDataModule::BeforeDestruction() {
  if (Screen) Screen->RemoveDataModule(this);
  TComponent::BeforeDestruction();
}

const TUnit FormsUnit{
    "Forms",
    [] {
      Application = new TApplication(nullptr);
      Screen = new TScreen(nullptr);
    },
    [] {
      // Screen goes first, so forms and modules freed along with Application find it null and skip
      // their removal.
      FreeAndNil(Screen);
      FreeAndNil(Application);
    },
};

}  // namespace cp
