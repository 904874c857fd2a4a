// Forms and data modules read from their embedded descriptions and written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <plexa/platform/forms/Controls.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/forms/Resources.h>
#include <plexa/platform/forms/Timer.h>
#include <plexa/platform/forms/tests/FormsFixture.h>
#include <plexa/platform/streaming/FormStreaming.h>

namespace cp {
namespace {

// Where the probes report; null between tests, so a probe read then records nothing.
std::vector<std::string>* Seen = nullptr;

// Notes, once read, whether the screen lists the form or module it was read into.
class TScreenProbe : public TComponent {
  CP_CLASS(TScreenProbe, TComponent)
 public:
  using TComponent::TComponent;
  // Runs when reading has finished but CreateForm has not yet returned, so it sees the screen as
  // the object being read finds it.
  void Loaded() override {
    TComponent::Loaded();
    bool Listed = false;
    // The owner may be a form or a module, so both lists are searched for its address.
    for (int32_t I = 0; I < Screen->CustomFormCount(); ++I)
      Listed = Listed || Screen->CustomForms(I) == Owner();
    for (int32_t I = 0; I < Screen->DataModuleCount(); ++I)
      Listed = Listed || Screen->DataModules(I) == Owner();
    if (Seen) Seen->push_back(Name() + (Listed ? " listed" : " not listed"));
  }
};

// The reader fills these pointers by matching component names with the fields registered in
// StaticClass. The form owns the components, so the pointers must not be deleted through the
// class.
class TDemoForm : public TForm {
  CP_CLASS(TDemoForm, TForm)
 public:
  using TForm::TForm;
  TLabel* Label1 = nullptr;
  TProgressBar* ProgressBar1 = nullptr;
  TTimer* Timer1 = nullptr;
  TScreenProbe* Probe1 = nullptr;
};

// Adds no fields of its own: components from either description land in the ancestor's pointers.
class TDemoForm2 : public TDemoForm {
  CP_CLASS(TDemoForm2, TDemoForm)
 public:
  using TDemoForm::TDemoForm;
};

class TDemoModule : public TDataModule {
  CP_CLASS(TDemoModule, TDataModule)
 public:
  using TDataModule::TDataModule;
  TTimer* Timer1 = nullptr;
  TScreenProbe* Probe1 = nullptr;
};

}  // namespace

const TClassInfo& TScreenProbe::StaticClass() {
  static const TClassInfo Info = TClassDef<TScreenProbe>("TScreenProbe").Build();
  return Info;
}
const TClassInfo& TDemoForm::StaticClass() {
  // The strings must equal the object names in the description, since the name is what links a
  // component to its field.
  static const TClassInfo Info = TClassDef<TDemoForm>("TDemoForm")
                                     .Field("Label1", &TDemoForm::Label1)
                                     .Field("ProgressBar1", &TDemoForm::ProgressBar1)
                                     .Field("Timer1", &TDemoForm::Timer1)
                                     .Field("Probe1", &TDemoForm::Probe1)
                                     .Build();
  return Info;
}
const TClassInfo& TDemoForm2::StaticClass() {
  static const TClassInfo Info = TClassDef<TDemoForm2>("TDemoForm2").Build();
  return Info;
}
const TClassInfo& TDemoModule::StaticClass() {
  static const TClassInfo Info = TClassDef<TDemoModule>("TDemoModule")
                                     .Field("Timer1", &TDemoModule::Timer1)
                                     .Field("Probe1", &TDemoModule::Probe1)
                                     .Build();
  return Info;
}

namespace {

// The demo form's stored content, its pins left out.
constexpr const char* DemoText =
    "object Form1: TDemoForm\n"
    "  Left = 421\n"
    "  Top = 207\n"
    "  Width = 471\n"
    "  Height = 232\n"
    "  Caption = 'Form1'\n"
    "  Color = clBtnFace\n"
    "  Font.Charset = DEFAULT_CHARSET\n"
    "  Font.Color = clWindowText\n"
    "  Font.Height = -11\n"
    "  Font.Name = 'MS Sans Serif'\n"
    "  Font.Style = []\n"
    "  OldCreateOrder = False\n"
    "  PixelsPerInch = 96\n"
    "  TextHeight = 13\n"
    "  object Label1: TLabel\n"
    "    Left = 272\n"
    "    Top = 48\n"
    "    Width = 6\n"
    "    Height = 13\n"
    "    Caption = '0'\n"
    "  end\n"
    "  object ProgressBar1: TProgressBar\n"
    "    Left = 83\n"
    "    Top = 112\n"
    "    Width = 289\n"
    "    Height = 16\n"
    "    Min = 0\n"
    "    Max = 100\n"
    "    TabOrder = 0\n"
    "  end\n"
    "  object Timer1: TTimer\n"
    "    Interval = 20\n"
    "    Left = 216\n"
    "    Top = 40\n"
    "  end\n"
    "end\n";

// Copies the bytes into a vector, so they can be compared with a writer's result and do not depend
// on the resource staying registered.
std::vector<uint8_t> Stored(const char* Name) {
  std::span<const uint8_t> S = LoadResource(Name);
  return {S.begin(), S.end()};
}

class DescriptionTest : public FormsFixture {
 protected:
  // Turns the readable form into the binary one the reader expects. Registering a name again puts
  // the new description in place of the old, which some tests use to read the same class twice.
  void Register(const char* Name, const std::string& Text) {
    std::vector<uint8_t> Bytes = ObjectTextToBinary(Text);
    RegisterResource(Name, Bytes);
    Registered.push_back(Name);
  }
  void TearDown() override {
    // Resources outlive a single test, so each name is taken out again; otherwise the next test
    // would find this one's description. A name registered twice in a test is listed, and passed
    // here, twice.
    for (const std::string& N : Registered) UnregisterResource(N);
    Seen = nullptr;
  }
  std::vector<std::string> Registered;
  std::vector<std::string> Notes;
};

TEST_F(DescriptionTest, DemoFormReadAndWrittenBackGivesTheSameBytes) {
  Register("TDEMOFORM", DemoText);
  TDemoForm* Form = nullptr;
  Application->CreateForm(Form);
  ASSERT_NE(Form, nullptr);
  EXPECT_EQ(Form->Name(), "Form1");
  EXPECT_EQ(Application->MainForm(), Form);
  // The rectangle holds edges and not sizes: 421 + 471 = 892 and 207 + 232 = 439.
  EXPECT_EQ(Form->BoundsRect(), (TRect{421, 207, 892, 439}));
  EXPECT_EQ(Form->Font()->Size(), 8);
  ASSERT_NE(Form->Label1, nullptr);
  ASSERT_NE(Form->ProgressBar1, nullptr);
  ASSERT_NE(Form->Timer1, nullptr);
  EXPECT_EQ(Form->Label1->Parent(), Form);
  EXPECT_EQ(Form->ProgressBar1->Parent(), Form);
  // The stored size of 6 by 13 equals the measured size of "0", so the label's resizing after
  // reading changes nothing here.
  EXPECT_EQ(Form->Label1->BoundsRect(), (TRect{272, 48, 278, 61}));
  EXPECT_EQ(Form->ProgressBar1->Max(), 100);
  EXPECT_EQ(Form->ProgressBar1->TabOrder(), 0);
  EXPECT_EQ(Form->Timer1->Interval(), 20);
  // A timer has no bounds; its stored Left and Top are only its place in the designer, kept so
  // that writing gives them back.
  EXPECT_EQ(Form->Timer1->DesignLeft(), 216);
  EXPECT_EQ(Form->Timer1->DesignTop(), 40);
  EXPECT_FALSE(Form->Timer1->Running());  // no OnTimer yet
  for (TComponent* C : {static_cast<TComponent*>(Form), static_cast<TComponent*>(Form->Label1)})
    EXPECT_FALSE(C->IsLoading());

  // Comparing bytes also covers order and encoding, not just values. It would fail if reading
  // changed a property or if a default were written.
  EXPECT_EQ(WriteComponentToBytes(Form), Stored("TDEMOFORM"));
}

TEST_F(DescriptionTest, LabelTakesTheSizeOfItsTextOnceReadUnlessAutoSizeIsOff) {
  std::string Text = DemoText;
  // 13 is the length of the text being replaced. The stored Width stays 6, so the 18 checked below
  // can come only from measuring the three characters.
  Text.replace(Text.find("Caption = '0'"), 13, "Caption = '100'");
  Register("TDEMOFORM", Text);
  TDemoForm* Form = nullptr;
  Application->CreateForm(Form);
  EXPECT_EQ(Form->Label1->Width(), 18);
  Form->Free();

  // AutoSize goes before Caption because the last check compares the whole text, and the writer
  // puts out properties in their declared order.
  Text.replace(Text.find("Caption = '100'"), 15, "AutoSize = False\n    Caption = '100'");
  Register("TDEMOFORM", Text);
  Application->CreateForm(Form);
  EXPECT_FALSE(Form->Label1->AutoSize());
  // With AutoSize off the stored 6 is kept although the caption needs 18.
  EXPECT_EQ(Form->Label1->Width(), 6);
  EXPECT_EQ(ObjectBinaryToText(WriteComponentToBytes(Form)), Text);
}

TEST_F(DescriptionTest, ScreenListsTheFormAndTheModuleWhileTheirDescriptionsAreRead) {
  Seen = &Notes;
  std::string Text = DemoText;
  // The last "end" closes the form itself, so the probe becomes the form's last child. It is no
  // control and has no properties to store.
  Text.insert(Text.rfind("end"), "  object Probe1: TScreenProbe\n  end\n");
  Register("TDEMOFORM", Text);
  Register("TDEMOMODULE",
           "object Module1: TDemoModule\n"
           "  OldCreateOrder = False\n"
           "  Left = 200\n"
           "  Top = 100\n"
           "  object Timer1: TTimer\n"
           "    Enabled = False\n"
           "    Left = 24\n"
           "    Top = 16\n"
           "  end\n"
           "  object Probe1: TScreenProbe\n"
           "  end\n"
           "end\n");
  TDemoForm* Form = nullptr;
  TDemoModule* Module = nullptr;
  // The module is created first, so its probe's note comes first; both notes read the same because
  // both probes have the same name.
  Application->CreateForm(Module);
  Application->CreateForm(Form);
  // Both were listed before their descriptions had been fully read, so code that runs in Loaded
  // can already find its form or module through Screen.
  EXPECT_EQ(Notes, (std::vector<std::string>{"Probe1 listed", "Probe1 listed"}));
  EXPECT_EQ(Application->MainForm(), Form);  // a module is no main form
  EXPECT_FALSE(Module->Timer1->Enabled());
  // Compared as text, so a mismatch shows the differing property instead of raw bytes.
  EXPECT_EQ(ObjectBinaryToText(WriteComponentToBytes(Module)),
            ObjectBinaryToText(Stored("TDEMOMODULE")));
  EXPECT_EQ(ObjectBinaryToText(WriteComponentToBytes(Form)), Text);
}

TEST_F(DescriptionTest, DerivedFormReadsItsAncestorsDescriptionThenItsOwn) {
  // Both descriptions are needed: the second holds only the changes and relies on the first to
  // have created the components.
  Register("TDEMOFORM", DemoText);
  Register("TDEMOFORM2",
           "inherited Form1: TDemoForm2\n"
           "  Caption = 'Second'\n"
           "  inherited Label1: TLabel\n"
           "    Caption = '12'\n"
           "  end\n"
           "end\n");
  TDemoForm2* Form = nullptr;
  Application->CreateForm(Form);
  EXPECT_EQ(Form->Caption(), "Second");
  EXPECT_EQ(Form->Label1->Caption(), "12");
  // Two characters of 6 pixels, so the caption from the later description is the one measured.
  EXPECT_EQ(Form->Label1->Width(), 12);
  // The derived description does not mention the bar, so the ancestor's value stands.
  EXPECT_EQ(Form->ProgressBar1->Width(), 289);
  // The label, the bar and the timer: an inherited entry changes the existing label and does not
  // create a second.
  EXPECT_EQ(Form->ComponentCount(), 3);
}

TEST_F(DescriptionTest, BrokenDescriptionRaisesAndLeavesNoForm) {
  std::vector<uint8_t> Bytes = ObjectTextToBinary(DemoText);
  Bytes.resize(Bytes.size() - 20);  // cut inside the timer
  // Registered directly because Register takes text and the cut is made in the binary form; the
  // name must then be listed by hand for TearDown.
  RegisterResource("TDEMOFORM", Bytes);
  Registered.push_back("TDEMOFORM");
  TDemoForm* Form = nullptr;
  EXPECT_THROW(Application->CreateForm(Form), EReadError);
  // The components before the cut had already been read, so the failure has to undo a partly built
  // form: no variable, screen entry or owned component remains.
  EXPECT_EQ(Form, nullptr);
  EXPECT_EQ(Screen->CustomFormCount(), 0);
  EXPECT_EQ(Application->ComponentCount(), 0);

  // This one is complete and well formed, but gives a string to an integer property, so the
  // failure comes from setting a value and not from a missing end.
  Register("TDEMOFORM",
           "object Form1: TDemoForm\n"
           "  object Label1: TLabel\n"
           "    Width = 'wide'\n"
           "  end\n"
           "end\n");
  EXPECT_THROW(Application->CreateForm(Form), EReadError);
  EXPECT_EQ(Application->ComponentCount(), 0);
}

// A control is stored under its parent: one that the form owns but that is on no parent is not
// written silently, and once placed it is stored and read back.
TEST_F(DescriptionTest, AControlOwnedByTheFormButOnNoParentIsNotWrittenSilently) {
  // Built without looking for a description, so none has to be registered.
  auto* Form = TCustomForm::CreateNew<TForm>(Application);
  Form->SetName("Form1");
  auto* Label = TComponent::Create<TLabel>(Form);
  Label->SetName("Label1");
  // A timer is no control and needs no parent, so the error must name the label alone.
  TComponent::Create<TTimer>(Form)->SetName("Timer1");
  try {
    WriteComponentToBytes(Form);
    // Unlike FAIL, this does not leave the test, so the second half still runs.
    ADD_FAILURE() << "written without Label1";
  } catch (const EWriteError& E) {
    EXPECT_NE(std::string(E.what()).find("would leave out: Label1 (TLabel)."), std::string::npos)
        << E.what();
  }

  // Being on the form is all that was lacking; the same write now succeeds and holds both
  // components.
  Label->SetParent(Form);
  const std::string Text = ObjectBinaryToText(WriteComponentToBytes(Form));
  EXPECT_NE(Text.find("object Label1: TLabel"), std::string::npos) << Text;
  EXPECT_NE(Text.find("object Timer1: TTimer"), std::string::npos) << Text;
  Form->Free();
}

}  // namespace
}  // namespace cp
