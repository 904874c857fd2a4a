// Design state: what a designer needs of the forms layer beyond csDesigning itself (which
// components take from a designing owner, see TComponent::InsertComponent).
//
// A designer opens descriptions of forms and data modules whose classes it does not have: the
// program's TForm1 with its published fields and event handlers lives in the program. It reads
// them into a design root instead, a form or data module that answers the class name the
// description stores and knows the event handlers it names by name only, so that writing it
// gives back the same description. A design root never calls an event: its events hold names,
// not code, and the root clears them before it goes.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include <plexa/platform/core/Component.h>
#include <plexa/platform/forms/Forms.h>

namespace cp {

// The name a designer gives a new component of Class under Owner: the class name without its
// leading T, then the first number from 1 that no component of Owner bears (letter case
// ignored) and that no published field of Owner of another class holds ("Timer1", "Label3").
std::string NewComponentName(const TComponent& Owner, const TClassInfo& Class);

// The class that a design root answers: named as the description's root class, derived from
// the design root's own class, with a published method for every event-handler name it was
// told. The methods' code parts are tags that are compared, never called.
class TDesignClass {
 public:
  TDesignClass(const TClassInfo& Base, std::string_view StoredName);
  TDesignClass(const TDesignClass&) = delete;
  TDesignClass& operator=(const TDesignClass&) = delete;

  const TClassInfo& Info() const { return FInfo; }
  // Publishes a method of that name (once), so that a description may assign it to an event.
  void AddMethodName(std::string_view Name);

 private:
  TClassInfo FInfo;
  std::deque<char> FTags;  // one per method: the addresses are the code parts
};

// A form being designed: designing from its creation, listed by the screen like any form.
class TDesignForm : public TForm {
 public:
  using inherited = TForm;
  using ThisClass = TDesignForm;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return FClass ? FClass->Info() : StaticClass(); }

  explicit TDesignForm(TComponent* AOwner);
  // Clears the events (which hold names only) before the form's own steps could run them.
  void BeforeDestruction() override;

  // Until it is given one, the form answers its own class, "TDesignForm".
  void SetStoredClassName(std::string_view Name);
  TDesignClass* DesignClass() const { return FClass.get(); }

 private:
  std::unique_ptr<TDesignClass> FClass;
};

// A data module being designed.
class TDesignDataModule : public TDataModule {
 public:
  using inherited = TDataModule;
  using ThisClass = TDesignDataModule;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return FClass ? FClass->Info() : StaticClass(); }

  explicit TDesignDataModule(TComponent* AOwner);
  void BeforeDestruction() override;

  void SetStoredClassName(std::string_view Name);
  TDesignClass* DesignClass() const { return FClass.get(); }

 private:
  std::unique_ptr<TDesignClass> FClass;
};

// A design root answering ClassName, owned by Owner (the application, so that the pins'
// design-time passes search it with the application's other roots): a data module when
// DataModule is set, otherwise a form. Its events are kept by name (see DesignClassOf).
TComponent* CreateDesignRoot(TComponent* Owner, std::string_view ClassName, bool DataModule);
// The design class of a design root, or nullptr for any other component.
TDesignClass* DesignClassOf(TComponent* Root);

// Clears every event (method-pointer property) of C, of the objects its class-type properties
// hold, and of the components it owns.
void ClearEvents(TComponent* C);

}  // namespace cp
