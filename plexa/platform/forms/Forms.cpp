/*
 * Carries forms and data modules from creation to freeing, together with the application and
 * screen they report to. A root lists itself with Screen in its constructor, reads its description
 * and runs OnCreate in AfterConstruction, and leaves the list before OnDestroy runs. Errors
 * escaping those two events are reported and do not stop the step that ran them. Application and
 * Screen are shared globals that exist between the unit's initialisation and finalisation, so the
 * forms' code tests them for null before use.
 */
#include <plexa/platform/forms/Forms.h>

#include <algorithm>
#include <cstdio>

#include <plexa/platform/core/List.h>
#include <plexa/platform/core/Text.h>
#include <plexa/platform/forms/Resources.h>
#include <plexa/platform/streaming/FormStreaming.h>

namespace cp {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {
template <class T>
T* At(const std::vector<T*>& V, int32_t Index) {
  // The index is checked while still signed, so -1 is refused before the cast could turn it into a
  // huge position.
  if (Index < 0 || Index >= static_cast<int32_t>(V.size())) RaiseListIndexError(Index);
  return V[static_cast<size_t>(Index)];
}

void WriteError(const char* Message) {
  std::fprintf(stderr, "%s\n", Message);
  std::fflush(stderr);
}

// Runs an event handler; an error escaping it is reported and goes no further.
void RunEvent(const TNotifyEvent& Event, TObject* Sender) {
  if (!Event) return;
  try {
    Event(Sender);
  } catch (...) {
    HandleException(Sender);
  }
}

// Reads the description of a form or data module class unless it is created without one.
void ReadDescription(TComponent* Instance, const TClassInfo& RootAncestor) {
  // Classes are compared by the address of their class information. An instance of the root class
  // itself, such as a plain TForm, has no description to look for and is not an error.
  if (&Instance->ClassType() == &RootAncestor) return;
  if (!InitInheritedComponent(Instance, RootAncestor))
    throw EResNotFound("Resource " + UpperCase(Instance->ClassName()) + " not found");
}
}  // namespace

// ---- TScreen ----

const TClassInfo& TScreen::StaticClass() {
  static const TClassInfo Info = TClassDef<TScreen>("TScreen").Build();
  return Info;
}
TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}
int32_t TScreen::PixelsPerInch() const {
  TWidgetSet* WS = WidgetSet();
  int32_t Value = WS ? WS->PixelsPerInch() : TFont::DefaultPixelsPerInch;
  // A widget set that answers zero or less is overruled, so ScaleToScreen always gets a positive
  // target.
  return Value > 0 ? Value : TFont::DefaultPixelsPerInch;
}
int32_t TScreen::TextHeight(const TFont& Font) const {
  return cp::TextExtent(Font, "0").Height;
}
TCustomForm* TScreen::CustomForms(int32_t Index) const {
  return At(FForms, Index);
}
TDataModule* TScreen::DataModules(int32_t Index) const {
  return At(FDataModules, Index);
}
void TScreen::AddForm(TCustomForm* Form) {
  FForms.push_back(Form);
  NotifyComponentChange(Form, TComponentChange::ccShown);
}
void TScreen::RemoveForm(TCustomForm* Form) {
  EraseNewest(FForms, Form);
}
void TScreen::AddDataModule(TDataModule* Module) {
  FDataModules.push_back(Module);
  NotifyComponentChange(Module, TComponentChange::ccShown);
}
void TScreen::RemoveDataModule(TDataModule* Module) {
  EraseNewest(FDataModules, Module);
}

// ---- TApplication ----

