// A program whose pins die after the pin framework: a global component owns components whose
// pins hold pending names, so they are freed during static destruction, once the program has
// left main. With "exit" it ends with exit(), and the framework is never finalised; with
// "return" main returns, and the framework is finalised first. Either way nothing may touch
// memory that is gone, which the sanitizer build reports; the exit status says whether the pins
// saw the framework as they should.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>

namespace {

class THolder : public cp::TComponent {
  CP_CLASS(THolder, cp::TComponent)

 public:
  explicit THolder(cp::TComponent* AOwner)
      : cp::TComponent(AOwner), Output(new plexa::TPXSourcePin(this)),
        Input(new plexa::TPXSinkPin(this)) {}
  ~THolder() override {
    cp::FreeAndNil(Output);
    cp::FreeAndNil(Input);
  }
  plexa::TPXSourcePin* Output;
  plexa::TPXSinkPin* Input;
};

}  // namespace

const cp::TClassInfo& THolder::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<THolder>("THolder")
                                         .Class("Output", &THolder::Output)
                                         .Class("Input", &THolder::Input)
                                         .Build();
  return Info;
}

namespace {

// Made before main, so destroyed after everything that main's run made.
cp::TComponent Global(nullptr);

int Fail(const char* What) {
  std::fprintf(stderr, "%s\n", What);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string Mode = argc > 1 ? argv[1] : "";
  if (Mode != "exit" && Mode != "return") return Fail("usage: pins_exit_program exit|return");
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit};
  Global.SetName("Global1");
  for (int I = 0; I < 3; ++I) {
    auto* H = cp::TComponent::Create<THolder>(&Global);
    H->SetName("Holder" + std::to_string(I));
    // Names of pins that never come: each pin keeps them pending to the end.
    H->Input->ConnectByName(nullptr, "Nowhere.Output", true, true);
    H->Output->ConnectByName(nullptr, "Nowhere" + std::to_string(I) + ".Input", true, true);
    H->Output->ConnectByName(nullptr, "Elsewhere.Input", true, true);
  }
  // One of them linked, and one freed while names are pending.
  auto* First = static_cast<THolder*>(Global.Components(0));
  auto* Last = static_cast<THolder*>(Global.Components(2));
  Last->Input->ConnectByName(nullptr, "Holder0.Output", true, true);
  if (First->Output->SinkCount() != 1) return Fail("the link was not made");
  Global.Components(1)->Free();
  // One sink name and two names of each remaining source.
  if (plexa::PendingLinks().size() != 5) return Fail("the names are not pending");
  std::fflush(stdout);
  if (Mode == "exit") std::exit(0);
  return 0;
}
