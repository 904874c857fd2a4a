// A small set of enumeration members held in a fixed-width bit mask: member N is bit N.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace cp {

template <class E, class Bits = uint32_t>
class TSet {
  static_assert(std::is_enum_v<E>);
  static_assert(std::is_unsigned_v<Bits>);

 public:
  using TBits = Bits;

  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> Members) {
    for (E M : Members) FBits |= Bit(M);
  }
  static constexpr TSet FromBits(Bits B) {
    TSet S;
    S.FBits = B;
    return S;
  }

  constexpr Bits ToBits() const { return FBits; }
  constexpr bool Contains(E M) const { return (FBits & Bit(M)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TSet& Include(E M) {
    FBits |= Bit(M);
    return *this;
  }
  constexpr TSet& Exclude(E M) {
    FBits &= static_cast<Bits>(~Bit(M));
    return *this;
  }

  friend constexpr TSet operator|(TSet A, TSet B) { return FromBits(A.FBits | B.FBits); }
  friend constexpr TSet operator&(TSet A, TSet B) { return FromBits(A.FBits & B.FBits); }
  friend constexpr bool operator==(TSet A, TSet B) = default;

 private:
  static constexpr Bits Bit(E M) { return static_cast<Bits>(Bits{1} << static_cast<unsigned>(M)); }
  Bits FBits = 0;
};

}  // namespace cp