const TClassInfo& TApplication::StaticClass() {
  static const TClassInfo Info = TClassDef<TApplication>("TApplication").Build();
  return Info;
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

void TApplication::Initialize() {
  TWidgetSet* WS = WidgetSet();
  if (!WS) return;
  if (auto Icon = FindResource("MAINICON")) WS->SetIcon(*Icon);
}

void TApplication::Run() {
  TWidgetSet* WS = WidgetSet();
  if (!WS) throw EInvalidOperation("No widget set is installed to run the application");
  // After a Terminate during start-up the main form is not shown, but the widget set's loop is
  // still entered.
  if (FMainForm && FShowMainForm && !FTerminated) FMainForm->Show();
  WS->Run(*this);
}

void TApplication::Terminate() {
  // The flag is set first and without regard to a widget set, so a Terminate before Run is
  // remembered.
  FTerminated = true;
  if (TWidgetSet* WS = WidgetSet()) WS->Quit();
}

void TApplication::ProcessMessages() {
  if (TWidgetSet* WS = WidgetSet()) WS->ProcessMessages();
}

void TApplication::HandleException(TObject* Sender) {
  // Outside a catch block there is no current exception, and the call does nothing.
  std::exception_ptr Current = std::current_exception();
  if (!Current) return;
  try {
    std::rethrow_exception(Current);
  } catch (const std::exception& E) {
    if (!OnException) {
      ShowException(E);
      return;
    }
    // OnException may throw in its turn. That error is written out directly instead of going
    // through OnException again, which could repeat without end.
    try {
      OnException(Sender, E);
    } catch (const std::exception& Inner) {
      ShowException(Inner);
    } catch (...) {
      WriteError("Unknown error in the exception handler");
    }
  } catch (...) {
    WriteError("Unknown error");
  }
}

void TApplication::ShowException(const std::exception& E) {
  WriteError(E.what());
}

void TApplication::QueueRelease(TCustomForm* Form) {
  // A form queued twice would be freed twice, so a second Release before the first is carried out
  // adds nothing.
  if (std::find(FReleasing.begin(), FReleasing.end(), Form) != FReleasing.end()) return;
  FReleasing.push_back(Form);
  if (TWidgetSet* WS = WidgetSet())
    WS->Post([] {
      // Application is looked up when the posted call runs, since it may have been freed in the
      // meantime.
      if (Application) Application->FreeReleased();
    });
}

void TApplication::FreeReleased() {
  while (!FReleasing.empty()) {
    TCustomForm* F = FReleasing.back();
    // The form leaves the queue before it is freed, because its destruction calls Forget, which
    // edits the same vector. The loop tests the vector afresh each round, so forms queued by a
    // destructor are freed too, and a later posted call may find nothing left.
    FReleasing.pop_back();
    F->Free();
  }
}

// Drops the application's pointers to a form that is going away, so neither MainForm nor a pending
// release reaches a freed object.
void TApplication::Forget(TCustomForm* Form) {
  if (FMainForm == Form) FMainForm = nullptr;
  EraseNewest(FReleasing, Form);
}

void HandleException(TObject* Sender) {
  if (Application) {
    Application->HandleException(Sender);
    return;
  }
  std::exception_ptr Current = std::current_exception();
  if (!Current) return;
  try {
    std::rethrow_exception(Current);
  } catch (const std::exception& E) {
    WriteError(E.what());
  } catch (...) {
    WriteError("Unknown error");
  }
}

// Collects the classes from the instance's own up to RootAncestor, which is left out, then reads
// them in reverse. For TForm2 derived from TForm1, TFORM1 is read first and TFORM2 second, so the
// derived description can change what the inherited one set. A class without a resource is
// skipped.
bool InitInheritedComponent(TComponent* Instance, const TClassInfo& RootAncestor) {
  std::vector<TClass> Chain;
  for (TClass C = &Instance->ClassType(); C != &RootAncestor; C = C->Parent) {
    // Getting here means RootAncestor is not among the instance's ancestors; nothing has been read
    // yet.
    if (!C || C == &TComponent::StaticClass()) return false;
    Chain.push_back(C);
  }
  bool Found = false;
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
    auto Data = FindResource(UpperCase((*It)->Name));
    if (!Data) continue;
    ReadComponentFromBytes(Instance, *Data);
    Found = true;
  }
  return Found;
}

void DoneApplication() {
  if (!Application) return;
  try {
    Application->DestroyComponents();
  } catch (const std::exception& E) {
    WriteError(E.what());
  }
}

// ---- TCustomForm ----

const TClassInfo& TCustomForm::StaticClass() {
  static const TClassInfo Info = TClassDef<TCustomForm>("TCustomForm").Build();
  return Info;
}

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  SetVisible(false);
  SetBounds(0, 0, 320, 240);
  if (Screen) Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
  // Normally done by BeforeDestruction; this covers a plain delete.
  if (Screen) Screen->RemoveForm(this);
  if (Application) Application->Forget(this);
}

void TCustomForm::AfterConstruction() {
  TWinControl::AfterConstruction();
  if (!FCreatingNew) {
    // The ancestor is excluded from the search, so a form derived from TForm never looks for a
    // resource of TForm itself. A class derived straight from TCustomForm stops one level higher.
    ReadDescription(this, Is<TForm>() ? TForm::StaticClass() : TCustomForm::StaticClass());
    ScaleToScreen();
  }
  RunEvent(FOnCreate, this);
}

void TCustomForm::ScaleToScreen() {
  int32_t Target = Screen ? Screen->PixelsPerInch() : TFont::DefaultPixelsPerInch;
  // A stored value of zero or less gives no usable ratio, and equal values need no scaling.
  if (FPixelsPerInch <= 0 || FPixelsPerInch == Target) return;
  // A form designed at 96 and shown at 144 is scaled by 144/96, so a width of 320 becomes 480.
  // Taking Target as the form's own value afterwards keeps a second call from scaling again.
  ScaleBy(Target, FPixelsPerInch);
  FPixelsPerInch = Target;
  FTextHeight = Screen ? Screen->TextHeight(*Font()) : TextExtent(*Font(), "0").Height;
}

