#include <gtest/gtest.h>

#include <plexa/platform/forms/Forms.h>
#include <plexa/testcomponents/STestComponent.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The application, the screen and the pending registries exist for every test.
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit,
                       &plexa::STestComponentUnit};
  return RUN_ALL_TESTS();
}
