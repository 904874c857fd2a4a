// Bad descriptions: each gives its own error, and the components created before it are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include <plexa/platform/streaming/Filer.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/streaming/Reader.h>
#include <plexa/platform/streaming/tests/TestClasses.h>
#include <plexa/platform/streaming/tests/TestSupport.h>

namespace cp {
namespace {

using namespace streamtest;

// BadCases swaps pieces of this text by exact match, so a change of spelling or indentation here
// breaks rows there. The offset 122 expected for Clock1's class name also follows from it: the
// form takes 4 bytes of signature, 16 of header, 35 of properties and a closing 0, which is 56,
// and Label1 takes 66 more.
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

// Each test gets a root of its own. The Failure overloads lead to the one that takes a callable,
// which catches the error and checks the state left behind, so a new way of reading needs only a
// lambda.
class ReadErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    Root = TComponent::Create<TTestForm>(nullptr);
    // The count is taken after the root is created, so that it includes the root and a later
    // difference comes from what a read left behind.
    AliveBefore = Alive;
  }
  void TearDown() override { Root->Free(); }

  // Reads Data into the root, expecting an error of class Kind; answers its message. Whatever
  // was created is gone again and the root is out of the loading state.
  std::string Failure(const std::vector<uint8_t>& Data,
                      const std::type_info& Kind = typeid(EReadError)) {
    return Failure([&] { ReadComponentFromBytes(Root, Data); }, Kind).what();
  }
  // The conversion runs outside the part that catches, so Text must be well formed; a parser error
  // here would end the test instead of being compared with Kind.
  std::string Failure(const std::string& Text, const std::type_info& Kind = typeid(EReadError)) {
    return Failure(ObjectTextToBinary(Text), Kind);
  }
  template <class F>
  Exception Failure(F Read, const std::type_info& Kind) {
    Exception Caught("no error");
    try {
      Read();
      ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
      // typeid of a reference gives the class of the object thrown, and the match is exact: a
      // class derived from Kind does not pass.
      EXPECT_EQ(typeid(E), Kind) << E.what();
      // Assigning to the base class keeps the message and the place but drops the derived class,
      // which is why Kind is compared first.
      Caught = E;
    }
    // These checks run after the stack is unwound, when clean-up has ended. The form's fields must
    // be null again, as they would otherwise point at freed components.
    EXPECT_EQ(Alive, AliveBefore);
    EXPECT_EQ(Root->ComponentCount(), 0);
    EXPECT_EQ(Root->Label1, nullptr);
    EXPECT_EQ(Root->Clock1, nullptr);
    EXPECT_FALSE(Root->IsLoading());
    return Caught;
  }

  // Good with one line replaced.
  static std::string With(const std::string& Line, const std::string& Replacement) {
    std::string S = Good;
    // The first match is taken, and it may be just part of a line, as with [fsBold].
    size_t At = S.find(Line);
    EXPECT_NE(At, std::string::npos) << Line;
    return S.replace(At, Line.size(), Replacement);
  }

  TTestForm* Root = nullptr;
  int AliveBefore = 0;
};

// The bad cases are Good with one replacement, so they prove something only while Good itself
// reads.
TEST_F(ReadErrorTest, TheGoodDescriptionReads) {
  ReadComponentFromBytes(Root, ObjectTextToBinary(Good));
  ASSERT_NE(Root->Clock1, nullptr);
  EXPECT_EQ(Root->Clock1->Output()->SinkNames, std::vector<std::string>{"Label1.Input"});
  EXPECT_EQ(Root->Clock1->DesignLeft(), 3);
}

// One bad line each: the message, the class of the error, and the text that the error is
// about (its first occurrence from the changed line on).
struct TBadCase {
  const char* Kind;
  std::string Text;
  const char* Message;
  const std::type_info& Type;
  const char* At;
};

