/// @file
/// Application, screen, forms and data modules.
///
/// A form or data module class derived by a program reads its description, the embedded resource
/// named after its class in upper case (TFORM1 for TForm1), in its AfterConstruction step: C++
/// constructors run with the base class's dynamic type, so the class name and the published
/// fields are those of the final class only after construction. Create forms through
/// TApplication::CreateForm, TComponent::Create or a class factory, which run that step; a form
/// or data module built in code, without a description, through CreateNew.
///
/// Forms and data modules are roots: the pins of their components are named, and stored names
/// looked up, among the components they own (plexa::RootOwner). Everything here runs on the GUI
/// thread.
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

/// The forms and data modules that exist, in creation order. Each is listed from its
/// construction, while its description is read included, until its BeforeDestruction. The pins'
/// name lookups across roots search these.
class TScreen : public TComponent {
  CP_CLASS(TScreen, TComponent)

 public:
  /// The screen; FormsUnit creates the one there is (cp::Screen).
  explicit TScreen(TComponent* AOwner);

  /// How many forms exist.
  int32_t CustomFormCount() const { return static_cast<int32_t>(FForms.size()); }
  /// The form at Index, in creation order. Raises EListError for a position outside 0 ..
  /// CustomFormCount - 1.
  TCustomForm* CustomForms(int32_t Index) const;
  /// How many data modules exist.
  int32_t DataModuleCount() const { return static_cast<int32_t>(FDataModules.size()); }
  /// The data module at Index, in creation order; EListError outside 0 .. DataModuleCount - 1.
  TDataModule* DataModules(int32_t Index) const;
  /// The installed widget set's pixels per inch (96 without one).
  int32_t PixelsPerInch() const;
  /// The height of a line of text in Font as the installed widget set draws it.
  int32_t TextHeight(const TFont& Font) const;

  /// Lists Form; forms list and unlist themselves.
  void AddForm(TCustomForm* Form);
  /// Takes Form off the list.
  void RemoveForm(TCustomForm* Form);
  /// Lists Module; data modules list and unlist themselves.
  void AddDataModule(TDataModule* Module);
  /// Takes Module off the list.
  void RemoveDataModule(TDataModule* Module);

 private:
  std::vector<TCustomForm*> FForms;
  std::vector<TDataModule*> FDataModules;
};

/// Told of an error that the application handles (see TApplication::HandleException).
using TExceptionEvent = TMethodPtr<void(TObject* Sender, const std::exception& E)>;

/// The application: owner of the forms and data modules, runner of the message loop, and the
/// handler of errors that escape event handlers. FormsUnit creates the one there is
/// (cp::Application).
class TApplication : public TComponent {
  CP_CLASS(TApplication, TComponent)

 public:
  /// The application; FormsUnit creates it.
  explicit TApplication(TComponent* AOwner);

  /// Hands the application icon (the resource MAINICON, when the program carries one) to the
  /// widget set.
  void Initialize();

  /// Creates a T owned by the application and stores it in Reference before T's constructor
  /// runs, then runs its AfterConstruction step (which reads a form's description). The first
  /// form created becomes the main form. When creation fails, Reference is cleared and the
  /// error passes on.
  template <class T>
  void CreateForm(T*& Reference);

  /// Shows the main form and runs the widget set's message loop until the application is
  /// terminated, which closing the main form does. Raises EInvalidOperation without a widget set.
  void Run();
  /// Ends the message loop once the events being handled are done.
  void Terminate();
  /// Whether Terminate has been called.
  bool Terminated() const { return FTerminated; }
  /// Handles the events that are waiting, without blocking.
  void ProcessMessages();

  /// The first form created, or nullptr.
  TCustomForm* MainForm() const { return FMainForm; }
  /// Whether Run shows the main form (the default).
  bool ShowMainForm() const { return FShowMainForm; }
  /// Sets whether Run shows the main form.
  void SetShowMainForm(bool Value) { FShowMainForm = Value; }
  /// The application's title.
  const std::string& Title() const { return FTitle; }
  /// Sets the title.
  void SetTitle(const std::string& Value) { FTitle = Value; }

  /// Reports the error being handled (call it inside a catch block): OnException gets it when
  /// assigned, otherwise ShowException writes its message on standard error. The program goes
  /// on; nothing escapes.
  void HandleException(TObject* Sender);
  /// Writes E's message on standard error.
  void ShowException(const std::exception& E);
  /// Told of each error HandleException reports, in place of ShowException.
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

/// What closing a form does, as its OnClose handler may change it.
enum TCloseAction : uint8_t {
  caNone,     ///< the form stays open
  caHide,     ///< the form is hidden (the default)
  caFree,     ///< the form is released (freed from the message loop)
  caMinimize  ///< taken as caHide: no widget set minimises
};
/// Told that a form closes; sets Action to change what happens.
using TCloseEvent = TMethodPtr<void(TObject* Sender, TCloseAction& Action)>;

/// A top-level window that stores its controls and components in its description: the base of
/// TForm.
class TCustomForm : public TWinControl {
  CP_CLASS(TCustomForm, TWinControl)

 public:
  /// A form owned by AOwner, listed by the screen.
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  /// Creates a T, runs its AfterConstruction step without reading a description: a form whose
  /// content is built in code.
  template <class T>
  static T* CreateNew(TComponent* AOwner) {
    static_assert(std::is_base_of_v<TCustomForm, T>);
    return CreateWith<T>(AOwner,
                         [](T* Obj) { static_cast<TCustomForm*>(Obj)->FCreatingNew = true; });
  }

