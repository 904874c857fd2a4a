// The binary and the text format: exact bytes, value kinds, and conversion both ways.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/streaming/Reader.h>
#include <plexa/platform/streaming/Writer.h>
#include <plexa/platform/streaming/tests/TestSupport.h>

namespace cp {
namespace {

using streamtest::Bytes;
using streamtest::Hex;

// The text is already in the writer's own form, because the test compares what comes back
// character by character. Label1 names Clock1.Output before Clock1 appears, which the conversion
// takes as a plain identifier.
const char* const FormText =
    "object Form1: TTestForm\n"
    "  Left = 421\n"
    "  Top = 207\n"
    "  Caption = 'Form1'\n"
    "  Color = clBtnFace\n"
    "  Font.Height = -11\n"
    "  Font.Name = 'Sans'\n"
    "  Font.Style = []\n"
    "  OldCreateOrder = False\n"
    "  object Label1: TTestLabel\n"
    "    Left = 272\n"
    "    Caption = '0'\n"
    "    Input.SourcePin = Clock1.Output\n"
    "  end\n"
    "  object Panel1: TTestPanel\n"
    "    Width = 289\n"
    "    Align = alTop\n"
    "  end\n"
    "  object Clock1: TTestClock\n"
    "    Interval = 20\n"
    "    Output.SinkPins = (\n"
    "      Label1.Input\n"
    "      Panel1.Input)\n"
    "    Left = 216\n"
    "    Top = 40\n"
    "  end\n"
    "end\n";

TEST(FormatTest, FormTextConvertsToExactBytesAndBack) {
  // The strings are bare characters, so each length is written in front by hand. An object is its
  // class name, its own name, its properties and its children. A property is a name, a type byte
  // and a value with the low byte first: Left is 3, A5, 01, which gives 0x01A5 = 421. One 0 closes
  // the properties and another the children, so the childless Label1 ends in two.
  std::vector<uint8_t> Expected = Bytes({
      "TPF0",
      9,
      "TTestForm",
      5,
      "Form1",  //
      4,
      "Left",
      3,
      0xA5,
      0x01,  // 421: int16
      3,
      "Top",
      3,
      0xCF,
      0x00,  // 207: int16, as int8 stops at 127
      7,
      "Caption",
      6,
      5,
      "Form1",  //
      5,
      "Color",
      7,
      9,
      "clBtnFace",  //
      11,
      "Font.Height",
      2,
      0xF5,  // -11: int8
      9,
      "Font.Name",
      6,
      4,
      "Sans",  //
      10,
      "Font.Style",
      11,
      0,  // the empty set
      14,
      "OldCreateOrder",
      8,  // False
      0,  // end of the form's properties
      10,
      "TTestLabel",
      6,
      "Label1",  //
      4,
      "Left",
      3,
      0x10,
      0x01,  //
      7,
      "Caption",
      6,
      1,
      "0",  //
      15,
      "Input.SourcePin",
      7,
      13,
      "Clock1.Output",  //
      0,
      0,  //
      10,
      "TTestPanel",
      6,
      "Panel1",  //
      5,
      "Width",
      3,
      0x21,
      0x01,  //
      5,
      "Align",
      7,
      5,
      "alTop",  //
      0,
      0,  //
      10,
      "TTestClock",
      6,
      "Clock1",  //
      8,
      "Interval",
      2,
      20,  //
      15,
      "Output.SinkPins",
      1,
      7,
      12,
      "Label1.Input",
      7,
      12,
      "Panel1.Input",
      0,  //
      4,
      "Left",
      3,
      0xD8,
      0x00,  //
      3,
      "Top",
      2,
      40,  //
      0,
      0,  //
      0,  // end of the form's children
  });
  std::vector<uint8_t> Binary = ObjectTextToBinary(FormText);
  EXPECT_EQ(Hex(Binary), Hex(Expected));
  EXPECT_EQ(ObjectBinaryToText(Binary), FormText);
}

// One property of each value kind: its canonical text and the bytes of its value.
struct TKindCase {
  const char* Kind;
  std::string Text;  // after "P =": a space and the value, or a line break and more lines
  std::vector<uint8_t> Value;
};

std::vector<TKindCase> KindCases() {
  // Beyond 255 characters the one-byte length of type 6 is too small, so the value needs type 12
  // with four length bytes: 300 is 0x012C, stored as 2C 01 00 00.
  std::string Long(300, 'a');
  // Pieces of 63 characters, each on a line of its own.
  std::string LongText;
  for (size_t I = 0; I < 300; I += 63)
    LongText += "\n    '" + Long.substr(I, 63) + "'" + (I + 63 < 300 ? " +" : "");
  // An integer without a suffix takes the smallest type, while L keeps 5 in eight bytes. An
  // extended stores its 64-bit mantissa first, then sign and exponent. Currency is the value times
  // 10000, so 3.0 becomes 30000 = 0x7530. Code 55296 is 0xD800, half of a surrogate pair, which
  // UTF-8 cannot carry, so the wide string spells it as a number. A set ends in an empty name. In
  // a collection an item's index precedes its 1, and a 0 ends the item and another the whole.
  return {
      {"int8", " -128", Bytes({2, 0x80})},
      {"int8 top", " 127", Bytes({2, 0x7F})},
      {"int16", " 128", Bytes({3, 0x80, 0})},
      {"int32", " -32769", Bytes({4, 0xFF, 0x7F, 0xFF, 0xFF})},
      {"int64 beyond int32", " 2147483648L", Bytes({19, 0, 0, 0, 0x80, 0, 0, 0, 0})},
      {"int64 of a small value", " 5L", Bytes({19, 5, 0, 0, 0, 0, 0, 0, 0})},
      {"extended", " 1.5", Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F})},
      {"extended of a whole value", " 2.0", Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x40})},
      {"extended beyond a double", " 1e+4000", Bytes({5, 0x61, 0x8C, 0x55, 0xFE, 0x23, 0x83, 0xBA,
                                                     0xD1, 0xE6, 0x73})},
      {"extended infinity", " -Inf", Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF})},
      {"single", " 0.1s", Bytes({15, 0xCD, 0xCC, 0xCC, 0x3D})},
      {"double", " 0.1r", Bytes({21, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F})},
      {"double of a whole value", " 2.0r", Bytes({21, 0, 0, 0, 0, 0, 0, 0, 0x40})},
      {"double infinity", " +Infr", Bytes({21, 0, 0, 0, 0, 0, 0, 0xF0, 0x7F})},
      {"date", " 45000.25d", Bytes({17, 0, 0, 0, 0, 0x08, 0xF9, 0xE5, 0x40})},
      {"currency", " -12.3456c", Bytes({16, 0xC0, 0x1D, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"currency of a whole value", " 3.0c", Bytes({16, 0x30, 0x75, 0, 0, 0, 0, 0, 0})},
      {"string", " 'It''s'#13#10'ok'", Bytes({6, 8, "It's", 13, 10, "ok"})},
      {"empty string", " ''", Bytes({6, 0})},
      {"long string", LongText, Bytes({12, 0x2C, 0x01, 0, 0, Long})},
      {"UTF-8 string",
       " u'Gr\xC3\xB6\xC3\x9F"
       "e'#255",
       Bytes({20, 8, 0, 0, 0,
              "Gr\xC3\xB6\xC3\x9F"
              "e",
              0xFF})},
      {"wide string", " w'A\xE2\x82\xAC'#55296",
       Bytes({18, 3, 0, 0, 0, 'A', 0, 0xAC, 0x20, 0x00, 0xD8})},
      {"identifier", " Some.Thing_2", Bytes({7, 12, "Some.Thing_2"})},
      {"identifier that is no name", " i'(Disconnected)'", Bytes({7, 14, "(Disconnected)"})},
      {"identifier spelled like nil", " i'nil'", Bytes({7, 3, "nil"})},
      {"empty identifier", " i''", Bytes({7, 0})},
      {"False", " False", Bytes({8})},
      {"True", " True", Bytes({9})},
      {"nil", " nil", Bytes({13})},
      {"Null", " Null", Bytes({0})},
      {"binary", " {\n    00FF10}", Bytes({10, 3, 0, 0, 0, 0x00, 0xFF, 0x10})},
      {"empty binary", " {}", Bytes({10, 0, 0, 0, 0})},
      {"set", " [fsBold, i'odd one']", Bytes({11, 6, "fsBold", 7, "odd one", 0})},
      {"empty set", " []", Bytes({11, 0})},
      {"list", " (\n    1\n    i'Null'\n    (\n      nil)\n    ())",
       Bytes({1, 2, 1, 7, 4, "Null", 1, 13, 0, 1, 0, 0})},
      {"collection",
       " <\n    item\n      X = 1\n    end\n    item [3]\n      Y = ()\n      Z = 'z'\n    end>",
       Bytes({14, 1, 1, "X", 2, 1, 0, 2, 3, 1, 1, "Y", 1, 0, 1, "Z", 6, 1, "z", 0, 0})},
      {"empty collection", " <>", Bytes({14, 0})},
  };
}

