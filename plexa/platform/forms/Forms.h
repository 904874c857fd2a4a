// Application, screen, forms and data modules.
//
// A form or data module class derived by a program reads its description, the embedded resource
// named after its class in upper case (TFORM1 for TForm1), in its AfterConstruction step: C++
// constructors run with the base class's dynamic type, so the class name and the published
// fields are those of the final class only after construction. Create forms through
// TApplication::CreateForm, TComponent::Create or a class factory, which run that step.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include <plexa/platform/core/Component.h>
#include <plexa/platform/core/Method.h>
#include <plexa/platform/core/Units.h>
#include <plexa/platform/forms/Controls.h>

namespace cp {

class TCustomForm;
class TDataModule;

// The forms and data modules that exist, in creation order. Each is listed from its
// construction, while its description is read included, until its BeforeDestruction.
class TScreen : public TComponent {
  CP_CLASS(TScreen, TComponent)

 public:
  explicit TScreen(TComponent* AOwner);

  int32_t CustomFormCount() const { return static_cast<int32_t>(FForms.size()); }
  // Raises EListError for a position outside 0 .. CustomFormCount - 1.
  TCustomForm* CustomForms(int32_t Index) const;
  int32_t DataModuleCount() const { return static_cast<int32_t>(FDataModules.size()); }
  TDataModule* DataModules(int32_t Index) const;
  // The installed widget set's pixels per inch (96 without one).
  int32_t PixelsPerInch() const;
  // The height of a line of text in Font as the installed widget set draws it.
  int32_t TextHeight(const TFont& Font) const;

  void AddForm(TCustomForm* Form);
  void RemoveForm(TCustomForm* Form);
  void AddDataModule(TDataModule* Module);
  void RemoveDataModule(TDataModule* Module);

 private:
  std::vector<TCustomForm*> FForms;
  std::vector<TDataModule*> FDataModules;
};

using TExceptionEvent = TMethodPtr<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
  CP_CLASS(TApplication, TComponent)

 public:
  explicit TApplication(TComponent* AOwner);

  // Hands the application icon (the resource MAINICON, when the program carries one) to the
  // widget set.
  void Initialize();

  // Creates a T owned by the application and stores it in Reference before T's constructor
  // runs, then runs its AfterConstruction step (which reads a form's description). The first
  // form created becomes the main form. When creation fails, Reference is cleared and the
  // error passes on.
  template <class T>
  void CreateForm(T*& Reference);

  // Shows the main form and runs the widget set's message loop until the application is
  // terminated, which closing the main form does. Raises EInvalidOperation without a widget set.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Handles the events that are waiting, without blocking.
  void ProcessMessages();

  TCustomForm* MainForm() const { return FMainForm; }
  bool ShowMainForm() const { return FShowMainForm; }
  void SetShowMainForm(bool Value) { FShowMainForm = Value; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }

  // Reports the error being handled (call it inside a catch block): OnException gets it when
  // assigned, otherwise ShowException writes its message on standard error. The program goes
  // on; nothing escapes.
  void HandleException(TObject* Sender);
  void ShowException(const std::exception& E);
  TExceptionEvent OnException;

 private:
  friend class TCustomForm;
  template <class T>
  void Created(T* Instance) {
    if constexpr (std::is_base_of_v<TCustomForm, T>)
      if (!FMainForm) FMainForm = Instance;
  }

  void QueueRelease(TCustomForm* Form);
  void FreeReleased();
  void Forget(TCustomForm* Form);

  TCustomForm* FMainForm = nullptr;
  std::vector<TCustomForm*> FReleasing;
  bool FTerminated = false;
  bool FShowMainForm = true;
  std::string FTitle;
};

enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
using TCloseEvent = TMethodPtr<void(TObject* Sender, TCloseAction& Action)>;

class TCustomForm : public TWinControl {
  CP_CLASS(TCustomForm, TWinControl)

 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  // Creates a T, runs its AfterConstruction step without reading a description: a form whose
  // content is built in code.
  template <class T>
  static T* CreateNew(TComponent* AOwner) {
    static_assert(std::is_base_of_v<TCustomForm, T>);
    return CreateWith<T>(AOwner,
                         [](T* Obj) { static_cast<TCustomForm*>(Obj)->FCreatingNew = true; });
  }

  // Reads the description of each class between TForm and this form's class that the program
  // carries (raising EResNotFound when it carries none), scales the form to the screen when the
  // description was made at other pixels per inch (see ScaleToScreen), then runs OnCreate.
  void AfterConstruction() override;
  // Leaves the screen and runs OnDestroy, then frees the components.
  void BeforeDestruction() override;

  // The stored children: the controls on the form owned by Root, in their order on the form,
  // then the other owned components in ownership order.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

  // Runs OnClose (default action caHide; the main form's closing terminates the application
  // unless the action is caNone), then hides or releases the form.
  void Close();
  // Frees the form from the message loop, once the events already waiting are handled.
  void Release();

