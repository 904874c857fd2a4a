// A clock's source pin linked to a progress bar's sink pin; the bar follows the values sent and
// a meter of the program's own, with a published property, scales them.
#include <cstdint>
#include <cstdio>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/testcomponents/STestComponent.h>
#include <plexa/Version.h>

namespace {

// A component class defined here, as a component author writes one.
class TMeter : public plexa::TSTestProgressComponent {
  CP_CLASS(TMeter, plexa::TSTestProgressComponent)

 public:
  using TSTestProgressComponent::TSTestProgressComponent;

  int32_t Scale() const { return FScale; }
  void SetScale(int32_t Value) { FScale = Value; }
  int32_t Reading() const { return Position() * FScale; }

 private:
  int32_t FScale = 1;
};

}  // namespace

const cp::TClassInfo& TMeter::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TMeter>("TMeter").Int("Scale", &TMeter::Scale, &TMeter::SetScale).Build();
  return Info;
}

int main() {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::STestComponentUnit};
  auto* Form = cp::TCustomForm::CreateNew<cp::TForm>(cp::Application);
  auto* Clock = cp::TComponent::Create<plexa::TSTestClockComponent>(Form);
  auto* Meter = cp::TComponent::Create<TMeter>(Form);
  Meter->SetScale(10);

  const bool Linked = Meter->Input()->Connect(Clock->Output());
  Clock->Output()->SendData(60, 0);
  std::printf("Plexa %s; linked: %s, position: %d, reading: %d\n", PLX_VERSION_STRING,
              Linked ? "yes" : "no", Meter->Position(), Meter->Reading());
  cp::Free(Form);
  return Linked && Meter->Position() == 60 && Meter->Reading() == 600 ? 0 : 1;
}