// Both directions are compared with the row and not just with each other, so two faults that
// cancel out in a round trip still show.
TEST(FormatTest, EveryValueKindHasItsOwnTextAndSurvivesBothWays) {
  for (const TKindCase& C : KindCases()) {
    std::string Text = "object A: TKinds\n  P =" + C.Text + "\nend\n";
    std::vector<uint8_t> Binary = Bytes({"TPF0", 6, "TKinds", 1, "A", 1, "P"});
    Binary.insert(Binary.end(), C.Value.begin(), C.Value.end());
    Binary.push_back(0);
    Binary.push_back(0);
    SCOPED_TRACE(C.Kind);
    EXPECT_EQ(Hex(ObjectTextToBinary(Text)), Hex(Binary));
    EXPECT_EQ(ObjectBinaryToText(Binary), Text);
  }
}

// A prefix byte has F in its high half and flags in the low half: 1 for inherited, 2 for a child
// position that follows, 4 for inline. So F6 is inline with a position, F5 is inherited and
// inline, and an object without flags starts right with the length of its class name.
TEST(FormatTest, ObjectHeadersKeepFlagsChildPositionsAndOddNames) {
  const std::string Text =
      "inherited Form1: TForm1\n"
      "  object TUnnamed\n"
      "  end\n"
      "  inline Frame1: TFrame1 [2]\n"
      "    inherited inline Inner: TFrame2\n"
      "    end\n"
      "  end\n"
      "  object i'odd name': i'T Odd'\n"
      "    i'odd property' = 1\n"
      "  end\n"
      "end\n";
  // Frame1's position is itself an integer value, type byte 2 and then 2, and stands between the
  // prefix and the class name. TUnnamed has no colon in the text, so the one word is the class and
  // a 0 stands for the empty name.
  std::vector<uint8_t> Expected = Bytes({
      "TPF0",   0xF1,       6,         "TForm1",   5,         "Form1",
      0,                                               //
      8,        "TUnnamed", 0,         0,          0,  //
      0xF6,     2,          2,         7,          "TFrame1", 6,
      "Frame1", 0,  // inline with child position 2
      0xF5,     7,          "TFrame2", 5,          "Inner",   0,
      0,  // inherited and inline
      0,  //
      5,        "T Odd",    8,         "odd name", 12,        "odd property",
      2,        1,          0,         0,  //
      0,
  });
  std::vector<uint8_t> Binary = ObjectTextToBinary(Text);
  EXPECT_EQ(Hex(Binary), Hex(Expected));
  EXPECT_EQ(ObjectBinaryToText(Binary), Text);
  // "inherited inline: T" names an object inline rather than marking it inline.
  EXPECT_EQ(Hex(ObjectTextToBinary("inherited inline: T\nend")),
            Hex(Bytes({"TPF0", 0xF1, 1, "T", 6, "inline", 0, 0})));
}