void TCustomForm::BeforeDestruction() {
  // Unlisting comes before the event, so an OnDestroy handler no longer finds this form through
  // Screen or as the main form, while its components still exist.
  if (Screen) Screen->RemoveForm(this);
  if (Application) Application->Forget(this);
  RunEvent(FOnDestroy, this);
  TWinControl::BeforeDestruction();
}

void TCustomForm::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  TWinControl::GetChildren(Proc, Root);
  if (Root != this) return;
  for (int32_t I = 0; I < ComponentCount(); ++I) {
    TComponent* C = Components(I);
    // Controls are left out here because the inherited call deals with them; passing them again
    // would store them twice.
    if (!C->Is<TControl>()) Proc(C);
  }
}

void TCustomForm::Close() {
  TCloseAction Action = caHide;
  if (FOnClose) FOnClose(this, Action);
  if (Action == caNone) return;
  // Tested before the other actions: for the main form, anything but caNone ends the application,
  // and the form is neither hidden nor released here.
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  if (Action == caFree)
    Release();
  else
    Hide();
}

void TCustomForm::Release() {
  // The form is hidden at once but freed later, since Release may be called from an event handler
  // of the form or of one of its controls, which must still be able to return.
  Hide();
  if (Application) Application->QueueRelease(this);
}

// ---- TForm ----

const TClassInfo& TForm::StaticClass() {
  static const TClassInfo Info =
      TClassDef<TForm>("TForm")
          .Str("Caption", &TForm::Caption, &TForm::SetCaption)
          .Int("Color", &TForm::Color, &TForm::SetColor, std::nullopt, ColorIdents())
          .Class("Font", &TForm::Font, &TForm::SetFont)
          .Bool("OldCreateOrder", &TForm::OldCreateOrder, &TForm::SetOldCreateOrder)
          .Method("OnClose", &TForm::OnClose, &TForm::SetOnClose)
          .Method("OnCreate", &TForm::OnCreate, &TForm::SetOnCreate)
          .Method("OnDestroy", &TForm::OnDestroy, &TForm::SetOnDestroy)
          .Int("PixelsPerInch", &TForm::PixelsPerInch, &TForm::SetPixelsPerInch)
          .Int("TextHeight", &TForm::TextHeight, &TForm::SetTextHeight)
          .Build();
  return Info;
}

TForm::TForm(TComponent* AOwner) : TCustomForm(AOwner) {}

// ---- TDataModule ----

const TClassInfo& TDataModule::StaticClass() {
  static const TClassInfo Info =
      TClassDef<TDataModule>("TDataModule")
          .Bool("OldCreateOrder", &TDataModule::OldCreateOrder, &TDataModule::SetOldCreateOrder)
          .Method("OnCreate", &TDataModule::OnCreate, &TDataModule::SetOnCreate)
          .Method("OnDestroy", &TDataModule::OnDestroy, &TDataModule::SetOnDestroy)
          .Build();
  return Info;
}

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {
  if (Screen) Screen->AddDataModule(this);
}

TDataModule::~TDataModule() {
  if (Screen) Screen->RemoveDataModule(this);
}

void TDataModule::AfterConstruction() {
  TComponent::AfterConstruction();
  if (!FCreatingNew) ReadDescription(this, TDataModule::StaticClass());
  RunEvent(FOnCreate, this);
}

void TDataModule::BeforeDestruction() {
  // As with forms, the module is off the screen's list before OnDestroy runs; the destructor
  // repeats the removal for a plain delete.
  if (Screen) Screen->RemoveDataModule(this);
  RunEvent(FOnDestroy, this);
  TComponent::BeforeDestruction();
}

void TDataModule::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Owned components are stored only with the module as root, not when it is visited while another
  // root is written.
  if (Root != this) return;
  for (int32_t I = 0; I < ComponentCount(); ++I) {
    TComponent* C = Components(I);
    if (!C->Is<TControl>()) Proc(C);
  }
}

// ---- unit ----

const TUnit FormsUnit{
    "Forms",
    [] {
      Application = new TApplication(nullptr);
      Screen = new TScreen(nullptr);
    },
    [] {
      // The owned forms and data modules go first, while both globals still stand, because their
      // destruction uses Screen and Application. If the program has already run this step, the
      // repeat finds no components left from it.
      DoneApplication();
      FreeAndNil(Screen);
      FreeAndNil(Application);
    },
};

}  // namespace cp
