/// @file
/// A small set of enumeration members held in a fixed-width bit mask: member N is bit N.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace cp {

/// A set of members of enumeration E, held in the unsigned type Bits (member N is bit N, so E's
/// members must be below the bits' width): `TPXDispatchFlags{dfLinked, dfLast}`.
template <class E, class Bits = uint32_t>
class TSet {
  static_assert(std::is_enum_v<E>);
  static_assert(std::is_unsigned_v<Bits>);

 public:
  /// The bit mask's type.
  using TBits = Bits;

  /// The empty set.
  constexpr TSet() = default;
  /// The set of Members.
  constexpr TSet(std::initializer_list<E> Members) {
    for (E M : Members) FBits |= Bit(M);
  }
  /// The set whose mask is B.
  static constexpr TSet FromBits(Bits B) {
    TSet S;
    S.FBits = B;
    return S;
  }

  /// The mask.
  constexpr Bits ToBits() const { return FBits; }
  /// Whether M is a member.
  constexpr bool Contains(E M) const { return (FBits & Bit(M)) != 0; }
  /// Whether the set has no members.
  constexpr bool Empty() const { return FBits == 0; }
  /// Adds M; answers the set, so that calls chain.
  constexpr TSet& Include(E M) {
    FBits |= Bit(M);
    return *this;
  }
  /// Takes M out; answers the set.
  constexpr TSet& Exclude(E M) {
    FBits &= static_cast<Bits>(~Bit(M));
    return *this;
  }

  /// The union.
  friend constexpr TSet operator|(TSet A, TSet B) { return FromBits(A.FBits | B.FBits); }
  /// The intersection.
  friend constexpr TSet operator&(TSet A, TSet B) { return FromBits(A.FBits & B.FBits); }
  /// Equal when the members are.
  friend constexpr bool operator==(TSet A, TSet B) = default;

 private:
  static constexpr Bits Bit(E M) { return static_cast<Bits>(Bits{1} << static_cast<unsigned>(M)); }
  Bits FBits = 0;
};

}  // namespace cp
