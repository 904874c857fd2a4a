// Skipping one value of any kind: it ends where reading the value ends, and takes the same
// checks of lengths and nesting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <plexa/platform/streaming/Reader.h>
#include <plexa/platform/streaming/Writer.h>

namespace cp {
namespace {

// Write must emit exactly one complete value: the tests below take the length of its output as the
// end of that value and treat each shorter length as cut off.
struct TCase {
  const char* Kind;
  std::function<void(TWriter&)> Write;
};

// Each call writes to a fresh stream, so the size of the result is the length of this one value
// and offsets in it count from 0.
std::vector<uint8_t> Written(const std::function<void(TWriter&)>& Write) {
  TMemoryStream S;
  TWriter W(S);
  Write(W);
  return S.TakeBytes();
}

// Built on the first call and shared by the tests that skip whole and cut values. The integer rows
// use numbers that do not fit the next smaller width: 1000 needs more than 8 bits, 100000 more
// than 16 and 5000000000 more than 32.
const std::vector<TCase>& Cases() {
  static const std::vector<TCase> C = {
      {"int8", [](TWriter& W) { W.WriteInteger(-5); }},
      {"int16", [](TWriter& W) { W.WriteInteger(1000); }},
      {"int32", [](TWriter& W) { W.WriteInteger(100000); }},
      {"int64", [](TWriter& W) { W.WriteInt64(5000000000); }},
      {"extended", [](TWriter& W) { W.WriteFloat(0.25); }},
      {"single", [](TWriter& W) { W.WriteSingle(1.5f); }},
      {"double", [](TWriter& W) { W.WriteDouble(2.5); }},
      {"date", [](TWriter& W) { W.WriteDate(45000.5); }},
      {"currency", [](TWriter& W) { W.WriteCurrency(12345); }},
      {"string", [](TWriter& W) { W.WriteString("It's"); }},
      {"empty string", [](TWriter& W) { W.WriteString(""); }},
      {"long string", [](TWriter& W) { W.WriteString(std::string(300, 'x')); }},
      {"UTF-8 string", [](TWriter& W) { W.WriteUtf8String("\xC3\xA9t\xC3\xA9"); }},
      {"wide string", [](TWriter& W) { W.WriteWideString(u"wide"); }},
      {"identifier", [](TWriter& W) { W.WriteIdent("Clock1.Output"); }},
      {"False", [](TWriter& W) { W.WriteIdent("False"); }},
      {"True", [](TWriter& W) { W.WriteIdent("True"); }},
      {"nil", [](TWriter& W) { W.WriteIdent("nil"); }},
      {"Null", [](TWriter& W) { W.WriteIdent("Null"); }},
      {"binary",
       [](TWriter& W) {
         // The 0 byte inside the data equals the mark that ends a list, so the skip has to go by
         // the stored length and not by content.
         W.WriteBinary(std::vector<uint8_t>{0, 0xFF, 0x7F});
       }},
      {"set",
       [](TWriter& W) {
         const std::string_view E[] = {"fsBold", "fsItalic"};
         W.WriteSet(E);
       }},
      {"empty set", [](TWriter& W) { W.WriteSet({}); }},
      {"list",
       [](TWriter& W) {
         W.WriteListBegin();
         W.WriteIdent("Label1.Input");
         // The inner list is followed by one more value, so a skip that stopped at the first end
         // mark would end too early.
         W.WriteListBegin();
         W.WriteInteger(7);
         W.WriteString("inner");
         W.WriteListEnd();
         W.WriteSingle(0.5f);
         W.WriteListEnd();
       }},
      {"empty list",
       [](TWriter& W) {
         W.WriteListBegin();
         W.WriteListEnd();
       }},
      {"collection",
       [](TWriter& W) {
         W.WriteCollectionBegin();
         W.WriteItemBegin();
         W.WritePropName("Caption");
         W.WriteString("first");
         W.WritePropName("Pins");
         W.WriteListBegin();
         W.WriteIdent("nil");
         W.WriteListEnd();
         W.WriteItemEnd();
         // This item carries an index, an integer stored ahead of the item's own list, which the
         // skip has to pass before it meets the properties.
         W.WriteItemBegin(3);
         W.WritePropName("Inner");
         W.WriteCollectionBegin();
         W.WriteItemBegin();
         W.WriteItemEnd();
         W.WriteCollectionEnd();
         W.WriteItemEnd();
         W.WriteCollectionEnd();
       }},
  };
  return C;
}

TEST(SkipValueTest, EveryKindIsSkippedWholeAndNothingAfterIt) {
  for (const TCase& C : Cases()) {
    SCOPED_TRACE(C.Kind);
    const std::vector<uint8_t> Value = Written(C.Write);
    std::vector<uint8_t> Bytes = Value;
    Bytes.push_back(vaTrue);  // the next value, which must stay unread
    TSpanStream S(Bytes);
    TReader R(S);
    R.SkipValue();
    // Equality catches both a skip that stops short and one that runs into the appended byte.
    EXPECT_EQ(R.Position(), static_cast<int64_t>(Value.size()));
    EXPECT_TRUE(R.ReadBoolean());
  }
}

TEST(SkipValueTest, TruncatedValuesAreRefusedAtTheEndOfTheData) {
  for (const TCase& C : Cases()) {
    const std::vector<uint8_t> Value = Written(C.Write);
    // Starts at 0, so empty input is tried too, and stops one byte short of the whole value. An
    // int8 takes two bytes, kind and number, so it is cut to 0 and 1 bytes.
    for (size_t Length = 0; Length < Value.size(); ++Length) {
      SCOPED_TRACE(std::string(C.Kind) + ", " + std::to_string(Length) + " bytes");
      TSpanStream S(std::span(Value.data(), Length));
      TReader R(S);
      try {
        R.SkipValue();
        ADD_FAILURE() << "skipped";
      } catch (const EReadError& E) {
        // Only the fixed part of the message is compared, because the byte counts after it change
        // with the value and the cut.
        EXPECT_NE(std::string(E.what()).find("Unexpected end of data"), std::string::npos)
            << E.what();
      }
    }
  }
}

TEST(SkipValueTest, LengthsAndNestingAreCheckedAsWhenReading) {
  // Each message gives the bytes needed, those left and the offset where the skip stopped. For the
  // wide string, the kind byte and four length bytes put it at byte 5, and 3 units of two bytes
  // need 6 where 4 are left. The lengths FFFFFFFF and 80000000 must be taken as unsigned, or they
  // would turn negative.
  struct {
    const char* Kind;
    std::vector<uint8_t> Bytes;
    const char* Message;
  } Cases[] = {
      {"string",
       {vaString, 10, 'a', 'b'},
       "Unexpected end of data: 10 bytes needed, 2 left (at byte 2)"},
      {"long string",
       {vaLString, 0xFF, 0xFF, 0xFF, 0xFF, 'a'},
       "Unexpected end of data: 4294967295 bytes needed, 1 left (at byte 5)"},
      {"UTF-8 string",
       {vaUTF8String, 0, 0, 0, 0x80},
       "Unexpected end of data: 2147483648 bytes needed, 0 left (at byte 5)"},
      {"wide string",
       {vaWString, 3, 0, 0, 0, 'a', 0, 'b', 0},
       "Unexpected end of data: 6 bytes needed, 4 left (at byte 5)"},
      {"binary",
       {vaBinary, 0xFF, 0xFF, 0xFF, 0x7F},
       "Unexpected end of data: 2147483647 bytes needed, 0 left (at byte 5)"},
      {"set",
       {vaSet, 2, 'a', 'b', 9, 'c'},
       "Unexpected end of data: 9 bytes needed, 1 left (at byte 5)"},
      {"unknown kind", {0x2A}, "Unknown value type $2A (at byte 0)"},
      {"unknown kind in a list",
       {vaList, vaInt8, 1, 0x30, 0},
       "Unknown value type $30 (at byte 3)"},
      {"item that is no list",
       {vaCollection, vaInt8, 1, vaString, 0, 0},
       "A collection item was expected, found a string (at byte 3)"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Kind);
    TSpanStream S(C.Bytes);
    TReader R(S);
    try {
      R.SkipValue();
      ADD_FAILURE() << "skipped";
    } catch (const EReadError& E) {
      EXPECT_STREQ(E.what(), C.Message);
    }
  }

  // Lists and collections as deep as a description may nest are skipped; one level more is
  // refused before the stack grows with it. A collection's item nests one level more.
  for (bool Collection : {false, true}) {
    // A collection uses two levels, its own and its item's. With the 64 levels named in the
    // message, 64 lists or 32 collections still pass, while 33 collections would need 66.
    const int Deepest = Collection ? MaxNestingDepth / 2 : MaxNestingDepth;
    for (int Depth : {Deepest, Deepest + 1, 100000}) {
      SCOPED_TRACE(std::to_string(Depth) + (Collection ? " collections" : " lists"));
      std::vector<uint8_t> Bytes;
      // A collection: one item whose property P holds the next collection; the innermost nil.
      for (int I = 0; I < Depth; ++I)
        if (Collection)
          Bytes.insert(Bytes.end(), {vaCollection, vaList, 1, 'P'});
        else
          Bytes.push_back(vaList);
      // The innermost property P needs a value as well; without it the first closing zero would be
      // read in its place.
      if (Collection) Bytes.push_back(vaNil);
      // One zero closes each list; a collection takes two, for its item and for itself. Two nested
      // collections thus make 4 + 4 + 1 + 4 = 13 bytes.
      Bytes.insert(Bytes.end(), static_cast<size_t>(Depth) * (Collection ? 2 : 1), 0);
      TSpanStream S(Bytes);
      TReader R(S);
      if (Depth <= Deepest) {
        R.SkipValue();
        // Reaching the very end shows that the closing zeros of all levels were consumed.
        EXPECT_EQ(R.Position(), static_cast<int64_t>(Bytes.size()));
      } else {
        try {
          R.SkipValue();
          ADD_FAILURE() << "skipped";
        } catch (const EReadError& E) {
          EXPECT_NE(std::string(E.what()).find("Nested deeper than 64 levels"), std::string::npos)
              << E.what();
        }
      }
    }
  }
}

}  // namespace
}  // namespace cp
