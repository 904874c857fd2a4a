// Components: persistent objects with an owner, a name and owned components. An owner frees the
// components it owns when it is destroyed; a name is unique among the components of one owner.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <plexa/platform/core/Persistent.h>
#include <plexa/platform/core/Set.h>

namespace cp {

enum TComponentStateFlag : uint8_t { csLoading, csReading, csWriting, csDestroying, csDesigning };
using TComponentState = TSet<TComponentStateFlag, uint8_t>;

class TComponent : public TPersistent {
  CP_CLASS(TComponent, TPersistent)

 public:
  using TGetChildProc = std::function<void(TComponent*)>;

  // The virtual constructor: creates a T owned by Owner, then runs its AfterConstruction step
  // (which sees the object as a T). If that step fails the object is freed again.
  template <class T>
  static T* Create(TComponent* Owner) {
    return CreateWith<T>(Owner, [](T*) {});
  }
  // The same with Prepare(Obj) run between the constructor and AfterConstruction.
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

  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  // Runs after the constructor of the final class, through Create or the class's factory.
  virtual void AfterConstruction() {}
  // Marks the component and those it owns as destroying, then frees the owned components.
  void BeforeDestruction() override;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  // A valid identifier (or empty), unique among the owner's components regardless of letter
  // case; otherwise raises EComponentError and changes nothing. Sets the owner's published field
  // of the new name to this component (and clears the one of the old name).
  void SetName(const std::string& NewName);
  int32_t Tag() const { return FTag; }
  void SetTag(int32_t Value) { FTag = Value; }

  int32_t ComponentCount() const { return static_cast<int32_t>(FComponents.size()); }
  // Raises EListError for a position outside 0 .. ComponentCount - 1.
  TComponent* Components(int32_t Index) const;
  int32_t ComponentIndex() const;
  // An owned component by name, ignoring letter case, or nullptr.
  TComponent* FindComponent(std::string_view AName) const;

  // Takes AComponent into this component's ownership (out of its previous owner's).
  void InsertComponent(TComponent* AComponent);
  // Gives up ownership of AComponent without freeing it.
  void RemoveComponent(TComponent* AComponent);
  // Frees the owned components, last first, each taken out of the list before it is freed.
  void DestroyComponents();

  TComponentState ComponentState() const { return FComponentState; }
  bool IsDesigning() const { return FComponentState.Contains(csDesigning); }
  bool IsLoading() const { return FComponentState.Contains(csLoading); }
  bool IsDestroying() const { return FComponentState.Contains(csDestroying); }
  // Puts the component, and with Recursive the components it owns, in or out of design mode.
  void SetDesigning(bool Value, bool Recursive = true);
  // Loading: set by the reader on every component of the tree it reads.
  void SetLoading(bool Value) { SetState(csLoading, Value); }
  void SetState(TComponentStateFlag Flag, bool Value);

  // Told once the description it was read from has been read completely; clears csLoading.
  virtual void Loaded();
  // The components that a description stores as this component's children, in stored order.
  // The base stores none.
  virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root);
  // The component that a description stores this one under (a control's parent). The reader
  // calls SetParentComponent on each child it creates, before reading the child's properties.
  // The base has none and ignores it.
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent*) {}

  // Design position of a component without a window of its own, stored as Left and Top.
  int32_t DesignLeft() const { return FDesignLeft; }
  int32_t DesignTop() const { return FDesignTop; }
  void SetDesignLeft(int32_t V) { FDesignLeft = V; }
  void SetDesignTop(int32_t V) { FDesignTop = V; }

  void DefineProperties(TFiler& Filer) override;

 protected:
  // Runs when this component changes its name or leaves its owner: the owner's published field
  // of that name follows.
  void SetReference(bool Enable);

 private:
  void ValidateRename(const TComponent* AComponent, std::string_view NewName) const;
  void Destroying();

  TComponent* FOwner = nullptr;
  std::string FName;
  std::vector<TComponent*> FComponents;
  TComponentState FComponentState;
  int32_t FTag = 0;
  int32_t FDesignLeft = 0;
  int32_t FDesignTop = 0;
};

template <class T>
TComponent* CreateComponent(TComponent* Owner) {
  return TComponent::Create<T>(Owner);
}

}  // namespace cp
