// The base interface. Interfaces derive from IUnknown virtually, so an object that implements
// several of them has one IUnknown and answers every QueryInterface through one virtual function.
#pragma once

#include <cstdint>

#include <plexa/platform/core/Guid.h>

namespace cp {

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

class IUnknown {
 public:
  static constexpr TGUID IID = MakeGUID("{00000000-0000-0000-C000-000000000046}");

  // On success stores a pointer to the requested interface (as that interface type) in *Obj and
  // answers S_OK; otherwise stores nullptr and answers E_NOINTERFACE.
  virtual HRESULT QueryInterface(const TGUID& IID, void** Obj) = 0;
  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

// The interface I of Obj, or nullptr: Obj->QueryInterface(I::IID) typed as I.
template <class I>
I* Supports(IUnknown* Obj) {
  if (!Obj) return nullptr;
  void* P = nullptr;
  if (Obj->QueryInterface(I::IID, &P) != S_OK) return nullptr;
  return static_cast<I*>(P);
}

}  // namespace cp
