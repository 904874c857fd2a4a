// Font heights and sizes, positions and sizes read from a description at the ends of their
// range: each is a value that the controls keep, measure, scale and draw on every widget set,
// with results saturated at the ends of the 32-bit range rather than overflowing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <plexa/platform/core/Text.h>
#include <plexa/platform/forms/Controls.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/widgetsets/headless/HeadlessWidgetSet.h>
#include <plexa/platform/widgetsets/terminal/TerminalWidgetSet.h>
#ifdef PLX_HAVE_QT
#include <plexa/platform/widgetsets/qt/QtWidgetSet.h>
#endif

namespace cp {

class TExtremeForm : public TForm {
  CP_CLASS(TExtremeForm, TForm)
 public:
  using TForm::TForm;
  TLabel* Label1 = nullptr;
  TProgressBar* Bar1 = nullptr;
};

const TClassInfo& TExtremeForm::StaticClass() {
  static const TClassInfo Info = TClassDef<TExtremeForm>("TExtremeForm")
                                     .Field("Label1", &TExtremeForm::Label1)
                                     .Field("Bar1", &TExtremeForm::Bar1)
                                     .Build();
  return Info;
}

namespace {

constexpr int32_t Min = INT32_MIN, Max = INT32_MAX;

// The demo-like form, with Extra lines added to the form, the label and the bar.
std::string Description(const std::string& FormExtra, const std::string& LabelExtra,
                        const std::string& BarExtra) {
  return "object Form1: TExtremeForm\n"
         "  Left = 10\n  Top = 20\n  Width = 471\n  Height = 232\n  Caption = 'Form1'\n" +
         FormExtra +
         "  object Label1: TLabel\n"
         "    Left = 272\n    Top = 48\n    Caption = '100'\n" +
         LabelExtra +
         "  end\n"
         "  object Bar1: TProgressBar\n"
         "    Left = 83\n    Top = 112\n    Width = 289\n    Height = 16\n    Position = 50\n" +
         BarExtra + "  end\nend\n";
}

int32_t Saturated(int64_t V) {
  return V < Min ? Min : V > Max ? Max : static_cast<int32_t>(V);
}

// Characters, not bytes.
size_t Chars(const std::string& S) {
  size_t N = 0;
  for (char C : S) N += (static_cast<unsigned char>(C) & 0xC0) != 0x80;
  return N;
}

class ExtremeValuesTest : public ::testing::Test {
 protected:
  TUnitScope Units{&FormsUnit};
  THeadlessWidgetSet Headless;
  TWidgetSetScope Installed{Headless};
#ifdef PLX_HAVE_QT
  TQtWidgetSet Qt;
#endif

  // Reads Text into a new form, scaled to the screen as a form read from its resource is.
  TExtremeForm* Read(const std::string& Text) {
    auto* Form = TCustomForm::CreateNew<TExtremeForm>(Application);
    ReadComponentFromText(Form, Text);
    Form->ScaleToScreen();
    return Form;
  }