TEST(FormatTest, OtherEncodingsOfAValueComeBackInTheWritersForm) {
  // int16 holding 5, a long string of two bytes, an empty prefix byte: the text has one
  // spelling for each, and the writer's form is the smallest.
  std::vector<uint8_t> Odd = Bytes({"TPF0", 0xF0, 1,  "T", 0, 1, "A", 3,    5, 0,  //
                                    1,      "B",  12, 2,   0, 0, 0,   "hi", 0, 0});
  // The text drops how a value was stored, so these bytes cannot come back unchanged: 3, 5, 0
  // becomes 2, 5, and the four length bytes of type 12 shrink to the one of type 6.
  std::string Text = ObjectBinaryToText(Odd);
  EXPECT_EQ(Text, "object T\n  A = 5\n  B = 'hi'\nend\n");
  EXPECT_EQ(Hex(ObjectTextToBinary(Text)),
            Hex(Bytes({"TPF0", 1, "T", 0, 1, "A", 2, 5, 1, "B", 6, 2, "hi", 0, 0})));
}

// Only the way from text to bytes is checked, because the way back would give the canonical
// spelling and not the one in the row.
TEST(FormatTest, TextSpellingsThatAreNotTheCanonicalOne) {
  // $FF is 255, above the int8 limit of 127, so it takes two bytes. 3000000000 goes beyond int32
  // and becomes an int64 even without the L suffix. 1.50e1 is 15 = 1.875 * 8, hence the exponent
  // 0x3FFF + 3 = 0x4002.
  struct {
    const char* Value;
    std::vector<uint8_t> Bytes;
  } Cases[] = {
      {"$FF", Bytes({3, 0xFF, 0})},
      {"$FFFFFFFF", Bytes({2, 0xFF})},  // 32 bits, as a signed integer
      {"$100000000L", Bytes({19, 0, 0, 0, 0, 1, 0, 0, 0})},
      {"3000000000", Bytes({19, 0x00, 0x5E, 0xD0, 0xB2, 0, 0, 0, 0})},
      {"+7", Bytes({2, 7})},
      // A float without a suffix is an extended, as it is with the x suffix.
      {"0.5", Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F})},
      {"0.5x", Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F})},
      {"1.50e1", Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x02, 0x40})},
      {"+Infx", Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F})},
      {"1.50e1R", Bytes({21, 0, 0, 0, 0, 0, 0, 0x2E, 0x40})},
      {"2c", Bytes({16, 0x20, 0x4E, 0, 0, 0, 0, 0, 0})},
      {"'a' +\n  'b'#98", Bytes({6, 3, "ab", 98})},
      {"#$41#66", Bytes({6, 2, "AB"})},
      {"false", Bytes({8})},
      {"NIL", Bytes({13})},
      {"(null)", Bytes({1, 7, 4, "null", 0})},  // Null inside a list stays an identifier
      {"{ 0a 0B\n 0c }", Bytes({10, 3, 0, 0, 0, 10, 11, 12})},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Value);
    std::vector<uint8_t> Expected = Bytes({"TPF0", 1, "T", 0, 1, "P"});
    Expected.insert(Expected.end(), C.Bytes.begin(), C.Bytes.end());
    Expected.insert(Expected.end(), {0, 0});
    EXPECT_EQ(Hex(ObjectTextToBinary(std::string("object T\n  P = ") + C.Value + "\nend")),
              Hex(Expected));
  }
}

