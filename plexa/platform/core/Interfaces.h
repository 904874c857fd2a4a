/// @file
/// The base interface. Interfaces derive from IUnknown virtually, so an object that implements
/// several of them has one IUnknown and answers every QueryInterface through one virtual function.
#pragma once

#include <cstdint>

#include <plexa/platform/core/Guid.h>

namespace cp {

/// What QueryInterface answers.
using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;  ///< the interface was found
/// The object does not implement the interface.
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

/// The interface every interface derives from (virtually). An interface is a class of pure
/// virtual functions with a static member `IID`, the GUID that identifies it; a class lists the
/// interfaces it implements in CP_CLASS, and TObject::GetInterface answers them.
class IUnknown {
 public:
  /// The identifier of IUnknown itself.
  static constexpr TGUID IID = MakeGUID("{00000000-0000-0000-C000-000000000046}");

  /// On success stores a pointer to the requested interface (as that interface type) in *Obj and
  /// answers S_OK; otherwise stores nullptr and answers E_NOINTERFACE.
  virtual HRESULT QueryInterface(const TGUID& IID, void** Obj) = 0;
  /// Reference counting, for implementations that free themselves; pins count nothing and
  /// answer 1.
  virtual int32_t AddRef() = 0;
  /// The other half of AddRef.
  virtual int32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

/// The interface I of Obj, or nullptr (also for a nil Obj): Obj->QueryInterface(I::IID) typed
/// as I. A stream handler asks its sink pin for the stream's interface this way.
template <class I>
I* Supports(IUnknown* Obj) {
  if (!Obj) return nullptr;
  void* P = nullptr;
  if (Obj->QueryInterface(I::IID, &P) != S_OK) return nullptr;
  return static_cast<I*>(P);
}

}  // namespace cp