// With is a protected static member of the fixture, which a free function cannot name, so the
// tests hand it in.
std::vector<TBadCase> BadCases(std::string (*With)(const std::string&, const std::string&)) {
  const std::type_info& Read = typeid(EReadError);
  // The last entry tells where the error points: at the name for an unknown property, at the value
  // for a wrong kind or a read-only property, and at the opening bracket for a set, even though
  // fsWavy comes second. 3000000000 is valid in the format as an int64 but does not fit the
  // property. Clock1 as a TTestPanel clashes with the type of the form's field.
  return {
      {"unknown property", With("    Caption = 'Hello'", "    Captoin = 'Hello'"),
       "Unknown property Captoin (object Label1: TTestLabel, property Captoin", Read, "Captoin"},
      {"unknown defined property", With("    Left = 3", "    Right = 3"),
       "Unknown property Right (object Clock1: TTestClock, property Right", Read, "Right"},
      {"unknown part of a dotted name", With("  Font.Style", "  Fond.Style"),
       "Unknown property Fond (object Form1: TTestForm, property Fond.Style", Read, "Fond"},
      {"dotted name through a non-object", With("  Font.Style", "  Caption.Style"),
       "Property Caption holds no object", Read, "Caption.Style"},
      {"wrong kind", With("    Caption = 'Hello'", "    Caption = 5"),
       "A string was expected, found an integer (object Label1: TTestLabel, property Caption", Read,
       "5"},
      {"wrong kind in a defined property", With("= Clock1.Output", "= 'Clock1.Output'"),
       "An identifier was expected, found a string (object Label1: TTestLabel, property "
       "Input.SourcePin",
       Read, "'Clock1.Output'"},
      {"list where a list is not", With("      Label1.Input)", "      (Label1.Input))"),
       "An identifier was expected, found a list (object Clock1: TTestClock, property "
       "Output.SinkPins",
       Read, "(Label1"},
      {"boolean for a string", With("  Caption = 'Form1'", "  Caption = True"),
       "A string was expected, found a boolean", Read, "True"},
      {"integer for a boolean", With("  Caption = 'Form1'", "  OldCreateOrder = 5"),
       "A boolean was expected, found an integer", Read, "5"},
      {"unknown enumeration value",
       With("  object Clock1: TTestClock",
            "  object Panel1: TTestPanel\n    Align = alSideways\n  end\n  object Clock1: "
            "TTestClock"),
       "Unknown value alSideways for an enumeration property (object Panel1: TTestPanel, "
       "property Align",
       Read, "alSideways"},
      {"unknown set element", With("[fsBold]", "[fsBold, fsWavy]"), "Unknown set element fsWavy",
       Read, "[fsBold, fsWavy]"},
      {"unnamed integer value", With("  Caption = 'Form1'", "  Color = clPurple"),
       "Unknown value clPurple for an integer property", Read, "clPurple"},
      {"integer out of range", With("    Left = 3", "    Left = 3000000000"),
       "Integer 3000000000 out of range", Read, "3000000000"},
      {"unknown method", With("    Left = 3", "    OnTimer = Missing"),
       "Method Missing not found in TTestForm", Read, "Missing"},
      {"read-only property", With("  Caption = 'Form1'", "  ControlCount = 1"),
       "Property ControlCount is read-only", Read, "1"},
      {"unknown class", With("  object Clock1: TTestClock", "  object Clock1: TNoSuchClock"),
       "Class TNoSuchClock not found (object Clock1: TNoSuchClock", typeid(EClassNotFound),
       "TNoSuchClock"},
      {"not a component class", With("  object Clock1: TTestClock", "  object Clock1: TTestFont"),
       "Class TTestFont is not a component class", Read, "TTestFont"},
      {"duplicate name", With("  object Clock1: TTestClock", "  object Label1: TTestLabel"),
       "A component named Label1 already exists (object Label1: TTestLabel",
       typeid(EComponentError), "Label1"},
      {"invalid name", With("  object Clock1: TTestClock", "  object i'1st': TTestClock"),
       "'1st' is not a valid component name", typeid(EComponentError), "i'1st'"},
      {"field of another class", With("  object Clock1: TTestClock", "  object Clock1: TTestPanel"),
       "Field TTestForm.Clock1 of class TTestClock cannot hold Clock1: TTestPanel",
       typeid(EComponentError), "Clock1"},
      {"inherited component that does not exist",
       With("  object Clock1: TTestClock", "  inherited Clock1: TTestClock"),
       "Inherited component Clock1 not found", Read, "inherited"},
  };
}

