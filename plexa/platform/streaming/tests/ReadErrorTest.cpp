// Bad descriptions: each gives its own error, and the components created before it are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <plexa/platform/streaming/Filer.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/streaming/tests/TestClasses.h>
#include <plexa/platform/streaming/tests/TestSupport.h>

namespace cp {
namespace {

using namespace streamtest;

const std::string Good =
    "object Form1: TTestForm\n"
    "  Caption = 'Form1'\n"
    "  Font.Style = [fsBold]\n"
    "  object Label1: TTestLabel\n"
    "    Caption = 'Hello'\n"
    "    Input.SourcePin = Clock1.Output\n"
    "  end\n"
    "  object Clock1: TTestClock\n"
    "    Output.SinkPins = (\n"
    "      Label1.Input)\n"
    "    Left = 3\n"
    "  end\n"
    "end\n";

class ReadErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    Root = TComponent::Create<TTestForm>(nullptr);
    AliveBefore = Alive;
  }
  void TearDown() override { Root->Free(); }

  // Reads Data into the root, expecting an EReadError; answers its message. Whatever was
  // created is gone again and the root is out of the loading state.
  std::string Failure(const std::vector<uint8_t>& Data) {
    std::string Message;
    try {
      ReadComponentFromBytes(Root, Data);
      ADD_FAILURE() << "no error";
    } catch (const EReadError& E) {
      Message = E.what();
    }
    EXPECT_EQ(Alive, AliveBefore);
    EXPECT_EQ(Root->ComponentCount(), 0);
    EXPECT_EQ(Root->Label1, nullptr);
    EXPECT_EQ(Root->Clock1, nullptr);
    EXPECT_FALSE(Root->IsLoading());
    return Message;
  }
  std::string Failure(const std::string& Text) { return Failure(ObjectTextToBinary(Text)); }

  // Good with one line replaced.
  static std::string With(const std::string& Line, const std::string& Replacement) {
    std::string S = Good;
    size_t At = S.find(Line);
    EXPECT_NE(At, std::string::npos) << Line;
    return S.replace(At, Line.size(), Replacement);
  }

  TTestForm* Root = nullptr;
  int AliveBefore = 0;
};

TEST_F(ReadErrorTest, TheGoodDescriptionReads) {
  ReadComponentFromBytes(Root, ObjectTextToBinary(Good));
  ASSERT_NE(Root->Clock1, nullptr);
  EXPECT_EQ(Root->Clock1->Output()->SinkNames, std::vector<std::string>{"Label1.Input"});
  EXPECT_EQ(Root->Clock1->DesignLeft(), 3);
}

TEST_F(ReadErrorTest, EachKindOfBadPropertyOrObjectHasItsOwnMessage) {
  struct {
    const char* Kind;
    std::string Text;
    const char* Message;
  } Cases[] = {
      {"unknown property", With("    Caption = 'Hello'", "    Captoin = 'Hello'"),
       "Unknown property Captoin (object Label1: TTestLabel, property Captoin, at byte "},
      {"unknown defined property", With("    Left = 3", "    Right = 3"),
       "Unknown property Right (object Clock1: TTestClock, property Right, at byte "},
      {"unknown part of a dotted name", With("  Font.Style", "  Fond.Style"),
       "Unknown property Fond (object Form1: TTestForm, property Fond.Style, at byte 35)"},
      {"dotted name through a non-object", With("  Font.Style", "  Caption.Style"),
       "Property Caption holds no object"},
      {"wrong kind", With("    Caption = 'Hello'", "    Caption = 5"),
       "A string was expected, found an integer (object Label1: TTestLabel, property Caption"},
      {"wrong kind in a defined property", With("= Clock1.Output", "= 'Clock1.Output'"),
       "An identifier was expected, found a string (object Label1: TTestLabel, property "
       "Input.SourcePin"},
      {"list where a list is not", With("      Label1.Input)", "      (Label1.Input))"),
       "An identifier was expected, found a list (object Clock1: TTestClock, property "
       "Output.SinkPins"},
      {"boolean for a string", With("  Caption = 'Form1'", "  Caption = True"),
       "A string was expected, found a boolean"},
      {"integer for a boolean", With("  Caption = 'Form1'", "  OldCreateOrder = 5"),
       "A boolean was expected, found an integer"},
      {"unknown enumeration value",
       With("  object Clock1: TTestClock",
            "  object Panel1: TTestPanel\n    Align = alSideways\n  end\n  object Clock1: "
            "TTestClock"),
       "Unknown value alSideways for an enumeration property (object Panel1: TTestPanel, "
       "property Align"},
      {"unknown set element", With("[fsBold]", "[fsBold, fsWavy]"), "Unknown set element fsWavy"},
      {"unnamed integer value", With("  Caption = 'Form1'", "  Color = clPurple"),
       "Unknown value clPurple for an integer property"},
      {"integer out of range", With("    Left = 3", "    Left = 3000000000"),
       "Integer 3000000000 out of range"},
      {"unknown method", With("    Left = 3", "    OnTimer = Missing"),
       "Method Missing not found in TTestForm"},
      {"read-only property", With("  Caption = 'Form1'", "  ControlCount = 1"),
       "Property ControlCount is read-only"},
      {"unknown class", With("  object Clock1: TTestClock", "  object Clock1: TNoSuchClock"),
       "Class TNoSuchClock not found (object Clock1: TNoSuchClock, at byte 122)"},
      {"not a component class", With("  object Clock1: TTestClock", "  object Clock1: TTestFont"),
       "Class TTestFont is not a component class"},
      {"duplicate name", With("  object Clock1: TTestClock", "  object Label1: TTestLabel"),
       "A component named Label1 already exists"},
      {"invalid name", With("  object Clock1: TTestClock", "  object i'1st': TTestClock"),
       "'1st' is not a valid component name"},
      {"field of another class", With("  object Clock1: TTestClock", "  object Clock1: TTestPanel"),
       "Field TTestForm.Clock1 of class TTestClock cannot hold Clock1: TTestPanel"},
      {"inherited component that does not exist",
       With("  object Clock1: TTestClock", "  inherited Clock1: TTestClock"),
       "Inherited component Clock1 not found"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Kind);
    std::string Message = Failure(C.Text);
    EXPECT_NE(Message.find(C.Message), std::string::npos) << Message;
  }
}

