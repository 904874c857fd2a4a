// The demo program: shows Form1 until its window is closed.
#include "app/Resources.h"
#include "app/Unit1.h"
#include <plexa/pins/PlexaBasicStreamTypes.h>
#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/widgetsets/WidgetSets.h>
#include <plexa/testcomponents/STestComponent.h>

// The unit list puts the resources and the pin framework ahead of Unit1Unit, and CreateForm needs
// TFORM1 registered by then. Form1 is created before Run, so the loop starts with its window's
// form already read.
int main() {
  return cp::RunProgram({&Project1ResourcesUnit, &plexa::PlexaPinsUnit,
                         &plexa::PlexaBasicStreamTypesUnit, &plexa::STestComponentUnit, &Unit1Unit},
                        [] {
                          cp::Application->Initialize();
                          cp::Application->CreateForm(Form1);
                          cp::Application->Run();
                        });
}
