// The framework's resolution passes against the plain ones (LiteralPass.h) on random forms:
// links stored at either end or both, read in random order, pin lists, names across forms and
// names that never resolve, then renames, new and destroyed components, values sent, and
// handlers that rename or destroy components or raise while a pass runs. Both runs must make
// the same links in the same order with the same announcements, and write the same
// descriptions.
#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include <plexa/pins/tests/DemoForm.h>
#include <plexa/pins/tests/LiteralPass.h>
#include <plexa/pins/tests/Seams.h>

namespace plexa::test {
namespace {

class TDiffHost;

// What a run does and sees, shared by its handlers.
struct TRun {
  std::string Log;
  std::set<TDiffHost*> Alive;
  int NextSerial = 0;
  int Freeing = 0;  // a host is being freed: a trap must not free its owners under it
  std::mt19937 Rng;
  // A step that the next handler call performs, then forgets.
  std::function<void()> Trap;

  int Pick(int N) { return std::uniform_int_distribution<int>(0, N - 1)(Rng); }
  bool Chance(double P) { return std::bernoulli_distribution(P)(Rng); }
};
TRun* CurrentRun = nullptr;

std::string OwnerName(IPXPin* Pin) {
  auto* P = dynamic_cast<TPXPin*>(Pin);
  return P && P->OwnerComponent ? P->OwnerComponent->Name() : "?";
}

class TDiffSource : public TTestSourcePin {
  CP_CLASS(TDiffSource, TTestSourcePin)

 public:
  explicit TDiffSource(cp::TComponent* AOwner) : TTestSourcePin(AOwner, {}, {}) {}
  TPXHandlerResult HandleIntegerStream(IPXPin* Pin, int32_t Value, int32_t,
                                       TPXDispatchFlags Flags) override {
    CurrentRun->Log += OwnerComponent->Name() + ">" + OwnerName(Pin) + ":" + std::to_string(Value) +
                "/" + std::to_string(Flags.ToBits()) + " ";
    if (CurrentRun->Trap) {
      auto Step = std::move(CurrentRun->Trap);
      CurrentRun->Trap = nullptr;
      Step();
    }
    return {};
  }
};

class TDiffHost : public cp::TComponent {
  CP_CLASS(TDiffHost, cp::TComponent)

 public:
  explicit TDiffHost(cp::TComponent* AOwner)
      : cp::TComponent(AOwner), Output(new TDiffSource(this)), Input(new TTestSinkPin(this, {}, {})) {
    if (CurrentRun) {
      CurrentRun->Alive.insert(this);
      Serial = ++CurrentRun->NextSerial;
    }
  }
  ~TDiffHost() override {
    if (CurrentRun) CurrentRun->Alive.erase(this);
    cp::Free(Output);
    Output = nullptr;
    cp::Free(Input);
    Input = nullptr;
  }
  TDiffSource* Output;
  TTestSinkPin* Input;
  int Serial = 0;  // addresses are reused: steps name a host by its serial
};

}  // namespace

const cp::TClassInfo& TDiffSource::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TDiffSource>("TDiffSource").Build();
  return Info;
}
const cp::TClassInfo& TDiffHost::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TDiffHost>("TDiffHost")
                                         .Class("Output", &TDiffHost::Output)
                                         .Class("Input", &TDiffHost::Input)
                                         .Build();
  return Info;
}

