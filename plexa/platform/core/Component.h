/// @file
/// Components: persistent objects with an owner, a name and owned components. An owner frees the
/// components it owns when it is destroyed; a name is unique among the components of one owner.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <plexa/platform/core/Persistent.h>
#include <plexa/platform/core/Set.h>

namespace cp {

/// What a component is going through.
enum TComponentStateFlag : uint8_t {
  csLoading,     ///< its description is being read; cleared by Loaded
  csReading,     ///< the reader is reading its properties
  csWriting,     ///< the writer is writing it
  csDestroying,  ///< it is being destroyed (set by BeforeDestruction, on those it owns too)
  csDesigning    ///< it is open in a designer
};
/// A component's state flags.
using TComponentState = TSet<TComponentStateFlag, uint8_t>;

class TComponent;

/// What can change which component a name finds, or the root that a component is in. Observers
/// hear of each change after it is made, also while components are being destroyed (an owner
/// takes each of its components out before it frees it).
enum class TComponentChange : uint8_t {
  ccNamed,      ///< the component got a name or another one
  ccInserted,   ///< an existing component was taken into an owner (not at its creation)
  ccRemoved,    ///< a component left its owner
  ccDesigning,  ///< the design state of a component (and those it owns) changed
  ccShown,      ///< a form or data module came onto the screen
};
/// Hears of a change to C (the pin framework's registries are one, and retry the names it may
/// make match).
using TComponentObserver = void (*)(TComponent* C, TComponentChange Change);
/// Adds Observer, to be told of every change from now on.
void AddComponentObserver(TComponentObserver Observer);
/// Takes Observer out again; nothing when it is not there.
void RemoveComponentObserver(TComponentObserver Observer);
/// Tells every observer of Change to C. The platform calls it; a class that changes what a name
/// finds in another way calls it too.
void NotifyComponentChange(TComponent* C, TComponentChange Change);

/// A persistent object with an owner, a name and the components it owns: what a form
/// description stores, and what publishes pins. Destroy a component with Free() (or let its
/// owner do it): Free runs BeforeDestruction, which frees the owned components while this one is
/// still of its full class; a plain delete frees them only from this base's destructor.
class TComponent : public TPersistent {
  CP_CLASS(TComponent, TPersistent)

 public:
  /// Told each stored child, by GetChildren.
  using TGetChildProc = std::function<void(TComponent*)>;

  /// The virtual constructor: creates a T owned by Owner, then runs its AfterConstruction step
  /// (which sees the object as a T). If that step fails the object is freed again and the error
  /// passes on.
  template <class T>
  static T* Create(TComponent* Owner) {
    return CreateWith<T>(Owner, [](T*) {});
  }
  /// The same with Prepare(Obj) run between the constructor and AfterConstruction.
  template <class T, class TPrepare>
  static T* CreateWith(TComponent* Owner, TPrepare&& Prepare) {
    static_assert(std::is_same_v<typename T::ThisClass, T>, "the class lacks CP_CLASS");
    T* Obj = new T(Owner);
    try {
      Prepare(Obj);
      Obj->AfterConstruction();
    } catch (...) {
      Obj->Free();
      throw;
    }
    return Obj;
  }

  /// A component owned by AOwner (nil: by nobody), without a name. Derived classes create their
  /// pins here.
  explicit TComponent(TComponent* AOwner);
  /// Leaves the owner; frees the owned components when BeforeDestruction has not.
  ~TComponent() override;

  /// Runs after the constructor of the final class, through Create or the class's factory.
  virtual void AfterConstruction() {}
  /// Marks the component and those it owns as destroying, then frees the owned components.
  void BeforeDestruction() override;

  /// The owner, or nullptr.
  TComponent* Owner() const { return FOwner; }
  /// The name; empty for an unnamed component.
  const std::string& Name() const { return FName; }
  /// A valid identifier (or empty), unique among the owner's components regardless of letter
  /// case; otherwise raises EComponentError and changes nothing. Sets the owner's published field
  /// of the new name to this component (and clears the one of the old name).
  void SetName(const std::string& NewName);
  /// A number for the program's own use; stored as Tag.
  int32_t Tag() const { return FTag; }
  /// Sets Tag.
  void SetTag(int32_t Value) { FTag = Value; }

  /// How many components this one owns.
  int32_t ComponentCount() const { return static_cast<int32_t>(FComponents.size()); }
  /// The owned component at Index, in the order they were taken in. Raises EListError for a
  /// position outside 0 .. ComponentCount - 1.
  TComponent* Components(int32_t Index) const;
  /// This component's position among its owner's, or -1 without an owner.
  int32_t ComponentIndex() const;
  /// An owned component by name, ignoring letter case, or nullptr. Owners keep their
  /// components indexed by name, so this does not scan.
  TComponent* FindComponent(std::string_view AName) const;
  /// An owned component named exactly AName (letter case counts), or nullptr.
  TComponent* FindComponentExact(std::string_view AName) const;
  /// Calls Visit(C) for every component under this one (owned, or owned by those, and so on)
  /// named exactly AName, in depth-first pre-order (a component before those it owns, those
  /// before its next sibling), until Visit answers true; answers whether it did. Only the
  /// branches that own components are walked. An empty name visits the unnamed components.
  template <class F>
  bool ForEachNamed(std::string_view AName, F&& Visit) const;