TEST(FormatTest, TextErrorsNameLineAndColumn) {
  // The object takes one level itself, so with a limit of 64 the last of the 64 parentheses is one
  // too many. The first stands at column 7 and the last at 7 + 63 = 70. They are left open because
  // the error comes before an end is looked for.
  std::string Deep = "object A: T\n  P = " + std::string(MaxNestingDepth, '(') + "\nend\n";
  struct {
    std::string Text;
    int32_t Line, Column;
    const char* Problem;
  } Cases[] = {
      {"objekt A: T\nend", 1, 1, "'object', 'inherited' or 'inline' expected"},
      {"object A: T extra\nend", 1, 13, "End of line expected"},
      {"object A: T\n  P 5\nend", 2, 5, "'=' expected"},
      {"object A: T\n  P = 'abc\nend", 2, 7, "Unterminated string"},
      {"object A: T\n  P = {0F1}\nend", 2, 7, "Odd number of hexadecimal digits"},
      {"object A: T\n  P = {0G}\nend", 2, 9, "Hexadecimal digit expected"},
      {"object A: T\n  P = 99999999999999999999\nend", 2, 7, "Number out of range"},
      {"object A: T\n  P = 1.5q\nend", 2, 10, "Unknown number suffix"},
      {"object A: T\n  P = 1.23456c\nend", 2, 7, "A currency value has at most 4 decimals"},
      {"object A: T\n  P = #300\nend", 2, 7, "Character code out of range"},
      {"object A: T\n  P = w'\xFF'\nend", 2, 9, "Invalid UTF-8 in a wide string"},
      {"object A: T\n  P = [a b]\nend", 2, 10, "',' or ']' expected"},
      {"object A: T\n  P = ?\nend", 2, 7, "Value expected"},
      {"object A: T\n  P = (1 2\n", 3, 1, "')' expected"},
      {"object A: T\n  P = 1\n", 3, 1, "'end' expected"},
      {"object A: T\n  object B: U\n  end\n  P = 1\nend", 4, 3,
       "Properties come before the child objects"},
      {"object A: T\nend\nx", 3, 1, "Text after the end of the description"},
      {"object A: T\n  P = i'" + std::string(256, 'a') + "'\nend", 2, 7,
       "Identifier longer than 255 bytes"},
      {"object A: i''\nend", 1, 11, "Class name expected"},
      {Deep, 2, 7 + MaxNestingDepth - 1, "Nested deeper than 64 levels"},
  };
  // Lines may end in LF, CR LF or a lone CR: the places are the same.
  for (const char* LineEnd : {"\n", "\r\n", "\r"})
    for (const auto& C : Cases) {
      std::string Text;
      // Each LF of the row gives way to the line end under test. The expected line holds only if
      // CR LF counts as one break, not two.
      for (char Ch : C.Text) Ch == '\n' ? Text += LineEnd : Text += Ch;
      SCOPED_TRACE(testing::PrintToString(Text));
      try {
        ObjectTextToBinary(Text);
        ADD_FAILURE() << "no error";
      } catch (const EParserError& E) {
        // The problem is cut to the length of the expected one, so it may go on with details; a
        // shorter one still fails.
        EXPECT_EQ(E.Problem().substr(0, std::string(C.Problem).size()), C.Problem);
        EXPECT_EQ(E.Line(), C.Line);
        EXPECT_EQ(E.Column(), C.Column);
        EXPECT_NE(std::string(E.what()).find("Line " + std::to_string(C.Line) + ", column "),
                  std::string::npos);
      }
    }
}

