/// @file
/// Planted faults: every declaration named Planted... lacks what the check asks for.
#pragma once

#define PLANTED_MACRO 1

/// What the fixture declares.
namespace fixture {

/// A documented class with undocumented members.
class TPartly {
 public:
  void PlantedFunction();
  int PlantedField = 0;
  /// Half its parameters: @param A the first.
  void PlantedParams(int A, int PlantedParameter);
  /// A documented enumeration with one bare enumerator.
  enum TKind {
    kDocumented,  ///< has a comment
    kPlantedEnumerator,
  };

 protected:
  int PlantedProtected = 0;

 private:
  int NotPlanted = 0;
};

class TPlantedClass {
 public:
  /// Documented, in a class that is not.
  void Documented();
};

void PlantedFreeFunction();

namespace detail {
void NotPlantedEither();
}  // namespace detail

}  // namespace fixture