  /// Takes AComponent into this component's ownership (out of its previous owner's). A
  /// component created or taken in by a designing owner is designing too.
  void InsertComponent(TComponent* AComponent);
  /// Gives up ownership of AComponent without freeing it.
  void RemoveComponent(TComponent* AComponent);
  /// Frees the owned components, last first, each taken out of the list before it is freed.
  void DestroyComponents();

  /// The state flags.
  TComponentState ComponentState() const { return FComponentState; }
  /// Whether csDesigning is set.
  bool IsDesigning() const { return FComponentState.Contains(csDesigning); }
  /// Whether csLoading is set: its description is being read.
  bool IsLoading() const { return FComponentState.Contains(csLoading); }
  /// Whether csDestroying is set.
  bool IsDestroying() const { return FComponentState.Contains(csDestroying); }
  /// Puts the component, and with Recursive the components it owns, in or out of design mode.
  void SetDesigning(bool Value, bool Recursive = true);
  /// Loading: set by the reader on every component of the tree it reads.
  void SetLoading(bool Value) { SetState(csLoading, Value); }
  /// Sets or clears one state flag.
  void SetState(TComponentStateFlag Flag, bool Value);

  /// Told once the description it was read from has been read completely; clears csLoading.
  /// An override calls its parent's.
  virtual void Loaded();
  /// The components that a description stores as this component's children, in stored order.
  /// The base stores none.
  virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root);
  /// The component that a description stores this one under (a control's parent). The reader
  /// calls SetParentComponent on each child it creates, before reading the child's properties.
  /// The base has none and ignores it.
  virtual TComponent* GetParentComponent() const { return nullptr; }
  /// See GetParentComponent.
  virtual void SetParentComponent(TComponent*) {}

  /// @{
  /// Design position of a component without a window of its own, stored as Left and Top.
  int32_t DesignLeft() const { return FDesignLeft; }
  int32_t DesignTop() const { return FDesignTop; }
  void SetDesignLeft(int32_t V) { FDesignLeft = V; }
  void SetDesignTop(int32_t V) { FDesignTop = V; }
  /// @}

  /// Defines Left and Top, the design position, stored when not 0.
  void DefineProperties(TFiler& Filer) override;

 protected:
  /// Runs when this component changes its name or leaves its owner: the owner's published field
  /// of that name follows.
  void SetReference(bool Enable);

 private:
  struct TNameIndex;
  void ValidateRename(const TComponent* AComponent, std::string_view NewName) const;
  void Destroying();
  void Insert(TComponent* AComponent, bool Notify);
  void IndexName(TComponent* AComponent);
  void UnindexName(TComponent* AComponent);
  void OwnsComponentsChanged();

  TComponent* FOwner = nullptr;
  std::string FName;
  std::vector<TComponent*> FComponents;
  std::unique_ptr<TNameIndex> FNames;   // named owned components by name, letter case ignored
  std::vector<TComponent*> FOwners;     // owned components that own components, in order
  uint64_t FOrder = 0;                  // rises with every insertion: sorts FComponents
  TComponentState FComponentState;
  int32_t FTag = 0;
  int32_t FDesignLeft = 0;
  int32_t FDesignTop = 0;
};

template <class F>
bool TComponent::ForEachNamed(std::string_view AName, F&& Visit) const {
  if (AName.empty()) {
    for (int32_t I = 0; I < ComponentCount(); ++I) {
      TComponent* C = Components(I);
      if (C->FName.empty() && Visit(C)) return true;
      if (C->ComponentCount() > 0 && C->ForEachNamed(AName, Visit)) return true;
    }
    return false;
  }
  TComponent* Named = FindComponentExact(AName);
  // The named one comes before the branches inserted after it, and before its own.
  for (size_t I = 0; I < FOwners.size(); ++I) {
    TComponent* Branch = FOwners[I];
    if (Named && Branch->FOrder >= Named->FOrder) {
      TComponent* Next = Named;
      Named = nullptr;
      if (Visit(Next)) return true;
      if (I >= FOwners.size()) break;
      Branch = FOwners[I];
    }
    if (Branch->ForEachNamed(AName, Visit)) return true;
  }
  return Named && Visit(Named);
}

/// TComponent::Create<T>: the factory that TClassDef gives component classes.
template <class T>
TComponent* CreateComponent(TComponent* Owner) {
  return TComponent::Create<T>(Owner);
}

}  // namespace cp
