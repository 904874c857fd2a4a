/// @file
/// Method pointers: a code part and an object part, like the events and stream handlers of the
/// component model. A method pointer whose code part is null is absent ("unassigned") and is
/// never called. Binding a virtual member function calls it virtually, so the override of the
/// object's actual class runs.
#pragma once

#include <utility>

namespace cp {

class TObject;

/// The untyped form of any method pointer, as published method properties hand it around.
struct TMethod {
  /// The code part's untyped form.
  using TCode = void (*)();
  TCode Code = nullptr;     ///< null: unassigned
  TObject* Data = nullptr;  ///< the object the code is called for

  /// Assigned: the code part is not null.
  explicit operator bool() const { return Code != nullptr; }
  /// Equal when both parts are.
  friend bool operator==(const TMethod&, const TMethod&) = default;
};

/// A method pointer of a given signature, such as `TMethodPtr<void(TObject* Sender)>`.
template <class Signature>
class TMethodPtr;

/// A method pointer: a member function bound to the object it is called for. Copying it is
/// cheap; it owns nothing, so the object must outlive the calls.
template <class R, class... Args>
class TMethodPtr<R(Args...)> {
 public:
  /// The code part: a function that calls the bound member function for its object.
  using TThunk = R (*)(TObject*, Args...);

  /// Unassigned.
  constexpr TMethodPtr() = default;
  /// Unassigned, so that `{}` and `nullptr` clear one.
  constexpr TMethodPtr(std::nullptr_t) {}

  /// Binds member function Member of class T (derived from TObject) to Obj:
  /// `TNotifyEvent::Bind<&TForm1::Clicked>(this)`.
  template <auto Member, class T>
  static TMethodPtr Bind(T* Obj) {
    TMethodPtr M;
    M.FCode = &Thunk<Member, T>;
    M.FData = Obj;  // implicit upcast: T derives from TObject
    return M;
  }

  /// Assigned: the code part is not null.
  explicit operator bool() const { return FCode != nullptr; }
  /// The object part.
  TObject* Object() const { return FData; }
  /// The code part.
  TThunk Code() const { return FCode; }

  /// Calls the member function. Only for an assigned pointer: test it first where it may be
  /// unassigned (`if (OnChange) OnChange(this);`).
  R operator()(Args... A) const { return FCode(FData, std::forward<Args>(A)...); }

  /// The untyped form, for published method properties.
  TMethod ToMethod() const { return {reinterpret_cast<TMethod::TCode>(FCode), FData}; }
  /// Back from the untyped form. The caller vouches that M was made from a method pointer of
  /// this same signature.
  static TMethodPtr FromMethod(const TMethod& M) {
    TMethodPtr P;
    P.FCode = reinterpret_cast<TThunk>(M.Code);
    P.FData = M.Data;
    return P;
  }

  /// Equal when both parts are.
  friend bool operator==(const TMethodPtr&, const TMethodPtr&) = default;

 private:
  template <auto Member, class T>
  static R Thunk(TObject* Obj, Args... A) {
    return (static_cast<T*>(Obj)->*Member)(std::forward<Args>(A)...);
  }

  TThunk FCode = nullptr;
  TObject* FData = nullptr;
};

/// The usual event: a notification with its sender.
using TNotifyEvent = TMethodPtr<void(TObject* Sender)>;

}  // namespace cp
