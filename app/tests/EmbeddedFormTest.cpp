// The embedded description of Form1, read on the headless widget set.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <plexa/pins/PlexaBasicStreamTypes.h>
#include <plexa/platform/forms/Resources.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/widgetsets/headless/HeadlessWidgetSet.h>
#include "app/Resources.h"
#include "app/Unit1.h"

namespace {

// Returns a copy, so a test can keep the bytes while it unregisters TFORM1 and puts another
// description in its place.
std::vector<uint8_t> Embedded() {
  std::span<const uint8_t> B = cp::LoadResource("TFORM1");
  return {B.begin(), B.end()};
}

// Position of the short string S (length byte, then the bytes) in Bytes, or npos.
size_t Find(const std::vector<uint8_t>& Bytes, const std::string& S, size_t From = 0) {
  // The length byte keeps longer names from matching: "Left" is sought as 4 followed by its
  // letters, so a name that only starts or ends with Left is passed over. S must be at most 255
  // bytes long for its length to fit.
  std::string Needle = std::string(1, static_cast<char>(S.size())) + S;
  std::string Hay(Bytes.begin(), Bytes.end());
  return Hay.find(Needle, From);
}

// The value bytes that follow the property named Name.
std::vector<uint8_t> ValueOf(const std::vector<uint8_t>& Bytes, const std::string& Name, size_t N) {
  size_t At = Find(Bytes, Name);
  if (At == std::string::npos) return {};
  // Skips the length byte and the name: for "Left" the value starts 5 bytes after At. At least N
  // bytes must follow there.
  auto Begin = Bytes.begin() + static_cast<std::ptrdiff_t>(At + 1 + Name.size());
  return {Begin, Begin + static_cast<std::ptrdiff_t>(N)};
}

class EmbeddedFormTest : public ::testing::Test {
 protected:
  cp::TUnitScope Units{&cp::FormsUnit,
                       &cp::HeadlessWidgetSetUnit,
                       &Project1ResourcesUnit,
                       &plexa::PlexaPinsUnit,
                       &plexa::PlexaBasicStreamTypesUnit,
                       &plexa::STestComponentUnit,
                       &Unit1Unit};
  // The body runs before the member Units is destroyed, so the form goes while its units are still
  // running, even when an ASSERT ended the test early. Form1 is null again for the next test.
  ~EmbeddedFormTest() override { cp::FreeAndNil(Form1); }
};

TEST_F(EmbeddedFormTest, ReadIntoTForm1AndWrittenBackTheBytesAreIdentical) {
  cp::Application->CreateForm(Form1);
  ASSERT_NE(Form1, nullptr);
  EXPECT_EQ(cp::WriteComponentToBytes(Form1), Embedded());
}

TEST_F(EmbeddedFormTest, BytesFollowTheFormatsRules) {
  const std::vector<uint8_t> B = Embedded();
  ASSERT_GE(B.size(), 4u);
  EXPECT_EQ(std::string(B.begin(), B.begin() + 4), "TPF0");
  // The first match is the form's own Left, stored ahead of its components. After the type byte 03
  // the value is little-endian: 0x01A5 is 421.
  EXPECT_EQ(ValueOf(B, "Left", 3), (std::vector<uint8_t>{0x03, 0xA5, 0x01}));   // int16 421
  EXPECT_EQ(ValueOf(B, "Font.Height", 2), (std::vector<uint8_t>{0x02, 0xF5}));  // int8 -11
  EXPECT_EQ(ValueOf(B, "Font.Style", 2), (std::vector<uint8_t>{0x0B, 0x00}));   // empty set
  EXPECT_EQ(ValueOf(B, "OldCreateOrder", 1), (std::vector<uint8_t>{0x08}));     // False
  EXPECT_EQ(ValueOf(B, "Color", 1), (std::vector<uint8_t>{0x07}));              // identifier
  size_t Label = Find(B, "TSTestLabelComponent");
  size_t Bar = Find(B, "TSTestProgressComponent");
  size_t Clock = Find(B, "TSTestClockComponent");
  ASSERT_NE(Label, std::string::npos);
  EXPECT_LT(Label, Bar);
  EXPECT_LT(Bar, Clock);
  // npos is the largest size_t, so a missing clock would pass the comparison above. A missing bar
  // would fail it, as npos is less than no other position.
  EXPECT_NE(Clock, std::string::npos);
}

TEST_F(EmbeddedFormTest, TheEmbeddedBytesAreUnit1DfmConverted) {
  std::ifstream F(PLX_UNIT1_DFM);
  std::stringstream Text;
  Text << F.rdbuf();
  // A file that could not be opened leaves Text empty; this tells that case from a real difference
  // in the text.
  ASSERT_FALSE(Text.str().empty());
  EXPECT_EQ(cp::ObjectBinaryToText(Embedded()), Text.str());
}

TEST_F(EmbeddedFormTest, ReadingLinksTheClockToLabelAndBarWhichShowZeroAndThenFollowIt) {
  cp::Application->CreateForm(Form1);
  EXPECT_EQ(cp::Application->MainForm(), Form1);
  ASSERT_NE(Form1->STestClockComponent1, nullptr);
  ASSERT_NE(Form1->STestLabelComponent1, nullptr);
  ASSERT_NE(Form1->STestProgressComponent1, nullptr);
  plexa::TTestSourcePin* Out = Form1->STestClockComponent1->Output();
  // The order of the sinks matters as well as their number: label first, then bar.
  ASSERT_EQ(Out->SinkCount(), 2);
  EXPECT_EQ(Out->SinkAt(0), Form1->STestLabelComponent1->Input());
  EXPECT_EQ(Out->SinkAt(1), Form1->STestProgressComponent1->Input());
  EXPECT_EQ(Form1->STestLabelComponent1->Caption(), "0");
  EXPECT_EQ(Form1->STestProgressComponent1->Position(), 0);
  EXPECT_EQ(Form1->STestLabelComponent1->Parent(), Form1);
  EXPECT_EQ(Form1->STestClockComponent1->Interval(), 20);
  EXPECT_TRUE(Form1->STestClockComponent1->Running());

  // One cycle is 101 ticks; the first sends 0 again.
  cp::THeadlessWidgetSet* WS = cp::HeadlessWidgetSet();
  // Each Advance covers one interval of 20, so it brings one tick. Ticks 0 to 100 show 0 to 100,
  // tick 101 shows 0 again and tick 102 shows 1, so the run covers a whole cycle and its restart.
  for (int Tick = 0; Tick < 103; ++Tick) {
    WS->Advance(20);
    const int32_t Expected = Tick % 101;
    ASSERT_EQ(Form1->STestLabelComponent1->Caption(), std::to_string(Expected)) << Tick;
    ASSERT_EQ(Form1->STestProgressComponent1->Position(), Expected) << Tick;
  }
}

struct TBounds {
  int32_t Left, Top, Width, Height;
  friend bool operator==(const TBounds&, const TBounds&) = default;
  // Lets a failed EXPECT_EQ print the bounds readably, for example 421,207 471x232.
  friend std::ostream& operator<<(std::ostream& O, const TBounds& B) {
    return O << B.Left << "," << B.Top << " " << B.Width << "x" << B.Height;
  }
};
TBounds BoundsOf(const cp::TControl& C) {
  return {C.Left(), C.Top(), C.Width(), C.Height()};
}

TEST_F(EmbeddedFormTest, OnAScreenOfOtherPixelsPerInchTheFormIsScaledWhenRead) {
  struct TCase {
    int32_t Dpi;
    TBounds Form, Label, Bar;
    int32_t FontHeight, TextHeight;
  };
  // Halves round away from zero; the label takes the size of "0" in the scaled font.
  const TCase Cases[] = {
      {96, {421, 207, 471, 232}, {272, 48, 6, 13}, {83, 112, 289, 16}, -11, 13},
      {144, {632, 311, 707, 348}, {408, 72, 9, 20}, {125, 168, 434, 24}, -17, 20},
      {72, {316, 155, 353, 174}, {204, 36, 4, 9}, {62, 84, 217, 12}, -8, 9},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Dpi);
    // Must come before CreateForm, because the form is scaled while it is read. At 144 the left
    // edge 421 becomes 631.5, rounded to 632; at 72 it becomes 315.75, rounded to 316.
    cp::HeadlessWidgetSet()->SetPixelsPerInch(C.Dpi);
    EXPECT_EQ(cp::Screen->PixelsPerInch(), C.Dpi);
    cp::Application->CreateForm(Form1);
    EXPECT_EQ(BoundsOf(*Form1), C.Form);
    EXPECT_EQ(BoundsOf(*Form1->STestLabelComponent1), C.Label);
    EXPECT_EQ(BoundsOf(*Form1->STestProgressComponent1), C.Bar);
    EXPECT_EQ(Form1->Font()->Height(), C.FontHeight);
    EXPECT_EQ(Form1->STestLabelComponent1->Font()->Height(), C.FontHeight);
    // The label has the scaled height and still follows the form's font, so scaling has not given
    // it a font of its own.
    EXPECT_TRUE(Form1->STestLabelComponent1->ParentFont());
    EXPECT_EQ(Form1->PixelsPerInch(), C.Dpi);
    // Text height follows the scaled font and is not itself multiplied: at 72, 13 times 0.75 is
    // 9.75 and would round to 10, but the font gives 9.
    EXPECT_EQ(Form1->TextHeight(), C.TextHeight);
    // The next round assigns Form1 anew, so this form has to be freed first.
    cp::FreeAndNil(Form1);
  }
}