TEST_F(ReadErrorTest, EachKindOfBadPropertyOrObjectHasItsOwnMessageAndClass) {
  // One root serves all rows, which works only as long as each failed read leaves it empty;
  // Failure checks that.
  for (const TBadCase& C : BadCases(&With)) {
    SCOPED_TRACE(C.Kind);
    std::string Message = Failure(C.Text, C.Type);
    EXPECT_NE(Message.find(C.Message), std::string::npos) << Message;
    EXPECT_NE(Message.find(", at byte "), std::string::npos) << Message;
  }
  // The byte offset is that of the class name.
  EXPECT_NE(Failure(With("  object Clock1: TTestClock", "  object Clock1: TNoSuchClock"),
                    typeid(EClassNotFound))
                .find("(object Clock1: TNoSuchClock, at byte 122)"),
            std::string::npos);
}

TEST_F(ReadErrorTest, ReadFromTextTheErrorsNameTheLineAndColumnOfTheText) {
  for (const TBadCase& C : BadCases(&With)) {
    SCOPED_TRACE(C.Kind);
    // The changed line is the first that differs from the good text.
    size_t Changed = 0;
    while (Changed < Good.size() && Good[Changed] == C.Text[Changed]) ++Changed;
    // The first difference can lie inside the text looked for: 3 and 3000000000 differ only from
    // the second digit on. So the search goes back to the start of the line.
    Changed = C.Text.rfind('\n', Changed) + 1;
    size_t At = C.Text.find(C.At, Changed);
    ASSERT_NE(At, std::string::npos);
    int32_t Line = 1 + static_cast<int32_t>(std::count(
                           C.Text.begin(), C.Text.begin() + static_cast<std::ptrdiff_t>(At), '\n'));
    // The distance to the line break before gives a column that counts from 1: Captoin after four
    // spaces is 5 characters past the break.
    int32_t Column = static_cast<int32_t>(At - C.Text.rfind('\n', At - 1));

    // Lines may end in LF, CR LF or a lone CR: the places are the same.
    for (const char* LineEnd : {"\n", "\r\n", "\r"}) {
      std::string Text;
      for (char Ch : C.Text) Ch == '\n' ? Text += LineEnd : Text += Ch;
      SCOPED_TRACE(testing::PrintToString(LineEnd));
      Exception E = Failure([&] { ReadComponentFromText(Root, Text); }, C.Type);
      EXPECT_EQ(E.Line(), Line) << E.what();
      EXPECT_EQ(E.Column(), Column) << E.what();
      EXPECT_EQ(E.Message(), "Line " + std::to_string(Line) + ", column " + std::to_string(Column) +
                                 ": " + E.Problem());
      EXPECT_NE(E.Problem().find(C.Message), std::string::npos) << E.what();
      EXPECT_EQ(E.Problem().find("at byte"), std::string::npos) << E.what();
    }
  }
}

TEST_F(ReadErrorTest, TheKindSurvivesSoItCanBeCaughtAsItself) {
  const std::string Text = With("  object Clock1: TTestClock", "  object Clock1: TNoSuchClock");
  EXPECT_THROW(ReadComponentFromText(Root, Text), EClassNotFound);
  EXPECT_THROW(ReadComponentFromBytes(Root, ObjectTextToBinary(Text)), EClassNotFound);
  // Faults of the text itself stay parser errors, and the good text reads.
  EXPECT_THROW(ReadComponentFromText(Root, "object Form1: TTestForm\n  Caption 'x'\nend\n"),
               EParserError);
  // The same root reads the good text after three failed attempts, so none of them may leave a
  // component or a name behind.
  ReadComponentFromText(Root, Good);
  ASSERT_NE(Root->Clock1, nullptr);
  EXPECT_EQ(Root->Clock1->DesignLeft(), 3);
}

