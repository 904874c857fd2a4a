// A started forms layer (Application, Screen) on a headless widget set, for one test.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/Units.h"
#include "platform/forms/Forms.h"
#include "platform/widgetsets/headless/HeadlessWidgetSet.h"

namespace cp {

class FormsFixture : public ::testing::Test {
 protected:
  TUnitScope Units{&FormsUnit};
  THeadlessWidgetSet WS;
  TWidgetSetScope Installed{WS};
};

}  // namespace cp
