/// @file
/// A header whose every public declaration has a comment: the check passes it.
#pragma once

/// What the fixture declares.
namespace fixture {

/// A documented class.
class TDocumented {
 public:
  /// Links to Other.
  /// @param Other the pin to link to; nil drops the link.
  /// @param AddPending keep a name that matches nothing.
  /// @return whether the link exists afterwards.
  bool Link(int Other, bool AddPending);
  int Count = 0;  ///< how many links there are

  /// Kinds, each documented.
  enum TKind {
    kOne,  ///< the first
    kTwo,  ///< the second
  };

 private:
  int NotPlanted = 0;
};

namespace detail {
void NotPlantedEither();
}  // namespace detail

}  // namespace fixture
