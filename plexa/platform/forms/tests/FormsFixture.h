// A started forms layer (Application, Screen) on a headless widget set, for one test.
#pragma once

#include <gtest/gtest.h>

#include <plexa/platform/core/Units.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/widgetsets/headless/HeadlessWidgetSet.h>

namespace cp {

class FormsFixture : public ::testing::Test {
 protected:
  TUnitScope Units{&FormsUnit};
  THeadlessWidgetSet WS;
  TWidgetSetScope Installed{WS};
};

}  // namespace cp
