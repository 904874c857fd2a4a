// The text form of descriptions, from binary to text. Each value kind of the binary format has
// its own spelling, so binary -> text -> binary gives back the same bytes (integers in their
// smallest width, strings as string or long string by length).

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include <plexa/platform/core/Text.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/streaming/Reader.h>
#include <plexa/platform/streaming/TextFormatSyntax.h>

namespace cp {

using namespace textformat;

namespace {

constexpr size_t PieceWidth = 64;       // a longer string continues, with +, on the next line
constexpr size_t HexBytesPerLine = 32;  // of binary data

std::string Utf8Of(uint32_t Code) {
  std::u16string S;
  AppendUtf16(S, Code);
  return Utf16ToUtf8(S);
}

// ---- Numbers to text ----------------------------------------------------------------------

// Floats always show a point or an exponent, so that they never read as integers.
template <class F>
std::string ShortestText(F V) {
  char Buf[64];
  // Without a format argument, to_chars gives the shortest text that reads back as the same value.
  // For 1.0 that is "1", which then gets ".0"; "1e+20" stays as it is. V has to be finite, as
  // "inf" would get the ending too.
  auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
  std::string S(Buf, R.ptr);
  if (S.find_first_of(".e") == std::string::npos) S += ".0";
  return S;
}

// The plus sign is written out because the parser reads a bare Inf or NaN as an identifier.
std::string NonFinite(bool Negative, bool NaN, std::string_view Suffix) {
  return std::string(Negative ? "-" : "+") + (NaN ? "NaN" : "Inf") + std::string(Suffix);
}

template <class F>
std::string FloatText(F V, std::string_view Suffix) {
  if (!std::isfinite(V)) return NonFinite(std::signbit(V), std::isnan(V), Suffix);
  return ShortestText(V) + std::string(Suffix);
}

// The encodings that the x87 itself does not produce, mapped to the value it gives them:
// pseudo-denormals to denormals, unnormals, pseudo-NaNs and pseudo-infinities to a NaN.
TExtended Canonical(const TExtended& E) {
  auto Sign = static_cast<uint16_t>(E.SignExponent() & 0x8000);
  int Exp = E.SignExponent() & 0x7FFF;
  uint64_t M = E.Mantissa();
  if (Exp == 0) {
    // With the integer bit set, exponent 1 stands for the same value as exponent 0, so only the
    // exponent field changes.
    if (M & IntegerBit) Exp = 1;
  } else if (!(M & IntegerBit)) {
    // A nonzero exponent without the integer bit is replaced by the quiet NaN; the sign is kept.
    return TExtended::Make(Sign | 0x7FFF, QuietNaNMantissa);
  }
  return TExtended::Make(static_cast<uint16_t>(Sign | Exp), M);
}

// Canonical runs first so that the test below sees just two cases with an exponent of all ones.
// Shifting out the integer bit leaves zero for infinity and something else for a NaN.
std::string ExtendedText(const TExtended& Raw) {
  TExtended E = Canonical(Raw);
  bool Negative = (E.SignExponent() & 0x8000) != 0;
  // The extended is the plain float of the text; the other kinds carry a suffix.
  if ((E.SignExponent() & 0x7FFF) == 0x7FFF)
    return NonFinite(Negative, (E.Mantissa() << 1) != 0, "");
#ifdef PLX_NATIVE_EXTENDED
  long double V = 0;
  std::memcpy(&V, E.Bytes.data(), E.Bytes.size());
  return ShortestText(V);
#else
  return ShortestText(E.ToDouble());
#endif
}

std::string CurrencyText(int64_t Scaled) {
  // Negating as unsigned also covers the lowest int64_t, whose magnitude does not fit the signed
  // type.
  uint64_t Magnitude =
      Scaled < 0 ? 0 - static_cast<uint64_t>(Scaled) : static_cast<uint64_t>(Scaled);
  std::string S = Scaled < 0 ? "-" : "";
  S += std::to_string(Magnitude / CurrencyScale);
  // Adding the scale keeps the leading zeros, and substr drops the extra 1. With a scale of 10000,
  // 10500 splits into 1 and 500, which becomes "10500", then "0500", and ends as "1.05c". One
  // decimal always stays, as the parser wants a digit after the point.
  std::string Fraction = std::to_string(Magnitude % CurrencyScale + CurrencyScale).substr(1);
  while (Fraction.size() > 1 && Fraction.back() == '0') Fraction.pop_back();
  return S + "." + Fraction + "c";
}

// ---- Strings to text ----------------------------------------------------------------------

// Builds the quoted pieces of a string: printable characters inside quotes, the others as #n.
class TPieces {
 public:
  explicit TPieces(size_t Width) : FWidth(Width) {}