  // Shows Form on the headless set, draws it as the terminal does and shows it on Qt, checking
  // what each gives back for being sane.
  void ShowEverywhere(TExtremeForm* Form) {
    Form->Show();
    Headless.Advance(20);
    for (const TControl* C : {static_cast<TControl*>(Form), static_cast<TControl*>(Form->Label1),
                              static_cast<TControl*>(Form->Bar1)}) {
      SCOPED_TRACE(C->Name());
      TRect R = C->BoundsRect();
      EXPECT_EQ(R.Right, Saturated(int64_t{C->Left()} + C->Width()));
      EXPECT_EQ(R.Bottom, Saturated(int64_t{C->Top()} + C->Height()));
    }
    EXPECT_GE(Form->Bar1->Fraction(), 0.0);
    EXPECT_LE(Form->Bar1->Fraction(), 1.0);

    auto Start = std::chrono::steady_clock::now();
    std::vector<std::string> Rows = RenderWindows({Form}, 80, 24);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
    ASSERT_EQ(Rows.size(), 24u);
    for (const std::string& Row : Rows) EXPECT_EQ(Chars(Row), 80u) << Row;

#ifdef PLX_HAVE_QT
    TWidgetSetScope OnQt{Qt};
    for (int I = 0; I < 3; ++I) Qt.ProcessMessages();
    // A larger window would be grabbed into an image of its size.
    if (Form->Width() > 0 && Form->Width() <= 4096 && Form->Height() > 0 &&
        Form->Height() <= 4096) {
      EXPECT_TRUE(TQtWidgetSet::GrabWindowToPng(*Form, testing::TempDir() + "extreme.png"));
    }
#endif
  }
};

TEST_F(ExtremeValuesTest, FontHeightsAndSizesKeepTheirValueAndLabelsSizeThemselvesWithoutOverflow) {
  struct {
    std::string Stored;  // on the form, whose font the label follows
    int32_t Height, Size;
    TSize Label;  // "100" in the platform's fixed metrics
  } Cases[] = {
      {"Font.Height = -2147483648", Min, 1610612736, {Max, Max}},
      {"Font.Height = -2147483647", Min + 1, 1610612735, {Max, Max}},
      {"Font.Height = -65536", -65536, 49152, {107241, 77452}},
      {"Font.Height = -11", -11, 8, {18, 13}},
      {"Font.Height = -1", -1, 1, {3, 1}},
      {"Font.Height = 0", 0, 0, {18, 13}},
      {"Font.Height = 1", 1, -1, {3, 1}},
      {"Font.Height = 65536", 65536, -49152, {90741, 65536}},
      {"Font.Height = 2147483646", Max - 1, -1610612735, {Max, Max - 1}},
      {"Font.Height = 2147483647", Max, -1610612735, {Max, Max}},
      {"Font.Size = -2147483648", Max, -1610612735, {Max, Max}},
      {"Font.Size = -65536", 87381, -65536, {120990, 87381}},
      {"Font.Size = 0", 0, 0, {18, 13}},
      {"Font.Size = 65536", -87381, 65536, {142986, 103268}},
      {"Font.Size = 2147483647", Min, 1610612736, {Max, Max}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Stored);
    TExtremeForm* Form = Read(Description("  " + C.Stored + "\n", "", ""));
    const TFont& Font = *Form->Label1->Font();
    EXPECT_EQ(Font.Height(), C.Height);
    EXPECT_EQ(Font.Size(), C.Size);
    EXPECT_EQ(Form->Label1->Width(), C.Label.Width);
    EXPECT_EQ(Form->Label1->Height(), C.Label.Height);
    ShowEverywhere(Form);
    Form->Free();
  }
}

TEST_F(ExtremeValuesTest, PositionsAndSizesKeepTheirValueAndDrawWithoutOverflow) {
  for (const char* Object : {"Form1", "Label1", "Bar1"})
    for (const char* Property : {"Left", "Top", "Width", "Height"})
      for (int32_t V : {Min, Min + 1, -65536, -1, 0, 65536, Max - 1, Max}) {
        const std::string Line = std::string(Property) + " = " + IntToStr(V) + "\n";
        SCOPED_TRACE(std::string(Object) + "." + Line);
        const std::string Form = Object == std::string("Form1") ? "  " + Line : "";
        // The label keeps a stored size only when it does not size itself.
        const std::string Label =
            Object == std::string("Label1") ? "    AutoSize = False\n    " + Line : "";
        const std::string Bar = Object == std::string("Bar1") ? "    " + Line : "";
        TExtremeForm* F = Read(Description(Form, Label, Bar));
        TControl* C = Object == std::string("Form1")    ? static_cast<TControl*>(F)
                      : Object == std::string("Label1") ? static_cast<TControl*>(F->Label1)
                                                        : static_cast<TControl*>(F->Bar1);
        const std::string P = Property;
        EXPECT_EQ(P == "Left"    ? C->Left()
                  : P == "Top"   ? C->Top()
                  : P == "Width" ? C->Width()
                                 : C->Height(),
                  V);
        ShowEverywhere(F);
        F->Free();
      }
  // A bar's range and position at the ends.
  for (const char* Range : {"Min = -2147483648\n    Max = 2147483647\n    Position = 2147483647\n",
                            "Min = -2147483648\n    Max = 2147483647\n    Position = 0\n",
                            "Min = 2147483647\n    Max = 2147483647\n", "Max = -2147483648\n"}) {
    SCOPED_TRACE(Range);
    TExtremeForm* F = Read(Description("", "", std::string("    ") + Range));
    ShowEverywhere(F);
    F->Free();
  }
}

TEST_F(ExtremeValuesTest, FormsStoredAtExtremePixelsPerInchScaleWithoutOverflow) {
  struct {
    int32_t PixelsPerInch;
    int32_t Stored;  // the bar's Width
    int32_t Scaled;  // on the 96 pixels per inch screen
  } Cases[] = {
      {1, 1000, 96000}, {1, Max, Max},   {1, Min, Min}, {48, Max, Max},   {48, Min + 1, Min},
      {Max, Max, 96},   {Max, Min, -96}, {0, Max, Max}, {-1, 1000, 1000}, {Min, Min, Min},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE("PixelsPerInch " + IntToStr(C.PixelsPerInch) + ", Width " + IntToStr(C.Stored));
    TExtremeForm* F = Read(Description(
        "  PixelsPerInch = " + IntToStr(C.PixelsPerInch) + "\n  Font.Height = -2147483648\n", "",
        "    Width = " + IntToStr(C.Stored) + "\n"));
    EXPECT_EQ(F->Bar1->Width(), C.Scaled);
    ShowEverywhere(F);
    F->Free();
  }
}

}  // namespace
}  // namespace cp
