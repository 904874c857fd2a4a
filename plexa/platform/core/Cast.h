// dynamic_cast with its answers kept. What dynamic_cast answers for an object depends only on the
// type of the most derived object and on which subobject of it the pointer designates (an object
// may hold two subobjects of the type cast from, and their answers differ), so both are the key
// and the answer found is reused, as an offset, for every subobject with that key. Lookups of
// pins by name cast every object that a component publishes; walking the class hierarchy each
// time was a tenth of reading a form.
//
// While a constructor or destructor runs, the object counts as that constructor's class, whose
// virtual bases inside a larger object are not where they are in a complete one: an object under
// construction that is cast to a type reached through a virtual base takes dynamic_cast.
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
    std::ptrdiff_t FromTop = 0;  // where Obj lies in the most derived object
    std::ptrdiff_t Offset = 0;   // from Obj to the answer
    bool Found = false;
  };
  // Direct-mapped, per thread: a miss only costs the dynamic_cast it replaces.
  thread_local TEntry Cache[32];
  const std::type_info* Type = &typeid(*Obj);
  const std::ptrdiff_t FromTop = reinterpret_cast<const volatile char*>(Obj) -
                                 static_cast<const volatile char*>(dynamic_cast<const volatile void*>(Obj));
  TEntry& E = Cache[((reinterpret_cast<std::uintptr_t>(Type) >> 4) +
                     static_cast<std::uintptr_t>(FromTop) / sizeof(void*)) %
                    32];
  if (E.Type != Type || E.FromTop != FromTop) {
    To* R = dynamic_cast<To*>(Obj);
    E.Type = Type;
    E.FromTop = FromTop;
    E.Found = R != nullptr;
    E.Offset = R ? reinterpret_cast<const char*>(R) - reinterpret_cast<const char*>(Obj) : 0;
  }
  return E.Found ? reinterpret_cast<To*>(reinterpret_cast<char*>(Obj) + E.Offset) : nullptr;
}

}  // namespace cp