  // Raw goes in unchanged, so the caller has already doubled any quote. Consecutive calls share
  // one pair of quotes.
  void Quoted(std::string_view Raw) {
    if (!FInQuote) FCurrent += '\'';
    FInQuote = true;
    FCurrent += Raw;
    Check();
  }
  // Codes stand outside the quotes: a, carriage return, b comes out as 'a'#13'b'.
  void Code(uint32_t N) {
    Close();
    FCurrent += '#';
    FCurrent += std::to_string(N);
    Check();
  }
  // Returns at least one piece, '' for an empty string; callers use front() and P[0] without
  // checking. The pieces are moved out, so it is to be called once.
  std::vector<std::string> Done() {
    Close();
    if (!FCurrent.empty() || FPieces.empty()) FPieces.push_back(FCurrent.empty() ? "''" : FCurrent);
    return std::move(FPieces);
  }

 private:
  void Close() {
    if (FInQuote) FCurrent += '\'';
    FInQuote = false;
  }
  // Splits only after a complete addition, so a doubled quote or a UTF-8 sequence is never cut in
  // two. A piece can therefore be slightly wider than FWidth.
  void Check() {
    if (FCurrent.size() < FWidth) return;
    Close();
    FPieces.push_back(std::move(FCurrent));
    // A moved-from string has no specified content, so it is emptied explicitly.
    FCurrent.clear();
  }

  size_t FWidth;
  std::vector<std::string> FPieces;
  std::string FCurrent;
  bool FInQuote = false;
};

// Shows printable ASCII and valid UTF-8 from U+00A0 upwards as text and every other byte as its
// own code, which the parser turns back into that byte. C3 A9 stays one quoted character, a lone
// C3 becomes #195, and C2 85, a control character, becomes #194#133.
std::vector<std::string> BytePieces(std::string_view S, size_t Width) {
  TPieces P(Width);
  for (size_t I = 0; I < S.size();) {
    auto B = static_cast<uint8_t>(S[I]);
    uint32_t Code;
    size_t N;
    if (B == '\'') {
      P.Quoted("''");
      ++I;
    } else if (B >= 32 && B < 127) {
      P.Quoted(S.substr(I, 1));
      ++I;
    } else if (B >= 0x80 && (N = Utf8Sequence(S, I, Code)) != 0 && Code >= 0xA0) {
      P.Quoted(S.substr(I, N));
      I += N;
    } else {
      P.Code(B);
      ++I;
    }
  }
  return P.Done();
}

std::vector<std::string> WidePieces(std::u16string_view S) {
  TPieces P(PieceWidth);
  for (size_t I = 0; I < S.size(); ++I) {
    uint32_t C = S[I];
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 &&
        S[I + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, shown as one character.
      P.Quoted(Utf8Of(0x10000 + ((C - 0xD800) << 10) + (S[I + 1] - 0xDC00)));
      ++I;
    } else if (C == '\'') {
      P.Quoted("''");
    } else if ((C >= 32 && C < 127) || (C >= 0xA0 && (C < 0xD800 || C > 0xDFFF))) {
      P.Quoted(Utf8Of(C));
    } else {
      // Control characters and lone surrogates end up here; the latter have no valid UTF-8 form,
      // so a code is their only spelling.
      P.Code(C);
    }
  }
  return P.Done();
}

// The unlimited width means a single piece, so front() is the whole name and it stays on one line.
std::string NameText(std::string_view S) {
  if (IsPlainName(S)) return std::string(S);
  return "i" + BytePieces(S, std::numeric_limits<size_t>::max()).front();
}

// ---- Binary to text -----------------------------------------------------------------------

class TTextWriter {
 public:
  explicit TTextWriter(TReader& R) : FR(R) {}

  // Reads and writes in step, in the binary's order: header, properties, child objects. Each
  // EndOfList loop is followed by the call that reads the end of that part.
  void Object(int Indent) {
    TReader::TObjectHeader H = FR.ReadObjectHeader();
    Spaces(Indent);
    if ((H.Flags & (ffInherited | ffInline)) == (ffInherited | ffInline))
      Out += "inherited inline ";
    else
      Out += H.Flags & ffInherited ? "inherited " : H.Flags & ffInline ? "inline " : "object ";
    // An unnamed object gets no colon, and by that the parser knows that the one name is the
    // class.
    if (!H.Name.empty()) Out += NameText(H.Name) + ": ";
    Out += NameText(H.ClassName);
    if (H.Flags & ffChildPos) Out += " [" + IntToStr(H.ChildPos) + "]";
    Out += '\n';
    while (!FR.EndOfList()) Property(Indent + 2);
    FR.ReadPropertiesEnd();
    while (!FR.EndOfList()) Object(Indent + 2);
    FR.ReadObjectEnd();
    Spaces(Indent);
    Out += "end\n";
  }

  std::string Out;

 private:
  void Spaces(int N) { Out.append(static_cast<size_t>(N), ' '); }
  void Line(int Indent) {
    Out += '\n';
    Spaces(Indent);
  }

  void Property(int Indent) {
    Spaces(Indent);
    Out += NameText(FR.ReadPropName()) + " =";
    Value(Indent + 2, true);
    Out += '\n';
  }

