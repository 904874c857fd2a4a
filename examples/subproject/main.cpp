// A clock's source pin linked to a progress bar's sink pin; the bar follows the values sent.
#include <cstdio>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/testcomponents/STestComponent.h>

int main() {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::STestComponentUnit};
  auto* Form = cp::TCustomForm::CreateNew<cp::TForm>(cp::Application);
  auto* Clock = cp::TComponent::Create<plexa::TSTestClockComponent>(Form);
  auto* Bar = cp::TComponent::Create<plexa::TSTestProgressComponent>(Form);

  const bool Linked = Bar->Input()->Connect(Clock->Output());
  Clock->Output()->SendData(60, 0);
  std::printf("linked: %s, position: %d\n", Linked ? "yes" : "no", Bar->Position());
  cp::Free(Form);
  return Linked && Bar->Position() == 60 ? 0 : 1;
}