// The places of a text map come from an index of line starts; the plain scan is the reference.
TEST(TextMapTest, TheLineIndexAgreesWithThePlainScan) {
  using TPlacer = std::function<std::pair<int32_t, int32_t>(size_t)>;
  // How many places differ from the plain scan, over random texts and every offset (and a few
  // beyond the end); MakePlacer gives the placer under test for one text.
  auto Mismatches = [](const std::function<TPlacer(const std::string&)>& MakePlacer) {
    std::mt19937 Random(13);
    int Wrong = 0;
    for (int Round = 0; Round < 300; ++Round) {
      std::string Text(Random() % 120, ' ');
      // The index runs from 0 to 5 over six characters. Two of them are CR and LF, so CR LF pairs,
      // lone CRs and empty lines come up often, and a length of 0 gives the empty text.
      for (char& C : Text) C = "ab \n\r\t"[Random() % 6];
      TPlacer Place = MakePlacer(Text);
      // Queried out of order too, so that the index built by the first query serves the rest.
      for (size_t Offset : {Text.size() / 2, size_t{0}, Text.size() + 3})
        Wrong += Place(Offset) != TextPlace(Text, Offset);
      for (size_t Offset = 0; Offset <= Text.size() + 1; ++Offset)
        Wrong += Place(Offset) != TextPlace(Text, Offset);
    }
    return Wrong;
  };
  std::vector<std::unique_ptr<TTextMap>> Maps;  // each placer's map lives to the end
  EXPECT_EQ(Mismatches([&](const std::string& Text) -> TPlacer {
              // The placer returned below keeps a bare pointer to the map. A unique_ptr keeps the
              // map's address when the vector grows and moves its elements.
              Maps.push_back(std::make_unique<TTextMap>(Text));
              TTextMap* M = Maps.back().get();
              return [M](size_t Offset) { return M->TextPlaceOf(Offset); };
            }),
            0);
  // The comparison notices a placer that is off by one column after a carriage return.
  EXPECT_GT(Mismatches([](const std::string& Text) -> TPlacer {
              return [Text](size_t Offset) {
                auto P = TextPlace(Text, Offset);
                // The bounds keep Offset - 1 inside the text: at 0 it would wrap around, and the
                // queries go as far as 3 past the end.
                if (Offset > 0 && Offset <= Text.size() && Text[Offset - 1] == '\r') ++P.second;
                return P;
              };
            }),
            0);
}

TEST_F(ReadErrorTest, EachKindOfBadDataHasItsOwnMessage) {
  const std::vector<uint8_t> Data = ObjectTextToBinary(Good);
  // Puts Bytes in the place of the one byte at At, so the data may grow: Changed(3, {'1'}) turns
  // TPF0 into TPF1, while five bytes at Caption push the rest back by four. At must lie inside
  // Data.
  auto Changed = [&](size_t At, std::initializer_list<uint8_t> Bytes) {
    std::vector<uint8_t> D(Data.begin(), Data.begin() + static_cast<std::ptrdiff_t>(At));
    D.insert(D.end(), Bytes);
    D.insert(D.end(), Data.begin() + static_cast<std::ptrdiff_t>(At) + 1, Data.end());
    return D;
  };
  // The type byte of the label's caption.
  std::string S(Data.begin(), Data.end());
  // The form has a Caption too, so the search starts at Label1. Adding 7 steps over the word
  // itself to the type byte, which is at offset 82.
  size_t Caption = S.find("Caption", S.find("Label1")) + 7;
  ASSERT_EQ(Data[Caption], vaString);

  std::vector<uint8_t> Trailing = Data;
  Trailing.push_back(0);
  std::vector<uint8_t> Deep = Bytes({"TPF0", 9, "TTestForm", 5, "Form1", 0});
  // Each panel is its class name of 10 characters, an empty name and no properties, and the next
  // one starts as its child. With the form as the first level, the 64th panel is level 65. The
  // lists of children stay open, as the error comes first.
  for (int I = 0; I < MaxNestingDepth; ++I)
    Deep.insert(Deep.end(), {10, 'T', 'T', 'e', 's', 't', 'P', 'a', 'n', 'e', 'l', 0, 0});
  // The data is far shorter than the length 0x10000000 that follows vaBinary, yet the wrong kind
  // is what must be reported.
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
  // Length stops short of the full size, which would read without an error. The cuts fall in the
  // signature, names, lengths and values, and Failure checks after each that components already
  // created are gone.
  for (size_t Length = 0; Length < Data.size(); ++Length) {
    SCOPED_TRACE(Length);
    std::string Message = Failure(
        std::vector<uint8_t>(Data.begin(), Data.begin() + static_cast<std::ptrdiff_t>(Length)));
    EXPECT_NE(Message.find("Unexpected end of data"), std::string::npos) << Message;
  }
}

}  // namespace
}  // namespace cp