namespace {

const char* const HostNames[] = {"H0", "H1", "H2", "H3", "H4", "H5"};
const char* const FormNames[] = {"Form1", "Form2"};

// A random reference to a pin of Kind ('K' sink, 'S' source) as it is stored.
std::string RandomName(TRun& R, char Kind, int Form) {
  const int Roll = R.Pick(10);
  if (Roll == 0) return Kind == 'S' ? "Nowhere.Output" : "Nowhere.Input";
  if (Roll == 1) return Kind == 'S' ? "Bank1.Pins._Pin1" : (R.Chance(0.5) ? "Bank1.Pins._Pin0" : "Bank1.Pins._Pin2");
  std::string Host = HostNames[R.Pick(6)];
  if (Roll == 2) Host[0] = 'h';  // names are compared with their letter case
  std::string N = Host + (Kind == 'S' ? ".Output" : ".Input");
  if (Roll <= 3) N = std::string(FormNames[1 - Form]) + "." + N;  // on the other form
  return N;
}

std::string HostObject(TRun& R, const std::string& Name, int Form) {
  std::string T = "  object " + Name + ": TDiffHost\n";
  if (R.Chance(0.6)) T += "    Input.SourcePin = " + RandomName(R, 'S', Form) + "\n";
  if (R.Chance(0.6)) {
    T += "    Output.SinkPins = (";
    for (int I = R.Pick(4); I >= 0; --I) T += "\n      " + RandomName(R, 'K', Form);
    T += ")\n";
  }
  return T + "  end\n";
}

std::string BankText(TRun& R, int Form) {
  std::string Pins = "(";
  const int Elements = 1 + R.Pick(4);
  for (int I = 0; I < Elements; ++I) {
    // Positions 0 and 2 are sinks, 1 a source; some elements do not fit their position.
    const char Kind = I == 1 ? 'S' : 'K';
    const int Roll = R.Pick(4);
    if (Roll == 0)
      Pins += "\n      nil";
    else if ((Kind == 'S') == (Roll != 3)) {
      Pins += "\n      Sinks\n      (";
      for (int J = R.Pick(3); J >= 0; --J) Pins += "\n        " + RandomName(R, 'K', Form);
      Pins += ")";
    } else {
      Pins += "\n      " + RandomName(R, 'S', Form);
    }
  }
  return BankObject(1 + R.Pick(4), Pins + ")");
}

std::string FormText(TRun& R, int Form) {
  std::vector<std::string> Objects;
  for (const char* N : HostNames)
    if (R.Chance(0.6)) Objects.push_back(HostObject(R, N, Form));
  if (R.Chance(0.5)) Objects.push_back(BankText(R, Form));
  std::shuffle(Objects.begin(), Objects.end(), R.Rng);
  std::string T = FormHead(FormNames[Form]);
  for (const std::string& O : Objects) T += O;
  return T + "end\n";
}

TDiffHost* RandomHost(TRun& R) {
  if (R.Alive.empty()) return nullptr;
  // By the positions from the form down, so that both runs pick the same one.
  const auto Key = [](const cp::TComponent* C) {
    std::vector<int32_t> K;
    for (; C->Owner(); C = C->Owner()) K.insert(K.begin(), C->ComponentIndex());
    K.insert(K.begin(), C->Name() == "Form1" ? 0 : 1);
    return K;
  };
  std::vector<TDiffHost*> All(R.Alive.begin(), R.Alive.end());
  std::sort(All.begin(), All.end(), [&](TDiffHost* A, TDiffHost* B) { return Key(A) < Key(B); });
  return All[static_cast<size_t>(R.Pick(static_cast<int>(All.size())))];
}

// The components under C with their links, read without running a pass.
void Tree(const cp::TComponent* C, std::string& Out) {
  for (int32_t I = 0; I < C->ComponentCount(); ++I) {
    const cp::TComponent* X = C->Components(I);
    Out += X->Name();
    if (auto* H = dynamic_cast<const TDiffHost*>(X))
      Out += "[" + LinkOwners(*H->Output) + "<" +
             (H->Input->SourcePin ? H->Input->SourcePin->OwnerComponent->Name() : "-") + "]";
    if (X->ComponentCount() > 0) {
      Out += "(";
      Tree(X, Out);
      Out += ")";
    }
    Out += " ";
  }
}

class ResolutionDiffTest : public DescriptionFixture {
 protected:
  void SetUp() override {
    DescriptionFixture::SetUp();
    cp::RegisterClass(TDiffHost::StaticClass());
  }
  void TearDown() override {
    DescriptionFixture::TearDown();
    cp::UnRegisterClass(TDiffHost::StaticClass());
  }

  static constexpr uint32_t Seeds = 300;