TEST_F(ReadErrorTest, EachKindOfBadDataHasItsOwnMessage) {
  const std::vector<uint8_t> Data = ObjectTextToBinary(Good);
  auto Changed = [&](size_t At, std::initializer_list<uint8_t> Bytes) {
    std::vector<uint8_t> D(Data.begin(), Data.begin() + static_cast<std::ptrdiff_t>(At));
    D.insert(D.end(), Bytes);
    D.insert(D.end(), Data.begin() + static_cast<std::ptrdiff_t>(At) + 1, Data.end());
    return D;
  };
  // The type byte of the label's caption.
  std::string S(Data.begin(), Data.end());
  size_t Caption = S.find("Caption", S.find("Label1")) + 7;
  ASSERT_EQ(Data[Caption], vaString);

  std::vector<uint8_t> Trailing = Data;
  Trailing.push_back(0);
  std::vector<uint8_t> Deep = Bytes({"TPF0", 9, "TTestForm", 5, "Form1", 0});
  for (int I = 0; I < MaxNestingDepth; ++I)
    Deep.insert(Deep.end(), {10, 'T', 'T', 'e', 's', 't', 'P', 'a', 'n', 'e', 'l', 0, 0});
  struct {
    const char* Kind;
    std::vector<uint8_t> Data;
    std::string Message;
  } Cases[] = {
      {"wrong signature", Changed(3, {'1'}),
       "Not a form description: the signature TPF0 is missing"},
      {"unknown value byte", Changed(Caption, {0x2A}),
       "Unknown value type $2A (object Label1: TTestLabel, property Caption, at byte " +
           std::to_string(Caption) + ")"},
      {"long string longer than the data", Changed(Caption, {vaLString, 0xFF, 0xFF, 0xFF, 0xFF}),
       "Unexpected end of data: 4294967295 bytes needed"},
      {"wrong kind by its byte", Changed(Caption, {vaBinary, 0x00, 0x00, 0x00, 0x10}),
       "A string was expected, found binary data"},
      {"data after the end", Trailing, "Unexpected data after the end of the description"},
      {"nesting", Deep, "Nested deeper than 64 levels (unnamed object of class TTestPanel"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Kind);
    std::string Message = Failure(C.Data);
    EXPECT_NE(Message.find(C.Message), std::string::npos) << Message;
  }
}

TEST_F(ReadErrorTest, EveryTruncationFailsCleanly) {
  const std::vector<uint8_t> Data = ObjectTextToBinary(Good);
  for (size_t Length = 0; Length < Data.size(); ++Length) {
    SCOPED_TRACE(Length);
    std::string Message = Failure(
        std::vector<uint8_t>(Data.begin(), Data.begin() + static_cast<std::ptrdiff_t>(Length)));
    EXPECT_NE(Message.find("Unexpected end of data"), std::string::npos) << Message;
  }
}

}  // namespace
}  // namespace cp
