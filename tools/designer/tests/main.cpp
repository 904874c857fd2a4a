#include <gtest/gtest.h>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/testcomponents/STestComponent.h>

#include "TestClasses.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The framework as the designer starts it: no widget set, the project's components and the
  // tests' own registered.
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit,
                       &plexa::STestComponentUnit};
  plexa::RegisterTestComponents();
  designer::test::RegisterTestClasses();
  return RUN_ALL_TESTS();
}