  // The scenario with the plain pass and lookup in place.
  std::string PlainScenario(uint32_t Seed, bool Design = false) {
    TLiteralResolution Literal;
    return Scenario(Seed, Design);
  }

  // Reads Text into a form that is designed from before its components come, as a designer's
  // are; some are not on the screen, so that run-time and design-time passes see other roots.
  cp::TCustomForm* ReadDesigning(const std::string& Text, bool OnScreen) {
    auto* Form = cp::TCustomForm::CreateNew<TPinDemoForm>(cp::Application);
    Forms.push_back(Form);
    Form->SetDesigning(true);
    if (!OnScreen) cp::Screen->RemoveForm(Form);
    cp::ReadComponentFromBytes(Form, Bytes(Text));
    return Form;
  }

  // One random scenario; answers what it saw. With Design, most forms are designed.
  std::string Scenario(uint32_t Seed, bool Design = false) {
    TRun R;
    R.Rng.seed(Seed);
    CurrentRun = &R;
    struct TReset {
      ~TReset() { CurrentRun = nullptr; }
    } Reset;
    std::vector<cp::TCustomForm*> Mine;
    const int FirstForm = R.Pick(2);
    for (int K = 0; K < 2; ++K) {
      const int F = K == 0 ? FirstForm : 1 - FirstForm;
      const std::string Text = FormText(R, F);
      try {
        if (Design && R.Chance(0.75))
          Mine.push_back(ReadDesigning(Text, R.Chance(0.6)));
        else
          Mine.push_back(Read(Text));
      } catch (const std::exception& E) {
        R.Log += std::string("read failed: ") + E.what() + "\n";
      }
    }
    R.Log += "\nread: " + PendingState() + "\n";
    for (int Step = 0; Step < 30; ++Step) {
      try {
        RandomStep(R, Mine, Step);
      } catch (const std::exception& E) {
        // A trap raises now and then, as a user's handler may: both passes must raise alike.
        R.Log += std::string("error: ") + E.what() + "\n";
      }
      R.Log += PendingState() + "\n";
      for (cp::TCustomForm* F : Mine) Tree(F, R.Log += F->Name() + ": ");
      R.Log += "\n";
    }
    R.Trap = nullptr;
    for (cp::TCustomForm* F : Mine) {
      try {
        R.Log += Text(cp::WriteComponentToBytes(F));
      } catch (const std::exception& E) {
        R.Log += std::string("write failed: ") + E.what() + "\n";
      }
    }
    for (cp::TCustomForm* F : Mine)
      for (int32_t I = 0; I < F->ComponentCount(); ++I)
        if (auto* H = dynamic_cast<TDiffHost*>(F->Components(I)))
          R.Log += F->Name() + "." + H->Name() + ": " + LinkOwners(*H->Output) + "\n";
    ++R.Freeing;
    for (cp::TCustomForm* F : Mine) Drop(F);
    return R.Log;
  }

