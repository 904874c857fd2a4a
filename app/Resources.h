// The program's embedded resources: the form description TFORM1, converted from Unit1.dfm at
// build time, and the application icon MAINICON.
#pragma once

#include <plexa/platform/core/Units.h>

// Registers the resources at start-up and takes them back at the end.
extern const cp::TUnit Project1ResourcesUnit;
