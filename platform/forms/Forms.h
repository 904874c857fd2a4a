// Application, screen, forms and data modules.
//
// SKELETON: only what the pin framework's root rules need so far (class identity, ownership by
// the application, the screen's lists). The forms layer fills in the rest.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Units.h"

namespace cp {

class TCustomForm;
class TDataModule;

// The forms and data modules that exist, in creation order.
class TScreen : public TComponent {
  CP_CLASS(TScreen, TComponent)

 public:
  explicit TScreen(TComponent* AOwner);

  int32_t CustomFormCount() const { return static_cast<int32_t>(FForms.size()); }
  TCustomForm* CustomForms(int32_t Index) const;
  int32_t DataModuleCount() const { return static_cast<int32_t>(FDataModules.size()); }
  TDataModule* DataModules(int32_t Index) const;

  void AddForm(TCustomForm* Form);
  void RemoveForm(TCustomForm* Form);
  void AddDataModule(TDataModule* Module);
  void RemoveDataModule(TDataModule* Module);

 private:
  std::vector<TCustomForm*> FForms;
  std::vector<TDataModule*> FDataModules;
};

class TApplication : public TComponent {
  CP_CLASS(TApplication, TComponent)

 public:
  explicit TApplication(TComponent* AOwner);
};

class TCustomForm : public TComponent {
  CP_CLASS(TCustomForm, TComponent)

 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  // Leaves the screen before its components are destroyed.
  void BeforeDestruction() override;
};

class TForm : public TCustomForm {
  CP_CLASS(TForm, TCustomForm)

 public:
  using TCustomForm::TCustomForm;
};

class TDataModule : public TComponent {
  CP_CLASS(TDataModule, TComponent)

 public:
  explicit TDataModule(TComponent* AOwner);
  ~TDataModule() override;
  void BeforeDestruction() override;
};

// Created by FormsUnit's initialisation, freed by its finalisation.
extern TApplication* Application;
extern TScreen* Screen;

extern const TUnit FormsUnit;

}  // namespace cp