  void RandomStep(TRun& R, const std::vector<cp::TCustomForm*>& Mine, int Step) {
      const int Kind = R.Pick(9);
      TDiffHost* H = RandomHost(R);
      if (Kind == 0 && H) {
        const std::string To = R.Chance(0.2) ? "" : HostNames[R.Pick(6)];
        try {
          H->SetName(To);
          R.Log += "renamed " + To + "\n";
        } catch (const cp::EComponentError&) {
        }
      } else if (Kind == 1 && H) {
        R.Log += "free " + H->Name() + "\n";
        ++R.Freeing;
        H->Free();
        --R.Freeing;
      } else if (Kind == 2 && !Mine.empty()) {
        auto* New = cp::TComponent::Create<TDiffHost>(Mine[static_cast<size_t>(R.Pick(static_cast<int>(Mine.size())))]);
        try {
          New->SetName(HostNames[R.Pick(6)]);
        } catch (const cp::EComponentError&) {
        }
        R.Log += "new " + New->Name() + "\n";
      } else if (Kind == 3 && H) {
        H->Output->SendData(Step, 0);
      } else if (Kind == 4 && H) {
        // A trap may free the host during either pass.
        R.Log += "count " + std::to_string(H->Output->SinkCount());
        if (R.Alive.count(H)) R.Log += H->Input->IsConnected() ? " linked" : " unlinked";
        R.Log += "\n";
      } else if (Kind == 5 && H) {
        // The next handler call renames or frees a host that is not part of that call, or
        // raises: in the announcement of a link that a pass makes, in a value sent.
        const int What = R.Pick(5);
        const bool Free = What < 2;
        const bool Raise = What == 4;
        const std::string To = HostNames[R.Pick(6)];
        const int Serial = H->Serial;
        R.Trap = [&R, Serial, Free, Raise, To] {
          if (Raise) {
            R.Log += "trap raises ";
            throw cp::EInvalidOperation("refused");
          }
          TDiffHost* H = nullptr;
          for (TDiffHost* X : R.Alive)
            if (X->Serial == Serial) H = X;
          if (!H || H->IsDestroying() || H->Owner()->IsDestroying() || (Free && R.Freeing))
            return;
          R.Log += "trap ";
          if (Free) {
            ++R.Freeing;
            H->Free();
            --R.Freeing;
          } else {
            try {
              H->SetName(To);
            } catch (const cp::EComponentError&) {
            }
          }
        };
      } else if (Kind == 6 && H) {
        H->Input->ConnectByName(nullptr, RandomName(R, 'S', 0), true, true);
      } else if (Kind == 8 && H) {
        // A host owned by a host: equal names at different depths, or in other letter case.
        auto* New = cp::TComponent::Create<TDiffHost>(H);
        std::string Name = HostNames[R.Pick(6)];
        if (R.Chance(0.3)) Name[0] = 'h';
        try {
          New->SetName(Name);
        } catch (const cp::EComponentError&) {
        }
        R.Log += "nested " + New->Name() + "\n";
      } else if (Kind == 7 && H) {
        const std::string Nm = RandomName(R, 'K', 0);
        H->Output->ConnectByName(nullptr, Nm, true, true);
      }
  }
};

TEST_F(ResolutionDiffTest, RandomFormsLinkAsThePlainPassLinksThem) {
  int Linked = 0, Raised = 0;
  for (uint32_t Seed = 1; Seed <= Seeds; ++Seed) {
    const std::string Plain = PlainScenario(Seed);
    const std::string Indexed = Scenario(Seed);
    ASSERT_EQ(Indexed, Plain) << "seed " << Seed;
    Linked += Plain.find(":0/3") != std::string::npos;
    Raised += Plain.find("trap raises") != std::string::npos;
  }
  // The scenarios link things and raise in handlers, or the comparison shows little.
  EXPECT_GT(Linked, 200);
  EXPECT_GT(Raised, 30);
}

// The same with forms being designed, whose passes search the application's forms (some not on
// the screen), mixed with forms that are not.
TEST_F(ResolutionDiffTest, DesignedFormsLinkAsThePlainPassLinksThem) {
  int Linked = 0;
  for (uint32_t Seed = 1; Seed <= Seeds; ++Seed) {
    const std::string Plain = PlainScenario(Seed, true);
    const std::string Indexed = Scenario(Seed, true);
    ASSERT_EQ(Indexed, Plain) << "seed " << Seed;
    Linked += Plain.find(":0/3") != std::string::npos;
  }
  EXPECT_GT(Linked, 200);
}

// The comparison catches a fault of the kind it is there for: a member whose retry ended with
// an error, no longer kept due, is left as it is while the plain pass settles it.
TEST_F(ResolutionDiffTest, CatchesAPlantedFault) {
  struct TPlant {
    TPlant() { detail::ForgetFailedRetries = true; }
    ~TPlant() { detail::ForgetFailedRetries = false; }
  } Plant;
  uint32_t Seed = 1;
  while (Seed <= Seeds && Scenario(Seed) == PlainScenario(Seed)) ++Seed;
  EXPECT_LE(Seed, Seeds) << "no scenario shows the fault";
}

}  // namespace
}  // namespace plexa::test
