// Plugins the designer refuses, one per definition: PLX_COPY exports the class registry's own
// function, as a plugin carrying Plexa's static libraries does; PLX_UNLINKED links no Plexa
// library; PLX_CLASH registers a class of its own under the name of a registered one; PLX_SAME
// registers only a class the designer has already.
#include <plexa/platform/core/Component.h>
#include <plexa/platform/forms/DesignPlugin.h>
#if defined(PLX_SAME)
#include <plexa/testcomponents/STestComponent.h>
#endif

#if defined(PLX_COPY)
namespace cp {
void RegisterClass(const TClassInfo&) {}
}  // namespace cp
#endif

#if defined(PLX_CLASH)
namespace {
class TImpostor : public cp::TComponent {
  CP_CLASS(TImpostor, cp::TComponent)

 public:
  explicit TImpostor(cp::TComponent* AOwner) : TComponent(AOwner) {}
};
}  // namespace

const cp::TClassInfo& TImpostor::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TImpostor>("TSTestClockComponent").Build();
  return Info;
}
#endif

PLX_DESIGNER_PLUGIN {
#if defined(PLX_CLASH)
  cp::RegisterClass(TImpostor::StaticClass());
#elif defined(PLX_SAME)
  cp::RegisterClass(plexa::TSTestClockComponent::StaticClass());
#endif
}