  bool OldCreateOrder() const { return FOldCreateOrder; }
  void SetOldCreateOrder(bool Value) { FOldCreateOrder = Value; }
  // The screen metrics the form was designed at: PixelsPerInch, and the height of a line of text
  // in its font then.
  int32_t PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int32_t Value) { FPixelsPerInch = Value; }
  int32_t TextHeight() const { return FTextHeight; }
  void SetTextHeight(int32_t Value) { FTextHeight = Value; }

  // When PixelsPerInch differs from the screen's, scales the form and its controls by the ratio
  // (positions, sizes, font heights) and takes the screen's metrics as the form's, so that a
  // later write stores them with the scaled bounds.
  void ScaleToScreen();

  TNotifyEvent OnCreate() const { return FOnCreate; }
  void SetOnCreate(TNotifyEvent Value) { FOnCreate = Value; }
  TNotifyEvent OnDestroy() const { return FOnDestroy; }
  void SetOnDestroy(TNotifyEvent Value) { FOnDestroy = Value; }
  TCloseEvent OnClose() const { return FOnClose; }
  void SetOnClose(TCloseEvent Value) { FOnClose = Value; }

 private:
  bool FCreatingNew = false;
  bool FOldCreateOrder = false;
  int32_t FPixelsPerInch = TFont::DefaultPixelsPerInch;
  int32_t FTextHeight = 13;
  TNotifyEvent FOnCreate;
  TNotifyEvent FOnDestroy;
  TCloseEvent FOnClose;
};

// The form class that programs derive from; it publishes the form's stored properties.
class TForm : public TCustomForm {
  CP_CLASS(TForm, TCustomForm)

 public:
  explicit TForm(TComponent* AOwner);
};

// A root for components without a window: listed by the screen, reading its description like a
// form (the classes between TDataModule and its own).
class TDataModule : public TComponent {
  CP_CLASS(TDataModule, TComponent)

 public:
  explicit TDataModule(TComponent* AOwner);
  ~TDataModule() override;

  template <class T>
  static T* CreateNew(TComponent* AOwner) {
    static_assert(std::is_base_of_v<TDataModule, T>);
    return CreateWith<T>(AOwner,
                         [](T* Obj) { static_cast<TDataModule*>(Obj)->FCreatingNew = true; });
  }

  // Reads its description (raising EResNotFound when the program carries none), then runs
  // OnCreate.
  void AfterConstruction() override;
  // Leaves the screen and runs OnDestroy, then frees the components.
  void BeforeDestruction() override;
  // The stored children: the owned components that are not stored under a parent.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

  bool OldCreateOrder() const { return FOldCreateOrder; }
  void SetOldCreateOrder(bool Value) { FOldCreateOrder = Value; }
  TNotifyEvent OnCreate() const { return FOnCreate; }
  void SetOnCreate(TNotifyEvent Value) { FOnCreate = Value; }
  TNotifyEvent OnDestroy() const { return FOnDestroy; }
  void SetOnDestroy(TNotifyEvent Value) { FOnDestroy = Value; }

 private:
  bool FCreatingNew = false;
  bool FOldCreateOrder = false;
  TNotifyEvent FOnCreate;
  TNotifyEvent FOnDestroy;
};

// Reads into Instance the descriptions of the classes below RootAncestor down to Instance's own,
// each found by its upper-cased class name; answers whether any was found.
bool InitInheritedComponent(TComponent* Instance, const TClassInfo& RootAncestor);

// The application's exception handler, or standard error when there is no application. Call it
// inside a catch block.
void HandleException(TObject* Sender);

// The exit step: destroys the application's forms and data modules, and with them their
// components, while the program's units still stand.
void DoneApplication();

// Created by FormsUnit's initialisation, freed by its finalisation.
extern TApplication* Application;
extern TScreen* Screen;

// Initialisation creates Application and Screen; finalisation runs the exit step (if the program
// has not) and frees them.
extern const TUnit FormsUnit;

template <class T>
void TApplication::CreateForm(T*& Reference) {
  static_assert(std::is_base_of_v<TComponent, T>);
  static_assert(std::is_same_v<typename T::ThisClass, T>, "the class lacks CP_CLASS");
  // The variable is set before the constructor runs, so that code reading the description can
  // already reach the form through it. The storage comes from the same operator new that the
  // object's delete gives it back to.
  constexpr bool OverAligned = alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__;
  void* Storage = OverAligned ? ::operator new(sizeof(T), std::align_val_t(alignof(T)))
                              : ::operator new(sizeof(T));
  Reference = static_cast<T*>(Storage);
  T* Instance;
  try {
    Instance = ::new (Storage) T(this);
  } catch (...) {
    Reference = nullptr;
    if constexpr (OverAligned)
      ::operator delete(Storage, std::align_val_t(alignof(T)));
    else
      ::operator delete(Storage);
    throw;
  }
  Reference = Instance;
  try {
    Instance->AfterConstruction();
  } catch (...) {
    Reference = nullptr;
    Instance->Free();
    throw;
  }
  Created(Instance);
}

}  // namespace cp