// Offsets count from 0: in the trailing case the signature takes bytes 0 to 3, the class name 4
// and 5 and three zeros 6 to 8, so the extra 7 is at byte 9. The huge wide count of 4294967295
// units needs 8589934590 bytes, more than 32 bits hold, so the size must be worked out in 64 bits
// before it is compared with what is left.
TEST(FormatTest, BinaryToTextErrorsNameTheOffset) {
  std::vector<uint8_t> Deep = Bytes({"TPF0", 1, "T", 0, 1, "P"});
  // Each byte opens a list inside the one before. No closing bytes are needed, as the reader stops
  // at the limit first.
  Deep.insert(Deep.end(), MaxNestingDepth, vaList);
  struct {
    const char* Kind;
    std::vector<uint8_t> Data;
    const char* Message;
  } Cases[] = {
      {"signature", Bytes({"TPF1", 1, "T", 0, 0, 0}), "Not a form description"},
      {"trailing data", Bytes({"TPF0", 1, "T", 0, 0, 0, 7}),
       "Unexpected data after the end of the description (at byte 9)"},
      {"unknown value", Bytes({"TPF0", 1, "T", 1, "A", 1, "P", 0x2A}),
       "Unknown value type $2A (object A: T, property P, at byte 10)"},
      {"huge length", Bytes({"TPF0", 1, "T", 0, 1, "P", 12, 0xFF, 0xFF, 0xFF, 0x7F, "ab"}),
       "Unexpected end of data: 2147483647 bytes needed, 2 left"},
      {"huge wide count", Bytes({"TPF0", 1, "T", 0, 1, "P", 18, 0xFF, 0xFF, 0xFF, 0xFF}),
       "Unexpected end of data: 8589934590 bytes needed, 0 left"},
      {"unknown flags", Bytes({"TPF0", 0xF8, 1, "T", 0, 0, 0}), "Unknown object flags $F8"},
      {"nesting", Deep, "Nested deeper than 64 levels"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Kind);
    try {
      ObjectBinaryToText(C.Data);
      ADD_FAILURE() << "no error";
    } catch (const EReadError& E) {
      EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << E.what();
    }
  }
}

