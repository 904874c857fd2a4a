#include <gtest/gtest.h>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The application, the screen and the pending registries exist for every test.
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit};
  return RUN_ALL_TESTS();
}