  /// Reads the description of each class between TForm and this form's class that the program
  /// carries (raising EResNotFound when it carries none), scales the form to the screen when the
  /// description was made at other pixels per inch (see ScaleToScreen), then runs OnCreate.
  void AfterConstruction() override;
  /// Leaves the screen and runs OnDestroy, then frees the components.
  void BeforeDestruction() override;

  /// The stored children: the controls on the form owned by Root, in their order on the form,
  /// then the other owned components in ownership order.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

  /// Runs OnClose (default action caHide; the main form's closing terminates the application
  /// unless the action is caNone), then hides or releases the form.
  void Close();
  /// Frees the form from the message loop, once the events already waiting are handled.
  void Release();

  /// A stored property kept for descriptions that carry it; it changes nothing.
  bool OldCreateOrder() const { return FOldCreateOrder; }
  /// Sets OldCreateOrder.
  void SetOldCreateOrder(bool Value) { FOldCreateOrder = Value; }
  /// The pixels per inch of the screen the form was designed at.
  int32_t PixelsPerInch() const { return FPixelsPerInch; }
  /// Sets the pixels per inch the form was designed at.
  void SetPixelsPerInch(int32_t Value) { FPixelsPerInch = Value; }
  /// The height of a line of text in its font on the screen it was designed at.
  int32_t TextHeight() const { return FTextHeight; }
  /// Sets that height.
  void SetTextHeight(int32_t Value) { FTextHeight = Value; }

  /// When PixelsPerInch differs from the screen's, scales the form and its controls by the ratio
  /// (positions, sizes, font heights) and takes the screen's metrics as the form's, so that a
  /// later write stores them with the scaled bounds.
  void ScaleToScreen();

  /// Told once the form is created and its description read.
  TNotifyEvent OnCreate() const { return FOnCreate; }
  /// Sets OnCreate.
  void SetOnCreate(TNotifyEvent Value) { FOnCreate = Value; }
  /// Told when the form is being destroyed, before its components are freed.
  TNotifyEvent OnDestroy() const { return FOnDestroy; }
  /// Sets OnDestroy.
  void SetOnDestroy(TNotifyEvent Value) { FOnDestroy = Value; }
  /// Told when the form closes, with the action to take.
  TCloseEvent OnClose() const { return FOnClose; }
  /// Sets OnClose.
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

/// The form class that programs derive from; it publishes the form's stored properties.
class TForm : public TCustomForm {
  CP_CLASS(TForm, TCustomForm)

 public:
  /// A form owned by AOwner; create it through CreateForm, Create or CreateNew.
  explicit TForm(TComponent* AOwner);
};

/// A root for components without a window: listed by the screen, reading its description like a
/// form (the classes between TDataModule and its own).
class TDataModule : public TComponent {
  CP_CLASS(TDataModule, TComponent)

 public:
  /// A data module owned by AOwner, listed by the screen.
  explicit TDataModule(TComponent* AOwner);
  ~TDataModule() override;

  /// Creates a T and runs its AfterConstruction step without reading a description: a data
  /// module filled in code (`cp::TDataModule::CreateNew<cp::TDataModule>(cp::Application)`).
  template <class T>
  static T* CreateNew(TComponent* AOwner) {
    static_assert(std::is_base_of_v<TDataModule, T>);
    return CreateWith<T>(AOwner,
                         [](T* Obj) { static_cast<TDataModule*>(Obj)->FCreatingNew = true; });
  }

  /// Reads its description (raising EResNotFound when the program carries none), then runs
  /// OnCreate.
  void AfterConstruction() override;
  /// Leaves the screen and runs OnDestroy, then frees the components.
  void BeforeDestruction() override;
  /// The stored children: the owned components that are not stored under a parent.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

  /// A stored property kept for descriptions that carry it; it changes nothing.
  bool OldCreateOrder() const { return FOldCreateOrder; }
  /// Sets OldCreateOrder.
  void SetOldCreateOrder(bool Value) { FOldCreateOrder = Value; }
  /// Told once the data module is created and its description read.
  TNotifyEvent OnCreate() const { return FOnCreate; }
  /// Sets OnCreate.
  void SetOnCreate(TNotifyEvent Value) { FOnCreate = Value; }
  /// Told when the data module is being destroyed, before its components are freed.
  TNotifyEvent OnDestroy() const { return FOnDestroy; }
  /// Sets OnDestroy.
  void SetOnDestroy(TNotifyEvent Value) { FOnDestroy = Value; }

 private:
  bool FCreatingNew = false;
  bool FOldCreateOrder = false;
  TNotifyEvent FOnCreate;
  TNotifyEvent FOnDestroy;
};

/// Reads into Instance the descriptions of the classes below RootAncestor down to Instance's own,
/// each found by its upper-cased class name; answers whether any was found.
bool InitInheritedComponent(TComponent* Instance, const TClassInfo& RootAncestor);

/// The application's exception handler, or standard error when there is no application. Call it
/// inside a catch block.
void HandleException(TObject* Sender);

/// The exit step: destroys the application's forms and data modules, and with them their
/// components, while the program's units still stand.
void DoneApplication();

/// The application. Created by FormsUnit's initialisation, freed by its finalisation.
extern TApplication* Application;
/// The screen. Created by FormsUnit's initialisation, freed by its finalisation.
extern TScreen* Screen;

/// The platform's unit. Initialisation creates Application and Screen; finalisation runs the exit
/// step (if the program has not) and frees them.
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