TEST_F(EmbeddedFormTest, WrittenAt144AndReadAt96TheFormIsAsDesigned) {
  cp::HeadlessWidgetSet()->SetPixelsPerInch(144);
  cp::Application->CreateForm(Form1);
  std::vector<uint8_t> At144 = cp::WriteComponentToBytes(Form1);
  cp::FreeAndNil(Form1);
  const std::string Text = cp::ObjectBinaryToText(At144);
  for (const char* Line :
       {"Left = 632", "Font.Height = -17", "PixelsPerInch = 144", "TextHeight = 20"})
    EXPECT_NE(Text.find(Line), std::string::npos) << Line << " in\n" << Text;

  cp::HeadlessWidgetSet()->SetPixelsPerInch(96);
  // Fetched while TFORM1 still names the embedded description; after the exchange below,
  // Embedded() would return the bytes written at 144.
  const std::vector<uint8_t> Original = Embedded();
  cp::UnregisterResource("TFORM1");
  cp::RegisterResource("TFORM1", At144);
  cp::Application->CreateForm(Form1);
  cp::UnregisterResource("TFORM1");
  cp::RegisterResource("TFORM1", Original);  // what the unit's finalisation takes back
  // Rounding on the way up is undone on the way down: 421 was stored as 632, and 632 times 96 /
  // 144 is 421.33, which rounds to 421. Likewise the font height goes from -11 to -17 and back
  // from -11.33 to -11.
  EXPECT_EQ(cp::ObjectBinaryToText(cp::WriteComponentToBytes(Form1)),
            cp::ObjectBinaryToText(Original));
}

}  // namespace