// The reserved words are matched without regard to case, but only as a whole: Nils stays an
// identifier. The integers sit at the edges of the types: 32767 is the last int16, and 32768 needs
// four bytes.
TEST(WriterTest, IdentifiersAndIntegersTakeTheirShortestForm) {
  struct {
    const char* Ident;
    std::vector<uint8_t> Bytes;
  } Idents[] = {
      {"False", Bytes({8})},
      {"TRUE", Bytes({9})},
      {"null", Bytes({0})},
      {"Nil", Bytes({13})},
      {"Nils", Bytes({7, 4, "Nils"})},
  };
  for (const auto& C : Idents) {
    TMemoryStream S;
    TWriter(S).WriteIdent(C.Ident);
    EXPECT_EQ(Hex(S.Bytes()), Hex(C.Bytes)) << C.Ident;
  }
  struct {
    // Wide enough for the last row, where INT32_MAX is made 64 bits before 1 is added, because the
    // sum in 32 bits would overflow.
    int64_t Value;
    std::vector<uint8_t> Bytes;
  } Ints[] = {
      {127, Bytes({2, 0x7F})},
      {-129, Bytes({3, 0x7F, 0xFF})},
      {32767, Bytes({3, 0xFF, 0x7F})},
      {32768, Bytes({4, 0, 0x80, 0, 0})},
      {INT32_MIN, Bytes({4, 0, 0, 0, 0x80})},
      {int64_t{INT32_MAX} + 1, Bytes({19, 0, 0, 0, 0x80, 0, 0, 0, 0})},
  };
  for (const auto& C : Ints) {
    TMemoryStream S;
    TWriter(S).WriteInteger(C.Value);
    EXPECT_EQ(Hex(S.Bytes()), Hex(C.Bytes)) << C.Value;
  }
}

// The call, not the value, picks the type: 0.5 would fit a single exactly, and still takes ten
// bytes after type 5, eight after 21 and four after 15.
TEST(WriterTest, FloatsAreWrittenAsExtendedsAndEachKindByItsOwnCall) {
  TMemoryStream S;
  TWriter W(S);
  W.WriteFloat(0.5);
  W.WriteDouble(0.5);
  W.WriteSingle(0.5f);
  EXPECT_EQ(Hex(S.Bytes()), Hex(Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F,  //
                                       21, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F,       //
                                       15, 0, 0, 0, 0x3F})));
  // Whatever double WriteFloat is given comes back from the reader exactly.
  for (double V : {0.1, -1e300, 5e-324, 3.141592653589793}) {
    // An extended has a wider mantissa and exponent than a double, so no bit is lost: 5e-324, the
    // smallest subnormal double, becomes a normal number and converts back unchanged.
    TMemoryStream M;
    TWriter(M).WriteFloat(V);
    TMemoryStream In(M.Bytes());
    EXPECT_EQ(TReader(In).ReadFloat(), V);
  }
}

// The type byte of Null is 0, which is also the byte that closes a list. The writer therefore has
// to know that it is inside one and spell Null as 7, 4, "Null"; nil has the byte 13 and can stay
// short.
TEST(WriterTest, NullInsideAListIsWrittenAsAnIdentifierSoTheListGoesOn) {
  TMemoryStream S;
  TWriter W(S);
  W.WriteListBegin();
  W.WriteIdent("Null");
  W.WriteIdent("nil");
  W.WriteListEnd();
  EXPECT_EQ(Hex(S.Bytes()), Hex(Bytes({1, 7, 4, "Null", 13, 0})));
  S.Seek(0);
  TReader R(S);
  R.ReadListBegin();
  // With a bare 0 for Null the loop would end at once and leave this empty.
  std::vector<std::string> Read;
  while (!R.EndOfList()) Read.push_back(R.ReadIdent());
  R.ReadListEnd();
  EXPECT_EQ(Read, (std::vector<std::string>{"Null", "nil"}));
}

TEST(WriterTest, NamesAndIdentifiersLongerThan255BytesAreRefusedNotCut) {
  std::string Long = "Form1.Label" + std::string(250, 'x');
  TMemoryStream S;
  TWriter W(S);
  try {
    W.WriteIdent(Long);
    FAIL();
  } catch (const EWriteError& E) {
    EXPECT_NE(std::string(E.what()).find("Identifier too long to store (261 bytes, at most 255): "
                                         "Form1.Labelxxx"),
              std::string::npos);
  }
  EXPECT_THROW(W.WritePropName(Long), EWriteError);
  // Neither refused call may leave bytes behind, so the length has to be checked before the type
  // byte goes out.
  EXPECT_EQ(S.Size(), 0);
  W.WriteIdent(std::string(255, 'y'));  // the longest that fits
  // One type byte, one length byte and 255 characters.
  EXPECT_EQ(S.Size(), 257);
}

