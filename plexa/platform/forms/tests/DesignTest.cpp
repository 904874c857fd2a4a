// Design state: the names a designer gives new components, and design roots, which read a
// description of a class they do not have and write it back unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <plexa/platform/core/Units.h>
#include <plexa/platform/forms/Controls.h>
#include <plexa/platform/forms/Design.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/forms/Timer.h>
#include <plexa/platform/streaming/FormStreaming.h>

namespace cp {
namespace {

std::vector<std::string> DesigningWhenLoaded;

// Notes in Loaded whether it is being designed.
class TDesignProbe : public TComponent {
  CP_CLASS(TDesignProbe, TComponent)
 public:
  using TComponent::TComponent;
  void Loaded() override {
    TComponent::Loaded();
    DesigningWhenLoaded.push_back(Name() + (IsDesigning() ? " designing" : " running"));
  }
};

const TClassInfo& TDesignProbe::StaticClass() {
  static const TClassInfo Info = TClassDef<TDesignProbe>("TDesignProbe").Build();
  return Info;
}

class TFieldForm : public TForm {
  CP_CLASS(TFieldForm, TForm)
 public:
  using TForm::TForm;
  TLabel* Timer3 = nullptr;  // a field of another class blocks the name for timers
  TLabel* Label1 = nullptr;
};

const TClassInfo& TFieldForm::StaticClass() {
  static const TClassInfo Info = TClassDef<TFieldForm>("TFieldForm")
                                     .Field("Timer3", &TFieldForm::Timer3)
                                     .Field("Label1", &TFieldForm::Label1)
                                     .Build();
  return Info;
}

class DesignTest : public ::testing::Test {
 protected:
  // No widget set: nothing of a design root is shown or ticks.
  TUnitScope Units{&FormsUnit};
};

TEST_F(DesignTest, NewComponentsAreNamedAfterTheirClassWithTheFirstFreeNumber) {
  auto* Form = TCustomForm::CreateNew<TFieldForm>(Application);
  TComponent::Create<TTimer>(Form)->SetName("Timer1");
  TComponent::Create<TTimer>(Form)->SetName("TIMER2");  // letter case is ignored
  struct TCase {
    const TClassInfo& Class;
    const char* Expected;
  };
  for (const TCase& C : {TCase{TTimer::StaticClass(), "Timer4"},  // Timer3 is a label's field
                         TCase{TLabel::StaticClass(), "Label1"},  // a field of its own class
                         TCase{TProgressBar::StaticClass(), "ProgressBar1"}}) {
    const std::string Name = NewComponentName(*Form, C.Class);
    EXPECT_EQ(Name, C.Expected);
    // The name is one the component can take.
    TComponent* Made = C.Class.Create(Form);
    EXPECT_NO_THROW(Made->SetName(Name));
  }
  EXPECT_EQ(NewComponentName(*Form, TTimer::StaticClass()), "Timer5");
  Form->Free();
}

TEST_F(DesignTest, ADesignRootReadsAClassItLacksWithItsEventsAndWritesItBackUnchanged) {
  RegisterClass(TDesignProbe::StaticClass());
  RegisterClass(TTimer::StaticClass());
  const std::string Text =
      "object Form7: TForm7\n"
      "  Left = 0\n"
      "  Top = 0\n"
      "  Width = 320\n"
      "  Height = 240\n"
      "  Caption = 'Seven'\n"
      "  Color = clBtnFace\n"
      "  Font.Charset = DEFAULT_CHARSET\n"
      "  Font.Color = clWindowText\n"
      "  Font.Height = -11\n"
      "  Font.Name = 'MS Sans Serif'\n"
      "  Font.Style = []\n"
      "  OldCreateOrder = False\n"
      "  OnCreate = FormCreate\n"
      "  PixelsPerInch = 96\n"
      "  TextHeight = 13\n"
      "  object Timer1: TTimer\n"
      "    Interval = 20\n"
      "    OnTimer = Timer1Timer\n"
      "    Left = 10\n"
      "    Top = 20\n"
      "  end\n"
      "  object Probe1: TDesignProbe\n"
      "  end\n"
      "end\n";

  // A root that does not know the handlers' names cannot take them.
  TComponent* Unprepared = CreateDesignRoot(Application, "TForm7", false);
  EXPECT_EQ(Unprepared->ClassName(), "TForm7");
  try {
    ReadComponentFromText(Unprepared, Text);
    ADD_FAILURE() << "read without the handlers' names";
  } catch (const Exception& E) {
    EXPECT_NE(std::string(E.what()).find("Method FormCreate not found in TForm7"),
              std::string::npos)
        << E.what();
  }
  Unprepared->Free();

  DesigningWhenLoaded.clear();
  TComponent* Root = CreateDesignRoot(Application, "TForm7", false);
  ASSERT_NE(DesignClassOf(Root), nullptr);
  DesignClassOf(Root)->AddMethodName("FormCreate");
  DesignClassOf(Root)->AddMethodName("Timer1Timer");
  DesignClassOf(Root)->AddMethodName("Timer1Timer");  // once
  EXPECT_EQ(DesignClassOf(Root)->Info().Methods.size(), 2u);
  EXPECT_TRUE(Root->Is<TCustomForm>());
  EXPECT_TRUE(Root->Is<TDesignForm>());
  ReadComponentFromText(Root, Text);
  EXPECT_EQ(DesigningWhenLoaded, std::vector<std::string>{"Probe1 designing"});
  EXPECT_TRUE(Root->FindComponent("Timer1")->IsDesigning());
  EXPECT_EQ(ObjectBinaryToText(WriteComponentToBytes(Root)), Text);

  // A new component on the design root is designed too.
  EXPECT_TRUE(TComponent::Create<TTimer>(Root)->IsDesigning());

  // The events hold tags, never run: clearing them leaves nothing to write.
  ClearEvents(Root);
  const std::string Cleared = ObjectBinaryToText(WriteComponentToBytes(Root));
  EXPECT_EQ(Cleared.find("On"), std::string::npos) << Cleared;
  Root->Free();  // with OnDestroy held as a name, freeing must run nothing

  // A data module root answers its stored class too.
  TComponent* Module = CreateDesignRoot(Application, "TModule1", true);
  EXPECT_TRUE(Module->Is<TDataModule>());
  EXPECT_TRUE(Module->IsDesigning());
  ReadComponentFromText(Module, "object Module1: TModule1\n  object Probe2: TDesignProbe\n  end\nend\n");
  EXPECT_EQ(ObjectBinaryToText(WriteComponentToBytes(Module)),
            "object Module1: TModule1\n  OldCreateOrder = False\n  object Probe2: TDesignProbe\n  end\nend\n");
  Module->Free();
  UnRegisterClass(TTimer::StaticClass());
  UnRegisterClass(TDesignProbe::StaticClass());
}

}  // namespace
}  // namespace cp