  // Continuation lines of the value are indented by Indent; OnPropertyLine: the value follows
  // "Name =" rather than starting a line of its own.
  void Value(int Indent, bool OnPropertyLine) {
    // Supplies the space after "=". Values on a line of their own are already indented by Line.
    auto Put = [&](const std::string& S) {
      if (OnPropertyLine) Out += ' ';
      Out += S;
    };
    // NextValue only tells the kind; each known case then reads the value in full, or the next
    // read would start in the middle of it.
    switch (FR.NextValue()) {
      case vaList:
        FR.ReadListBegin();
        Put("(");
        while (!FR.EndOfList()) {
          Line(Indent);
          Value(Indent + 2, false);
        }
        FR.ReadListEnd();
        Out += ')';
        return;
      case vaInt8:
      case vaInt16:
      case vaInt32:
        return Put(IntToStr(FR.ReadInteger()));
      case vaInt64:
        return Put(IntToStr(FR.ReadInt64()) + "L");
      case vaExtended:
        return Put(ExtendedText(FR.ReadExtended()));
      case vaSingle:
        return Put(FloatText(FR.ReadSingle(), "s"));
      case vaDouble:
        return Put(FloatText(FR.ReadDouble(), "r"));
      case vaDate:
        return Put(FloatText(FR.ReadDate(), "d"));
      case vaCurrency:
        return Put(CurrencyText(FR.ReadCurrency()));
      case vaString:
      case vaLString:
        return Pieces("", BytePieces(FR.ReadString(), PieceWidth), Indent, OnPropertyLine);
      case vaUTF8String:
        return Pieces("u", BytePieces(FR.ReadUtf8String(), PieceWidth), Indent, OnPropertyLine);
      case vaWString:
        return Pieces("w", WidePieces(FR.ReadWideString()), Indent, OnPropertyLine);
      case vaIdent: {
        std::string Id = FR.ReadIdent();
        // A plain True would come back as a value instead of an identifier, so such words are
        // written as i'True'.
        return Put(IsPlainName(Id) && !IsSpecialIdent(Id) ? Id
                                                          : "i" + BytePieces(Id, SIZE_MAX).front());
      }
      case vaFalse:
      case vaTrue:
      case vaNull:
      case vaNil:
        return Put(FR.ReadIdent());
      case vaBinary: {
        std::vector<uint8_t> Data = FR.ReadBinary();
        Put("{");
        static constexpr char Digits[] = "0123456789ABCDEF";
        for (size_t I = 0; I < Data.size(); ++I) {
          // Also true for the first byte, so data starts on a new line below the brace, while
          // empty data stays "{}".
          if (I % HexBytesPerLine == 0) Line(Indent);
          Out += Digits[Data[I] >> 4];
          Out += Digits[Data[I] & 15];
        }
        Out += '}';
        return;
      }
      case vaSet: {
        std::string S = "[";
        bool First = true;
        for (const std::string& E : FR.ReadSet()) {
          if (!First) S += ", ";
          First = false;
          S += NameText(E);
        }
        return Put(S + "]");
      }
      case vaCollection: {
        FR.ReadCollectionBegin();
        Put("<");
        // The outer loop goes through the items, the inner one through the properties of one item.
        // The order number appears only where the binary has one.
        while (!FR.EndOfList()) {
          std::optional<int32_t> Order = FR.ReadItemBegin();
          Line(Indent);
          Out += "item";
          if (Order) Out += " [" + IntToStr(*Order) + "]";
          while (!FR.EndOfList()) {
            Line(Indent + 2);
            Out += NameText(FR.ReadPropName()) + " =";
            Value(Indent + 4, true);
          }
          FR.ReadItemEnd();
          Line(Indent);
          Out += "end";
        }
        FR.ReadCollectionEnd();
        Out += '>';
        return;
      }
      default:
        FR.Error("Unknown value type", FR.Position());
    }
  }

  // A single piece stays on the property's line; several start on the next line, joined by " +".
  // The prefix goes before the first piece only, because after a + the parser accepts just a quote
  // or a '#'.
  void Pieces(const char* Prefix, const std::vector<std::string>& P, int Indent,
              bool OnPropertyLine) {
    if (P.size() == 1) {
      if (OnPropertyLine) Out += ' ';
      Out += Prefix + P[0];
      return;
    }
    if (OnPropertyLine) Line(Indent);
    Out += Prefix + P[0];
    for (size_t I = 1; I < P.size(); ++I) {
      Out += " +";
      Line(Indent);
      Out += P[I];
    }
  }

  TReader& FR;
};

}  // namespace

// Expects the signature, one root object and nothing after it. Bytes is viewed, not copied, so it
// has to stay alive during the call.
std::string ObjectBinaryToText(std::span<const uint8_t> Bytes) {
  TSpanStream Stream(Bytes);
  TReader Reader(Stream);
  Reader.ReadSignature();
  TTextWriter Text(Reader);
  Text.Object(0);
  if (Stream.Remaining() > 0)
    Reader.Error("Unexpected data after the end of the description", Reader.Position());
  // Out is a member, not a local variable, so without std::move the text would be copied.
  return std::move(Text.Out);
}

}  // namespace cp