TEST(WriterTest, AClassNameThatStartsLikeAPrefixGetsAnEmptyPrefix) {
  // A name of 240 characters has the length byte F0, which a reader would take for a prefix byte
  // without flags. An F0 put in front makes the second one a length.
  std::string Name(240, 'T');
  TMemoryStream S;
  TWriter W(S);
  W.WriteSignature();
  W.WriteObjectHeader(0, 0, Name, "A");
  W.WritePropertiesEnd();
  W.WriteObjectEnd();
  // Byte 4 is the first after the signature. The prefix and the length are both F0, and the
  // conversion to text below shows that they are told apart.
  EXPECT_EQ(S.Bytes()[4], 0xF0);
  std::string Text = ObjectBinaryToText(S.Bytes());
  EXPECT_EQ(Text, "object A: " + Name + "\nend\n");
  EXPECT_EQ(ObjectTextToBinary(Text), S.Bytes());
}

TEST(ReaderTest, ValueReadersTakeEveryEncodingOfTheirKind) {
  // The values lie end to end and are read in this order, so a reader that takes a byte too many
  // or too few spoils the ones after it. The length of the wide string counts 16-bit units: 1 for
  // the bytes AC 20.
  std::vector<uint8_t> Data = Bytes({8, 9,    0,   13,   7,    3, "abc",             // identifiers
                                     2, 0xFF, 3,   0,    0x80, 4, 1,     0, 0,   0,  //
                                     6, 1,    "s", 12,   1,    0, 0,     0, "l", 20,   1,
                                     0, 0,    0,   "u",  18,   1, 0,     0, 0,   0xAC, 0x20,  //
                                     2, 3,    16,  0x88, 0x13, 0, 0,     0, 0,   0,    0});
  TMemoryStream S(Data);
  TReader R(S);
  std::vector<std::string> Idents;
  for (int I = 0; I < 5; ++I) Idents.push_back(R.ReadIdent());
  EXPECT_EQ(Idents, (std::vector<std::string>{"False", "True", "Null", "nil", "abc"}));
  EXPECT_EQ(R.ReadInteger(), -1);
  EXPECT_EQ(R.ReadInteger(), -32768);
  EXPECT_EQ(R.ReadInteger(), 1);
  EXPECT_EQ(R.ReadString(), "s");
  EXPECT_EQ(R.ReadString(), "l");
  EXPECT_EQ(R.ReadString(), "u");
  EXPECT_EQ(R.ReadString(), "\xE2\x82\xAC");  // a wide string given as UTF-8
  EXPECT_EQ(R.ReadFloat(), 3.0);
  // 0x1388 is 5000, and 5000 / 10000 gives 0.5.
  EXPECT_EQ(R.ReadFloat(), 0.5);  // currency
  EXPECT_EQ(S.Remaining(), 0);
}

TEST(ReaderTest, ExtendedFloatsConvertToDoubles) {
  for (double V : {0.0, -0.0, 1.5, -1e300, 5e-324, 1e-310, 3.141592653589793}) {
    TExtended E = TExtended::FromDouble(V);
    EXPECT_EQ(E.ToDouble(), V);
    // 0.0 == -0.0 holds, so the sign of a zero needs a check of its own.
    EXPECT_EQ(std::signbit(E.ToDouble()), std::signbit(V));
  }
  EXPECT_TRUE(std::isinf(TExtended::FromDouble(-HUGE_VAL).ToDouble()));
  // With all exponent bits set, a mantissa bit beyond the leading one makes a NaN; the leading bit
  // alone would be an infinity.
  EXPECT_TRUE(std::isnan(TExtended::Make(0x7FFF, 0xC000000000000000).ToDouble()));
  EXPECT_TRUE(std::isnan(TExtended::Make(0x3FFF, 0x4000000000000000).ToDouble()));  // unnormal
  // Exponent 0x4000 less the bias 0x3FFF is 1, and a mantissa with only its top bit set is 1.0, so
  // the value is 1.0 * 2.
  EXPECT_EQ(TExtended::Make(0x4000, 0x8000000000000000).ToDouble(), 2.0);
}

}  // namespace
}  // namespace cp
