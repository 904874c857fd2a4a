// The text form of descriptions, from text to binary: the parser, which writes the binary form
// as it reads, noting where each part came from so that errors name the line and column.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include <locale.h>

#include <plexa/platform/core/Text.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/streaming/Reader.h>
#include <plexa/platform/streaming/TextFormatSyntax.h>
#include <plexa/platform/streaming/Writer.h>

namespace cp {

using namespace textformat;

namespace {

bool IsBlank(char C) {
  return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

// The -1 for any other character is what ends the digit loops of the callers.
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// A recursive descent parser with one cursor, P, and no syntax tree: each construct goes to FW as
// soon as it is recognised. Output cannot be taken back, so choices between constructs are made by
// looking ahead and restoring P before anything is written for them. A failure leaves partial
// output in the stream.
class TParser {
 public:
  TParser(std::string_view Text, TWriter& W, const TStream& Out, TTextMap* Map)
      : S(Text), FW(W), FOut(Out), FMap(Map) {}

  // The signature goes out before the root object, and exactly one root object is accepted; only
  // blanks may surround it.
  void Parse() {
    if (S.substr(0, 3) == "\xEF\xBB\xBF") P = 3;  // a byte-order mark from an editor
    FW.WriteSignature();
    SkipBlanks();
    Object();
    SkipBlanks();
    if (P < S.size()) Fail("Text after the end of the description", P);
  }

  // At is an offset into S; the line and column are worked out here, only once an error occurs.
  [[noreturn]] void Fail(std::string Problem, size_t At) const {
    auto [Line, Column] = TextPlace(S, At);
    throw EParserError(std::move(Problem), Line, Column);
  }

  size_t Where() const { return P; }

 private:
  // The '\0' past the end matches no digit, letter or quote, so scanning loops stop there without
  // a bounds check of their own. A zero character in the text looks the same, which is why AtEnd
  // compares P instead.
  char Cur() const { return P < S.size() ? S[P] : '\0'; }
  char Ahead(size_t K) const { return P + K < S.size() ? S[P + K] : '\0'; }
  bool AtEnd() const { return P >= S.size(); }
  void SkipBlanks() {
    while (P < S.size() && IsBlank(S[P])) ++P;
  }
  void SkipSpaces() {
    while (P < S.size() && (S[P] == ' ' || S[P] == '\t')) ++P;
  }
  // Looks past line breaks as well, and always puts P back.
  bool NextIs(char C) {
    size_t Save = P;
    SkipBlanks();
    bool R = Cur() == C;
    P = Save;
    return R;
  }
  // Bounds the recursion of Object, Value and Collection, so deep nesting ends in an error rather
  // than an exhausted stack. Each Enter needs a Leave on the normal path; after an exception the
  // count no longer matters, because parsing stops.
  void Enter(size_t At) {
    if (Depth >= MaxNestingDepth)
      Fail("Nested deeper than " + IntToStr(MaxNestingDepth) + " levels", At);
    ++Depth;
  }
  void Leave() { --Depth; }

  // What is written next comes from the text at At.
  void Mark(size_t At) {
    // Pairs the current output offset with a text offset, so it has to run before the write it
    // describes, and earlier writes must already have reached FOut.
    if (FMap) FMap->Mark(FOut.Position(), At);
  }

  // Gives an empty view, with P unmoved, when no identifier starts here. Dots count as identifier
  // characters, so "Font.Size" is one word.
  std::string_view Word() {
    size_t B = P;
    if (IsIdentStart(Cur()))
      while (IsIdentChar(Cur())) ++P;
    return S.substr(B, P - B);
  }
  // A string prefix letter (i, u, w) directly followed by a quote or a character code.
  bool PrefixAhead(char Lower) const {
    // The character right after the letter decides: u'abc' is a prefixed string, while "up" is an
    // ordinary word.
    return (Cur() == Lower || Cur() == Lower - 'a' + 'A') && (Ahead(1) == '\'' || Ahead(1) == '#');
  }
  // A keyword followed by '=' is taken as a property name, so "end = 1" sets a property called
  // "end" instead of closing the object. P is restored, and the caller consumes the word itself.
  bool KeywordAhead(std::string_view Keyword) {
    if (PrefixAhead('i')) return false;
    size_t Save = P;
    bool R = SameText(Word(), Keyword) && !NextIs('=');
    P = Save;
    return R;
  }
  bool ObjectAhead() {
    return KeywordAhead("object") || KeywordAhead("inherited") || KeywordAhead("inline");
  }

  // Reads a plain word or an i'...' name, the form for names with characters that a word cannot
  // hold. Both forms must have 1 to 255 bytes; What only words the error message.
  std::string Name(const char* What) {
    size_t B = P;
    std::string N;
    if (PrefixAhead('i')) {
      ++P;
      N = Bytes(255);
    } else {
      N = Word();
    }
    if (N.empty()) Fail(std::string(What) + " expected", B);
    if (N.size() > 255) Fail(std::string(What) + " longer than 255 bytes", B);
    return N;
  }

  // Parses one object and, by recursion, its children. The binary order is fixed: header,
  // properties, end of properties, child objects, end of object.
  void Object() {
    size_t B = P;
    std::string_view Keyword = Word();
    uint8_t Flags;
    if (SameText(Keyword, "object")) {
      Flags = 0;
    } else if (SameText(Keyword, "inline")) {
      Flags = ffInline;
    } else if (SameText(Keyword, "inherited")) {
      Flags = ffInherited;
      // "inherited inline Name: Class"; but "inherited inline: Class" names an object inline.
      size_t Save = P;
      // "inherited inline Foo: TBar" sets both flags. For "inherited inline: TBar" no name follows
      // the word, so P goes back and Name reads "inline" as the object's name. Any other word is
      // put back too.
      SkipSpaces();
      if (SameText(Word(), "inline")) {
        SkipSpaces();
        if (IsIdentStart(Cur()) || PrefixAhead('i'))
          Flags |= ffInline;
        else
          P = Save;
      } else {
        P = Save;
      }
    } else {
      Fail("'object', 'inherited' or 'inline' expected", B);
    }
    SkipSpaces();
    size_t FirstAt = P, ClassAt = P;
    // Only a following colon tells which name this is: "object Foo: TBar" has both, while "object
    // TBar" gives a class and leaves ObjectName empty. FirstAt and ClassAt remember the places for
    // the map, and are equal in the second case.
    std::string First = Name("Object name or class name");
    std::string ObjectName, ClassName;
    SkipSpaces();
    if (Cur() == ':') {
      ++P;
      SkipSpaces();
      ObjectName = std::move(First);
      ClassAt = P;
      ClassName = Name("Class name");
    } else {
      ClassName = std::move(First);
    }
    SkipSpaces();
    int32_t ChildPos = 0;
    if (std::optional<int32_t> Pos = BracketedIndex()) {
      ChildPos = *Pos;
      Flags |= ffChildPos;
      SkipSpaces();
    }
    // The header has to be alone on its line, so the first property or child cannot follow on the
    // same one.
    if (!AtEnd() && Cur() != '\n' && Cur() != '\r') Fail("End of line expected", P);
    Enter(B);
    Mark(B);
    FW.WriteObjectHeader(Flags, ChildPos, ClassName, ObjectName);
    // The text has the object name first, the binary the class name, so each gets its own mark.
    // For "Foo: TBar" with the output at 20, NameAt is 20 - 1 - 3 = 16 and the class name starts
    // at 16 - 1 - 4 = 11, each counted from its length byte.
    if (FMap) {
      // The header ends with the class name and the object name, each a short string.
      const int64_t NameAt = FOut.Position() - 1 - static_cast<int64_t>(ObjectName.size());
      FMap->Mark(NameAt - 1 - static_cast<int64_t>(ClassName.size()), ClassAt);
      FMap->Mark(NameAt, FirstAt);
    }
    // Set at the first child. It ensures that the end of the properties is written once, either
    // before that child or, for an object without children, after the loop.
    bool InChildren = false;
    for (;;) {
      SkipBlanks();
      if (AtEnd()) Fail("'end' expected", P);
      // KeywordAhead leaves P in place, so Word has to step over "end".
      if (KeywordAhead("end")) {
        Word();
        break;
      }
      if (ObjectAhead()) {
        if (!InChildren) FW.WritePropertiesEnd();
        InChildren = true;
        Object();
        continue;
      }
      if (InChildren) Fail("Properties come before the child objects", P);
      Property();
    }
    if (!InChildren) FW.WritePropertiesEnd();
    FW.WriteObjectEnd();
    Leave();
  }

  // Used for objects and collection items alike. Blanks, including line breaks, may stand on both
  // sides of the '='.
  void Property() {
    size_t B = P;
    std::string N = Name("Property name");
    SkipBlanks();
    if (Cur() != '=') Fail("'=' expected", P);
    ++P;
    Mark(B);
    FW.WritePropName(N);
    Value();
  }

  // Chooses the value kind from the first character, or the first two for prefixed strings. The
  // prefix tests come before IsIdentStart because u, w and i are also letters that start an
  // identifier.
  void Value() {
    SkipBlanks();
    size_t B = P;
    Mark(B);
    char C = Cur();
    // Elements are separated by blanks alone, as in (1 2 3), and may be of different kinds, since
    // each goes through Value again.
    if (C == '(') {
      Enter(B);
      ++P;
      FW.WriteListBegin();
      for (;;) {
        SkipBlanks();
        if (Cur() == ')') break;
        if (AtEnd()) Fail("')' expected", P);
        Value();
      }
      ++P;
      FW.WriteListEnd();
      Leave();
    } else if (C == '[') {
      ++P;
      std::vector<std::string> Elements;
      SkipBlanks();
      // A comma may also stand before the closing bracket: "[a, ]" leaves the loop after one
      // element. A missing bracket at the end of the text fails in Name, which finds no element
      // there.
      while (Cur() != ']') {
        Elements.push_back(Name("Set element"));
        SkipBlanks();
        if (Cur() == ',') {
          ++P;
          SkipBlanks();
        } else if (Cur() != ']') {
          Fail("',' or ']' expected", P);
        }
      }
      ++P;
      // The views point into Elements, so they are made only after the last push_back, which could
      // move the strings, and Elements has to live until WriteSet returns.
      std::vector<std::string_view> Views(Elements.begin(), Elements.end());
      FW.WriteSet(Views);
    } else if (C == '{') {
      Binary();
    } else if (C == '<') {
      Collection();
    } else if (C == '\'' || C == '#') {
      FW.WriteString(Bytes(SIZE_MAX));
    } else if (PrefixAhead('u')) {
      ++P;
      FW.WriteUtf8String(Bytes(SIZE_MAX));
    } else if (PrefixAhead('w')) {
      ++P;
      FW.WriteWideString(Wide());
    } else if (PrefixAhead('i')) {
      ++P;
      // Read without a limit so that the message speaks of an identifier, where Bytes would say
      // "Name". Unlike WriteIdent, WriteRawIdent is for spellings such as i'True', which must stay
      // identifiers and not become values.
      std::string Id = Bytes(SIZE_MAX);
      if (Id.size() > 255) Fail("Identifier longer than 255 bytes", B);
      FW.WriteRawIdent(Id);
    } else if (IsIdentStart(C)) {
      std::string_view Id = Word();
      if (Id.size() > 255) Fail("Identifier longer than 255 bytes", B);
      FW.WriteIdent(Id);
    } else if (IsDigit(C) || C == '-' || C == '+' || C == '$') {
      Number();
    } else {
      Fail(AtEnd() ? "Value expected at the end of the text" : "Value expected", B);
    }
  }

  // Digits pair up across blanks and line breaks: "4 1" is the single byte 0x41. High holds the
  // first digit of a pair, or -1 between pairs; if one is left over at the end, the error points
  // to the opening brace.
  void Binary() {
    size_t B = P++;
    std::vector<uint8_t> Data;
    int High = -1;
    for (;;) {
      SkipBlanks();
      if (AtEnd()) Fail("'}' expected", P);
      if (Cur() == '}') break;
      int V = HexValue(Cur());
      if (V < 0) Fail("Hexadecimal digit expected", P);
      ++P;
      if (High < 0) {
        High = V;
      } else {
        Data.push_back(static_cast<uint8_t>(High * 16 + V));
        High = -1;
      }
    }
    if (High >= 0) Fail("Odd number of hexadecimal digits", B);
    ++P;
    FW.WriteBinary(Data);
  }

  // An item counts as a nesting level of its own, so each item in a collection sits two levels
  // deeper than the collection's owner. Items hold properties but no child objects.
  void Collection() {
    Enter(P);
    ++P;
    FW.WriteCollectionBegin();
    for (;;) {
      SkipBlanks();
      if (Cur() == '>') break;
      size_t I = P;
      // This also catches the end of the text, where Word returns an empty view.
      if (!SameText(Word(), "item")) Fail("'item' or '>' expected", I);
      SkipSpaces();
      std::optional<int32_t> Order = BracketedIndex();
      Enter(I);
      FW.WriteItemBegin(Order);
      for (;;) {
        SkipBlanks();
        if (AtEnd()) Fail("'end' expected", P);
        if (KeywordAhead("end")) {
          Word();
          break;
        }
        Property();
      }
      FW.WriteItemEnd();
      Leave();
    }
    ++P;
    FW.WriteCollectionEnd();
    Leave();
  }

  // #n or #$hex, at most Max.
  uint32_t CharCode(uint32_t Max) {
    size_t B = P++;
    bool Hex = Cur() == '$';
    if (Hex) ++P;
    uint64_t V = 0;
    size_t Digits = 0;
    // Max is checked after each digit, so V is at most 0xFFFF before the next multiplication and
    // cannot overflow, however many digits follow. "#65" and "#$41" both give 65.
    for (int D; (D = Hex ? HexValue(Cur()) : IsDigit(Cur()) ? Cur() - '0' : -1) >= 0; ++P, ++Digits)
      if ((V = V * (Hex ? 16 : 10) + static_cast<uint64_t>(D)) > Max)
        Fail("Character code out of range (at most " + IntToStr(Max) + ")", B);
    if (Digits == 0) Fail("Character code expected", B);
    return static_cast<uint32_t>(V);
  }

  // The pieces of a string: quoted parts and #n codes, side by side or joined by + across
  // blanks. Calls Quoted with each quoted part and Code with each code.
  template <class Q, class K>
  void StringPieces(Q Quoted, K Code) {
    // P must be at a quote or a '#' on entry: whatever is not a quote goes to Code, which steps
    // over one character unseen.
    for (;;) {
      if (Cur() == '\'') {
        size_t Open = P++;
        size_t Run = P;
        for (;;) {
          if (AtEnd() || Cur() == '\n' || Cur() == '\r') Fail("Unterminated string", Open);
          if (Cur() == '\'') {
            // A doubled quote stands for one quote: 'it''s' calls Quoted with "it", then with a
            // single quote, then with "s". The run before it is passed on even when empty.
            Quoted(S.substr(Run, P - Run), Run);
            if (Ahead(1) != '\'') break;
            Quoted("'", P);
            P += 2;
            Run = P;
            continue;
          }
          ++P;
        }
        ++P;
      } else {
        Code();
      }
      if (Cur() == '\'' || Cur() == '#') continue;
      // The place right after the piece is kept because the search for a + crosses line breaks.
      // Without the return to it, a header ending in an i'...' name would lose the line end that
      // Object checks for.
      size_t Save = P;
      SkipBlanks();
      if (Cur() == '+') {
        ++P;
        SkipBlanks();
        if (Cur() == '\'' || Cur() == '#') continue;
      }
      P = Save;  // not a continuation: a + before a number belongs to the next value
      return;
    }
  }

  // Quoted text is taken byte for byte and each code gives one byte, so a code may be at most 255.
  // The result need not be valid UTF-8.
  std::string Bytes(size_t Limit) {
    size_t B = P;
    std::string R;
    StringPieces([&](std::string_view Run, size_t) { R += Run; },
                 [&] { R += static_cast<char>(CharCode(255)); });
    if (R.size() > Limit) Fail("Name longer than 255 bytes", B);
    return R;
  }

  // Quoted parts are decoded from UTF-8, while each code is one UTF-16 unit. A surrogate pair can
  // thus be written as two codes, #$D83D#$DE00, and a lone surrogate as one.
  std::u16string Wide() {
    std::u16string R;
    StringPieces(
        [&](std::string_view Run, size_t At) {
          for (size_t I = 0; I < Run.size();) {
            auto B = static_cast<uint8_t>(Run[I]);
            if (B < 0x80) {
              R += static_cast<char16_t>(B);
              ++I;
              continue;
            }
            uint32_t Code;
            size_t N = Utf8Sequence(Run, I, Code);
            if (!N) Fail("Invalid UTF-8 in a wide string", At + I);
            AppendUtf16(R, Code);
            I += N;
          }
        },
        [&] { R += static_cast<char16_t>(CharCode(0xFFFF)); });
    return R;
  }

  // "[n]" (a child position or an item's order), when the text goes on with one.
  std::optional<int32_t> BracketedIndex() {
    // Without a bracket P has not moved, so the caller can go on as if nothing had been tried.
    if (Cur() != '[') return std::nullopt;
    ++P;
    SkipSpaces();
    int32_t V = Int32Literal();
    SkipSpaces();
    if (Cur() != ']') Fail("']' expected", P);
    ++P;
    return V;
  }

  int32_t Int32Literal() {
    size_t B = P;
    bool Negative = Cur() == '-';
    if (Negative) ++P;
    int64_t V = 0;
    if (Cur() == '$') {
      ++P;
      size_t Digits = 0;
      // Leading zeros count towards the 8 digits, which keeps V within 32 bits.
      for (int D; (D = HexValue(Cur())) >= 0; ++P)
        if (++Digits > 8)
          Fail("Integer out of range", B);
        else
          V = V * 16 + D;
      if (!Digits) Fail("Hexadecimal digit expected", P);
      // Hexadecimal gives the bit pattern: $FFFFFFFF becomes -1.
      V = static_cast<int32_t>(static_cast<uint32_t>(V));
    } else {
      if (!IsDigit(Cur())) Fail("Integer expected", B);
      // Allows a magnitude of 2147483648 because the sign is applied later; the range check below
      // then accepts it only with a minus.
      for (; IsDigit(Cur()); ++P)
        if ((V = V * 10 + (Cur() - '0')) > (int64_t{1} << 31)) Fail("Integer out of range", B);
    }
    if (Negative) V = -V;
    if (V < INT32_MIN || V > INT32_MAX || IsIdentChar(Cur())) Fail("Invalid integer", B);
    return static_cast<int32_t>(V);
  }

  // Scans the extent of the number first and converts afterwards, since the suffix at the end
  // decides the type: "5" is an integer, "5.0" an extended, "5s" a single and "5L" a 64-bit
  // integer.
  void Number() {
    size_t B = P;
    bool Negative = Cur() == '-';
    bool Signed = Cur() == '-' || Cur() == '+';
    if (Signed) ++P;
    if (Cur() == '$' && !Signed) return Hexadecimal(B);
    // A letter can come first only after a sign, because Value sends unsigned words to the
    // identifier branch. Inf and NaN therefore need their sign.
    if (IsIdentStart(Cur())) return NonFiniteValue(B, Negative);

    size_t Digits = P;
    while (IsDigit(Cur())) ++P;
    if (P == Digits) Fail("Invalid number", B);
    bool Point = false, Exponent = false;
    size_t Decimals = 0;
    if (Cur() == '.') {
      Point = true;
      ++P;
      size_t F = P;
      while (IsDigit(Cur())) ++P;
      Decimals = P - F;
      if (!Decimals) Fail("Digit expected after the point", P);
    }
    if (Cur() == 'e' || Cur() == 'E') {
      Exponent = true;
      ++P;
      if (Cur() == '+' || Cur() == '-') ++P;
      if (!IsDigit(Cur())) Fail("Digit expected in the exponent", P);
      while (IsDigit(Cur())) ++P;
    }
    // From the first digit, or the minus sign; the converters take no plus sign.
    std::string_view Text = S.substr(Negative ? B : Digits, P - (Negative ? B : Digits));
    char Suffix = 0;
    // Setting bit 0x20 turns an ASCII capital into its small letter, so L and l are the same
    // suffix. An e never gets here, having been read as an exponent.
    if (IsIdentStart(Cur())) Suffix = static_cast<char>(Cur() | 0x20), ++P;
    // Refuses leftovers such as the x in "5sx" or the second point in "1.2.3", which would
    // otherwise be read as the start of something else.
    if (IsIdentChar(Cur())) Fail("Invalid number", B);

    // The type of V selects the integer or floating-point from_chars. The whole of Text has to be
    // used up, so a fraction cannot be dropped silently.
    auto Parse = [&](auto& V) {
      auto R = std::from_chars(Text.data(), Text.data() + Text.size(), V);
      if (R.ec == std::errc::result_out_of_range) Fail("Number out of range", B);
      if (R.ec != std::errc() || R.ptr != Text.data() + Text.size()) Fail("Invalid number", B);
    };
    switch (Suffix) {
      case 0:
        if (Point || Exponent) {
          FW.WriteExtended(ExtendedFrom(Text, B));
        } else {
          int64_t V;
          Parse(V);
          FW.WriteInteger(V);
        }
        return;
      case 'l': {
        if (Point || Exponent) Fail("A 64-bit integer has no fraction or exponent", B);
        int64_t V;
        Parse(V);
        FW.WriteInt64(V);
        return;
      }
      case 's': {
        float V;
        Parse(V);
        FW.WriteSingle(V);
        return;
      }
      case 'd': {
        double V;
        Parse(V);
        FW.WriteDate(V);
        return;
      }
      case 'r': {
        double V;
        Parse(V);
        FW.WriteDouble(V);
        return;
      }
      case 'x':
        return FW.WriteExtended(ExtendedFrom(Text, B));
      case 'c':
        return FW.WriteCurrency(CurrencyFrom(Text, Negative, Exponent, Decimals, B));
      default:
        Fail("Unknown number suffix", P - 1);
    }
  }

  void Hexadecimal(size_t B) {
    ++P;
    uint64_t V = 0;
    size_t Digits = 0;
    // Digits keeps counting after V has taken 16 of them, so V does not overflow and the length
    // check below can still reject the number.
    for (int D; (D = HexValue(Cur())) >= 0; ++P, ++Digits)
      if (Digits < 16) V = V * 16 + static_cast<uint64_t>(D);
    bool Long = Cur() == 'l' || Cur() == 'L';
    if (Long) ++P;
    if (!Digits || IsIdentChar(Cur())) Fail("Invalid hexadecimal number", B);
    if (Digits > (Long ? 16u : 8u))
      Fail(Long ? "Hexadecimal number longer than 16 digits"
                : "Hexadecimal number longer than 8 digits (64-bit ones take the L suffix)",
           B);
    // The suffix changes the value as well as the type: $FFFFFFFF is the 32-bit pattern of -1,
    // while $FFFFFFFFL is 4294967295.
    if (Long)
      FW.WriteInt64(static_cast<int64_t>(V));
    else
      FW.WriteInteger(static_cast<int32_t>(static_cast<uint32_t>(V)));
  }

  // +Inf, -Inf, +NaN, -NaN, each with an optional kind suffix.
  void NonFiniteValue(size_t B, bool Negative) {
    // The word is three letters plus at most one suffix letter: "+Infs" is a single, "+Inf" an
    // extended. The integer suffix l and the currency suffix c are refused, as those kinds have no
    // such values.
    std::string_view W = Word();
    bool NaN = W.size() >= 3 && SameText(W.substr(0, 3), "NaN");
    if (W.size() < 3 || (!NaN && !SameText(W.substr(0, 3), "Inf")) || W.size() > 4)
      Fail("Invalid number", B);
    char Suffix = W.size() == 4 ? static_cast<char>(W[3] | 0x20) : 0;
    double D =
        NaN ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
    D = std::copysign(D, Negative ? -1.0 : 1.0);
    switch (Suffix) {
      case 'r':
        return FW.WriteDouble(D);
      case 'd':
        return FW.WriteDate(D);
      case 's':
        return FW.WriteSingle(static_cast<float>(D));
      case 0:
      // An exponent of all ones marks both kinds. The mantissa tells them apart: the integer bit
      // alone is infinity, and a further bit makes it a NaN.
      case 'x':
        return FW.WriteExtended(
            TExtended::Make(static_cast<uint16_t>((Negative ? 0x8000 : 0) | 0x7FFF),
                            NaN ? QuietNaNMantissa : IntegerBit));
      default:
        Fail("Invalid number", B);
    }
  }

  // Converts through long double where that is the 80-bit format, which keeps all 64 mantissa
  // bits. Elsewhere the value passes through a double and has only that type's precision and
  // range.
  TExtended ExtendedFrom(std::string_view Text, size_t B) {
#ifdef PLX_NATIVE_EXTENDED
    long double V = 0;
    auto R = std::from_chars(Text.data(), Text.data() + Text.size(), V);
    if (R.ec == std::errc::result_out_of_range) {
      // Denormal results come back as out of range too; only overflow and underflow to zero are.
      static const locale_t C = newlocale(LC_ALL_MASK, "C", locale_t{});
      // strtold_l needs a terminating zero, which a view into the text does not have.
      std::string Z(Text);
      V = strtold_l(Z.c_str(), nullptr, C);
      if (!std::isfinite(V) || V == 0) Fail("Number out of range", B);
    } else if (R.ec != std::errc() || R.ptr != Text.data() + Text.size()) {
      Fail("Invalid number", B);
    }
    TExtended E;
    // The length comes from TExtended because a long double may carry padding after its value.
    std::memcpy(E.Bytes.data(), &V, E.Bytes.size());
    return E;
#else
    double V;
    auto R = std::from_chars(Text.data(), Text.data() + Text.size(), V);
    if (R.ec != std::errc() || R.ptr != Text.data() + Text.size()) Fail("Number out of range", B);
    return TExtended::FromDouble(V);
#endif
  }

  // Works in integers, scaled by 10000, so no rounding occurs: "1.5" collects the digits 15 with
  // one decimal, and three more factors of ten give 15000.
  int64_t CurrencyFrom(std::string_view Text, bool Negative, bool Exponent, size_t Decimals,
                       size_t B) {
    if (Exponent) Fail("A currency value has no exponent", B);
    if (Decimals > 4) Fail("A currency value has at most 4 decimals", B);
    // Negative values reach one further in magnitude, 2^63 instead of 2^63 - 1.
    uint64_t Limit = Negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t V = 0;
    size_t Scale = 4 - Decimals;
    for (char C : Text) {
      if (!IsDigit(C)) continue;
      // Tests V * 10 + digit <= Limit in a rearranged form that cannot overflow.
      if (V > (Limit - static_cast<uint64_t>(C - '0')) / 10) Fail("Currency value out of range", B);
      V = V * 10 + static_cast<uint64_t>(C - '0');
    }
    for (; Scale > 0; --Scale) {
      if (V > Limit / 10) Fail("Currency value out of range", B);
      V *= 10;
    }
    // Negating while still unsigned also works for 2^63, which has no positive int64_t.
    return Negative ? static_cast<int64_t>(0 - V) : static_cast<int64_t>(V);
  }

  // Only a view: the caller's text has to outlive the parser, and Word returns views into it as
  // well.
  std::string_view S;
  size_t P = 0;
  TWriter& FW;
  // Must be the stream that FW writes to, since its position is what gives the marks their
  // offsets.
  const TStream& FOut;
  TTextMap* FMap;
  int Depth = 0;
};

std::vector<uint8_t> TextToBinary(std::string_view Text, TTextMap* Map) {
  TMemoryStream Stream;
  TWriter Writer(Stream);
  TParser Parser(Text, Writer, Stream, Map);
  // The writer knows nothing of the text, so its errors are raised again as parser errors at the
  // place reached so far. That place can lie after the value at fault.
  try {
    Parser.Parse();
  } catch (const EWriteError& E) {
    Parser.Fail(E.Message(), Parser.Where());
  }
  return Stream.TakeBytes();
}

}  // namespace

std::vector<uint8_t> ObjectTextToBinary(std::string_view Text) {
  return TextToBinary(Text, nullptr);
}

std::vector<uint8_t> ObjectTextToBinary(std::string_view Text, TTextMap& Map) {
  return TextToBinary(Text, &Map);
}

// The whole text is converted before the reader starts, so a syntax error is raised before Root is
// handed to it. Stream only views Bytes, and the reader is given the address of Map, so both are
// declared ahead of it and outlive it.
void ReadComponentFromText(TComponent* Root, std::string_view Text) {
  TTextMap Map(Text);
  const std::vector<uint8_t> Bytes = TextToBinary(Text, &Map);
  TSpanStream Stream(Bytes);
  TReader Reader(Stream);
  Reader.FWholeStream = true;
  Reader.SetTextMap(&Map);
  Reader.ReadRootComponent(Root);
}

}  // namespace cp
