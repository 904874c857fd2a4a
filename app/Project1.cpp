// The demo program: shows Form1 until its window is closed.
#include "app/Resources.h"
#include "app/Unit1.h"
#include "pins/PlexaBasicStreamTypes.h"
#include "pins/PlexaPins.h"
#include "platform/forms/Forms.h"
#include "platform/widgetsets/WidgetSets.h"
#include "testcomponents/STestComponent.h"

int main() {
  return cp::RunProgram({&Project1ResourcesUnit, &plexa::PlexaPinsUnit,
                         &plexa::PlexaBasicStreamTypesUnit, &plexa::STestComponentUnit, &Unit1Unit},
                        [] {
                          cp::Application->Initialize();
                          cp::Application->CreateForm(Form1);
                          cp::Application->Run();
                        });
}
