// dynamic_cast with its answers kept per dynamic type. What dynamic_cast answers for an object
// depends only on the object's dynamic type (the class whose constructor or destructor is
// running, while one is) and on which subobject the pointer designates, so the offset it finds
// can be reused for every object of that type. Lookups of pins by name cast every object that a
// component publishes; walking the class hierarchy each time was a tenth of reading a form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace cp {

template <class To, class From>
To* CachedCast(From* Obj) {
  if (!Obj) return nullptr;
  struct TEntry {
    const std::type_info* Type = nullptr;
    std::ptrdiff_t Offset = 0;
    bool Found = false;
  };
  // Direct-mapped, per thread: a miss only costs the dynamic_cast it replaces.
  thread_local TEntry Cache[32];
  const std::type_info* Type = &typeid(*Obj);
  TEntry& E = Cache[(reinterpret_cast<std::uintptr_t>(Type) >> 4) % 32];
  if (E.Type != Type) {
    To* R = dynamic_cast<To*>(Obj);
    E.Type = Type;
    E.Found = R != nullptr;
    E.Offset = R ? reinterpret_cast<const char*>(R) - reinterpret_cast<const char*>(Obj) : 0;
  }
  return E.Found ? reinterpret_cast<To*>(reinterpret_cast<char*>(Obj) + E.Offset) : nullptr;
}

}  // namespace cp
