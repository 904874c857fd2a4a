// Method pointers: a code part and an object part, like the events and stream handlers of the
// component model. A method pointer whose code part is null is absent ("unassigned") and is
// never called. Binding a virtual member function calls it virtually, so the override of the
// object's actual class runs.
#pragma once

#include <utility>

namespace cp {

class TObject;

// The untyped form of any method pointer, as published method properties hand it around.
struct TMethod {
  using TCode = void (*)();
  TCode Code = nullptr;
  TObject* Data = nullptr;

  explicit operator bool() const { return Code != nullptr; }
  friend bool operator==(const TMethod&, const TMethod&) = default;
};

template <class Signature>
class TMethodPtr;

template <class R, class... Args>
class TMethodPtr<R(Args...)> {
 public:
  using TThunk = R (*)(TObject*, Args...);

  constexpr TMethodPtr() = default;
  constexpr TMethodPtr(std::nullptr_t) {}

  // Binds member function Member of class T (derived from TObject) to Obj.
  template <auto Member, class T>
  static TMethodPtr Bind(T* Obj) {
    TMethodPtr M;
    M.FCode = &Thunk<Member, T>;
    M.FData = Obj;  // implicit upcast: T derives from TObject
    return M;
  }

  // Assigned: the code part is not null.
  explicit operator bool() const { return FCode != nullptr; }
  TObject* Object() const { return FData; }
  TThunk Code() const { return FCode; }

  R operator()(Args... A) const { return FCode(FData, std::forward<Args>(A)...); }

  TMethod ToMethod() const { return {reinterpret_cast<TMethod::TCode>(FCode), FData}; }
  // The caller vouches that M was made from a method pointer of this same signature.
  static TMethodPtr FromMethod(const TMethod& M) {
    TMethodPtr P;
    P.FCode = reinterpret_cast<TThunk>(M.Code);
    P.FData = M.Data;
    return P;
  }

  friend bool operator==(const TMethodPtr&, const TMethodPtr&) = default;

 private:
  template <auto Member, class T>
  static R Thunk(TObject* Obj, Args... A) {
    return (static_cast<T*>(Obj)->*Member)(std::forward<Args>(A)...);
  }

  TThunk FCode = nullptr;
  TObject* FData = nullptr;
};

// The usual event: a notification with its sender.
using TNotifyEvent = TMethodPtr<void(TObject* Sender)>;

}  // namespace cp
