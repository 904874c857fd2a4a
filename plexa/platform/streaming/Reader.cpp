/*
 * Decodes a binary form description and builds components from it. ReadRootComponent checks the
 * signature, then goes through the objects recursively: a header, properties up to a null byte,
 * children up to a null byte. A property is looked up in the class information first and then
 * offered to the object's DefineProperties. Along the way the reader tracks depth, open objects
 * and the current property name, which bound the nesting and let Place say where an error arose.
 * Loaded is called once the whole tree has been read; an error before that frees the components
 * created so far.
 */
#include <plexa/platform/streaming/Reader.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include <plexa/platform/core/Cast.h>
#include <plexa/platform/core/Text.h>
#include <plexa/platform/core/Threads.h>

namespace cp {

namespace {

// Shows the low byte alone, as two digits: 22 gives $16.
std::string Hex(unsigned V) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string R = "$";
  R += Digits[(V >> 4) & 15];
  R += Digits[V & 15];
  return R;
}

std::string Capitalised(std::string_view S) {
  std::string R(S);
  if (!R.empty() && R[0] >= 'a' && R[0] <= 'z') R[0] = static_cast<char>(R[0] - 'a' + 'A');
  return R;
}

}  // namespace

TReader::TReader(TStream& Stream) : FStream(Stream) {}

// ---- Errors and raw bytes -----------------------------------------------------------------

namespace {
// Whether Text[I] ends a line: LF, CR LF (at its LF) and a lone CR all do.
bool EndsLine(std::string_view Text, size_t I) {
  // The size test comes first, so the character after a CR is read just when there is one.
  return Text[I] == '\n' || (Text[I] == '\r' && (I + 1 == Text.size() || Text[I + 1] != '\n'));
}
}  // namespace

std::pair<int32_t, int32_t> TextPlace(std::string_view Text, size_t Offset) {
  int32_t Line = 1, Column = 1;
  for (size_t I = 0; I < Offset && I < Text.size(); ++I)
    if (EndsLine(Text, I)) {
      ++Line;
      Column = 1;
    } else {
      ++Column;
    }
  return {Line, Column};
}

std::pair<int32_t, int32_t> TTextMap::PlaceOf(int64_t ByteOffset) const {
  // The last mark at or before the byte: the text that the bytes from there on came from.
  auto It = std::upper_bound(FMarks.begin(), FMarks.end(), ByteOffset,
                             [](int64_t B, const auto& M) { return B < M.first; });
  // The search needs FMarks sorted by byte offset. With marks at 0, 10 and 25, byte 12 takes the
  // mark at 10; a byte before the first mark gets the start of the text.
  return TextPlaceOf(It == FMarks.begin() ? 0 : std::prev(It)->second);
}

// The first call builds the table of line starts and later calls reuse it, so FText must not
// change afterwards. The method is const yet fills that table, so two threads must not share a map
// without a lock.
std::pair<int32_t, int32_t> TTextMap::TextPlaceOf(size_t TextOffset) const {
  if (FLineStarts.empty()) {
    FLineStarts.push_back(0);
    for (size_t I = 0; I < FText.size(); ++I)
      if (EndsLine(FText, I)) FLineStarts.push_back(I + 1);
  }
  // Beyond the end counts as the end, as in TextPlace.
  TextOffset = std::min(TextOffset, FText.size());
  auto Line = std::upper_bound(FLineStarts.begin(), FLineStarts.end(), TextOffset) - 1;
  return {static_cast<int32_t>(Line - FLineStarts.begin() + 1),
          static_cast<int32_t>(TextOffset - *Line + 1)};
}

namespace {

struct TObserverEntry {
  int32_t Key;
  TRootReadObserver Observer;
};

// A local static is built on first use, so an observer can be added even while other globals are
// still being initialised.
std::vector<TObserverEntry>& RootReadObservers() {
  static std::vector<TObserverEntry> Observers;
  return Observers;
}

void NotifyRootRead(TComponent* Root) {
  if (RootReadObservers().empty()) return;
  // A copy: an observer may add or remove observers.
  const std::vector<TObserverEntry> Observers = RootReadObservers();
  // Because the loop runs over the copy, an observer removed by an earlier one in this round is
  // still called, and one added now waits for the next read.
  for (const TObserverEntry& E : Observers) E.Observer(Root);
}

}  // namespace

int32_t AddRootReadObserver(TRootReadObserver Observer) {
  // Keys rise from 1 and are not handed out again after a removal, so 0 can stand for no observer.
  static int32_t LastKey = 0;
  RootReadObservers().push_back({++LastKey, std::move(Observer)});
  return LastKey;
}

void RemoveRootReadObserver(int32_t Key) {
  std::erase_if(RootReadObservers(), [Key](const TObserverEntry& E) { return E.Key == Key; });
}

// Adds the place to an error just once. Nested handlers call this again with wider offsets as the
// error travels outwards, so the innermost call, which is the most exact, wins. The problem gains
// a tail such as " (object Timer1: TTimer, property Interval, at byte 35)". With a text map the
// byte is left out and line and column are set on the exception instead. A negative Offset means
// that no position is known.
void TReader::Place(Exception& E, int64_t Offset) const {
  if (E.Placed()) return;
  std::string Where;
  auto Add = [&Where](const std::string& Part) {
    Where += Where.empty() ? " (" : ", ";
    Where += Part;
  };
  if (!FObjects.empty()) {
    const TObjectContext& O = FObjects.back();
    Add(O.Name.empty() ? "unnamed object of class " + O.ClassName
                       : "object " + O.Name + ": " + O.ClassName);
  }
  if (!FPropName.empty()) Add("property " + FPropName);
  if (Offset >= 0 && !FTextMap) Add("at byte " + IntToStr(Offset));
  if (!Where.empty()) Where += ')';
  E.SetProblem(E.Problem() + Where);
  if (Offset >= 0 && FTextMap) {
    auto [Line, Column] = FTextMap->PlaceOf(Offset);
    E.SetTextPlace(Line, Column);
  }
  E.SetPlaced();
}

void TReader::Error(std::string_view Problem, int64_t Offset) const {
  EReadError E{std::string(Problem)};
  Place(E, Offset);
  throw E;
}

// Guards each count taken from the data before memory is allocated or the stream moves, so a false
// count ends in an error rather than a huge allocation.
void TReader::Need(uint64_t Count) {
  auto Left = static_cast<uint64_t>(FStream.Remaining());
  if (Left < Count)
    Error("Unexpected end of data: " + IntToStr(static_cast<int64_t>(Count)) + " bytes needed, " +
              IntToStr(static_cast<int64_t>(Left)) + " left",
          Position());
}

void TReader::ReadBytes(void* Buffer, size_t Count) {
  Need(Count);
  FStream.Read(Buffer, Count);
}

uint8_t TReader::ReadByte() {
  uint8_t B;
  ReadBytes(&B, 1);
  return B;
}

// Reads and steps back, so the stream must be able to seek; at the end of the data it raises the
// same error as ReadByte.
uint8_t TReader::PeekByte() {
  uint8_t B = ReadByte();
  FStream.Seek(-1, soCurrent);
  return B;
}

// Puts the value together from the highest byte down, whatever the host's byte order: bytes 34 12
// give 0x1234. The unsigned type of equal size keeps the shifts free of sign trouble until the
// final cast.
template <class T>
T TReader::ReadLE() {
  uint8_t Buf[sizeof(T)];
  ReadBytes(Buf, sizeof Buf);
  using U = std::conditional_t<
      sizeof(T) == 1, uint8_t,
      std::conditional_t<sizeof(T) == 2, uint16_t,
                         std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
  U V = 0;
  for (size_t I = sizeof(T); I-- > 0;) V = static_cast<U>((V << 8) | Buf[I]);
  return std::bit_cast<T>(V);
}

std::string TReader::ReadCountedBytes(uint64_t Count) {
  Need(Count);  // before anything is allocated
  std::string S(static_cast<size_t>(Count), '\0');
  if (Count) FStream.Read(S.data(), S.size());
  return S;
}

uint32_t TReader::ReadCount() {
  return ReadLE<uint32_t>();
}

// Objects, lists, collections and collection items share one count, so a collection with an open
// item takes two levels. The 65th open level is refused. Each successful call needs its Leave from
// the matching end method.
void TReader::Enter(int64_t Offset) {
  if (FDepth >= MaxNestingDepth)
    Error("Nested deeper than " + IntToStr(MaxNestingDepth) + " levels", Offset);
  ++FDepth;
}

void TReader::Leave() {
  if (FDepth > 0) --FDepth;
}

// ---- Values -------------------------------------------------------------------------------

TValueType TReader::ReadValueType() {
  int64_t Offset = Position();
  uint8_t B = ReadByte();
  if (B > vaLast) Error("Unknown value type " + Hex(B), Offset);
  return static_cast<TValueType>(B);
}

// Checks the type but leaves it in the stream, for callers that choose a path before they consume
// the value.
TValueType TReader::NextValue() {
  int64_t Offset = Position();
  uint8_t B = PeekByte();
  if (B > vaLast) Error("Unknown value type " + Hex(B), Offset);
  return static_cast<TValueType>(B);
}

void TReader::WrongKind(std::string_view Expected, TValueType Found, int64_t Offset) const {
  Error(Capitalised(Expected) + " was expected, found " + std::string(ValueTypeName(Found)),
        Offset);
}

// Consumes the type byte and leaves the stream at the payload. The offset is taken first so that
// an error points at the type byte.
TValueType TReader::TakeValue(std::initializer_list<TValueType> Accepted,
                              std::string_view Expected) {
  int64_t Offset = Position();
  TValueType T = ReadValueType();
  for (TValueType A : Accepted)
    if (A == T) return T;
  WrongKind(Expected, T, Offset);
}

// The signed types extend the sign: an 8-bit FF gives -1. The default case stands for vaInt64, so
// callers must have let integer types through and nothing else.
int64_t TReader::ReadIntPayload(TValueType Type) {
  switch (Type) {
    case vaInt8:
      return ReadLE<int8_t>();
    case vaInt16:
      return ReadLE<int16_t>();
    case vaInt32:
      return ReadLE<int32_t>();
    default:
      return ReadLE<int64_t>();
  }
}

void TReader::ReadListBegin() {
  int64_t Offset = Position();
  TakeValue({vaList}, "a list");
  Enter(Offset);
}

// One null byte ends lists, properties, children, collections and items alike. Where a name would
// come next, that byte reads as length 0, which is why property and class names cannot be empty.
bool TReader::EndOfList() {
  return PeekByte() == vaNull;
}

void TReader::ReadListEnd() {
  int64_t Offset = Position();
  if (ReadByte() != vaNull) Error("The end of the list was expected", Offset);
  Leave();
}

// Some words are stored as a bare type byte, not as text; giving back their spelling lets callers
// treat them like other identifiers.
std::string TReader::ReadIdent() {
  int64_t Offset = Position();
  TValueType T = ReadValueType();
  switch (T) {
    case vaIdent:
      return ReadStr();
    case vaFalse:
      return "False";
    case vaTrue:
      return "True";
    case vaNull:
      return "Null";
    case vaNil:
      return "nil";
    default:
      WrongKind("an identifier", T, Offset);
  }
}

int32_t TReader::ReadInteger() {
  int64_t Offset = Position();
  // A 64-bit value is accepted as long as it fits: 5 passes, 3000000000 raises the range error.
  int64_t V = ReadIntPayload(TakeValue({vaInt8, vaInt16, vaInt32, vaInt64}, "an integer"));
  if (V < std::numeric_limits<int32_t>::min() || V > std::numeric_limits<int32_t>::max())
    Error("Integer " + IntToStr(V) + " out of range", Offset);
  return static_cast<int32_t>(V);
}

int64_t TReader::ReadInt64() {
  return ReadIntPayload(TakeValue({vaInt8, vaInt16, vaInt32, vaInt64}, "an integer"));
}

// vaString has a one-byte length, the other kinds a 32-bit count. Wide strings are converted to
// UTF-8; the bytes of the rest are returned as stored.
std::string TReader::ReadString() {
  switch (TakeValue({vaString, vaLString, vaUTF8String, vaWString}, "a string")) {
    case vaString:
      return ReadStr();
    case vaWString:
      return Utf16ToUtf8(ReadWideUnits());
    default:
      return ReadCountedBytes(ReadCount());
  }
}

bool TReader::ReadBoolean() {
  return TakeValue({vaFalse, vaTrue}, "a boolean") == vaTrue;
}

// Integers are accepted too, so a whole number may be stored in the shorter form. A currency
// payload of 12345 gives 1.2345.
double TReader::ReadFloat() {
  TValueType T = TakeValue(
      {vaExtended, vaDouble, vaSingle, vaDate, vaCurrency, vaInt8, vaInt16, vaInt32, vaInt64},
      "a number");
  switch (T) {
    case vaExtended: {
      TExtended E;
      ReadBytes(E.Bytes.data(), E.Bytes.size());
      return E.ToDouble();
    }
    case vaSingle:
      return std::bit_cast<float>(ReadLE<uint32_t>());
    case vaDouble:
    case vaDate:
      return std::bit_cast<double>(ReadLE<uint64_t>());
    case vaCurrency:
      return static_cast<double>(ReadLE<int64_t>()) / CurrencyScale;
    default:
      return static_cast<double>(ReadIntPayload(T));
  }
}

float TReader::ReadSingle() {
  TakeValue({vaSingle}, "a single float");
  return std::bit_cast<float>(ReadLE<uint32_t>());
}

double TReader::ReadDouble() {
  TakeValue({vaDouble}, "a double float");
  return std::bit_cast<double>(ReadLE<uint64_t>());
}

double TReader::ReadDate() {
  TakeValue({vaDate}, "a date");
  return std::bit_cast<double>(ReadLE<uint64_t>());
}

// Returns the scaled amount without rounding: 1.5 comes back as 15000.
int64_t TReader::ReadCurrency() {
  TakeValue({vaCurrency}, "a currency value");
  return ReadLE<int64_t>();
}

TExtended TReader::ReadExtended() {
  TakeValue({vaExtended}, "an extended float");
  TExtended E;
  ReadBytes(E.Bytes.data(), E.Bytes.size());
  return E;
}

std::u16string TReader::ReadWideString() {
  TakeValue({vaWString}, "a wide string");
  return ReadWideUnits();
}

std::u16string TReader::ReadWideUnits() {
  uint32_t Units = ReadCount();
  // The count is widened before doubling; in 32 bits a large one would wrap and pass the check.
  Need(uint64_t{Units} * 2);
  std::u16string S(Units, u'\0');
  for (char16_t& C : S) C = ReadLE<char16_t>();
  return S;
}

std::string TReader::ReadUtf8String() {
  TakeValue({vaUTF8String}, "a UTF-8 string");
  return ReadCountedBytes(ReadCount());
}

std::vector<uint8_t> TReader::ReadBinary() {
  TakeValue({vaBinary}, "binary data");
  uint32_t Count = ReadCount();
  Need(Count);
  std::vector<uint8_t> B(Count);
  if (Count) FStream.Read(B.data(), Count);
  return B;
}

std::vector<std::string> TReader::ReadSet() {
  TakeValue({vaSet}, "a set");
  std::vector<std::string> Elements;
  for (std::string S = ReadStr(); !S.empty(); S = ReadStr()) Elements.push_back(std::move(S));
  return Elements;
}

void TReader::ReadCollectionBegin() {
  int64_t Offset = Position();
  TakeValue({vaCollection}, "a collection");
  Enter(Offset);
  // The collection's name becomes the prefix for property names inside it, so an error in an
  // item's Width reads "Items.Width". ReadCollectionEnd removes it again.
  FPropPrefixes.push_back(FPropName);
}

// An item may start with an integer for its order, and then is laid out like a list. Returns
// nothing when that integer is absent.
std::optional<int32_t> TReader::ReadItemBegin() {
  int64_t Offset = Position();
  std::optional<int32_t> Order;
  TValueType T = NextValue();
  if (T == vaInt8 || T == vaInt16 || T == vaInt32) Order = ReadInteger();
  TakeValue({vaList}, "a collection item");
  Enter(Offset);
  return Order;
}

void TReader::ReadItemEnd() {
  int64_t Offset = Position();
  if (ReadByte() != vaNull) Error("The end of the collection item was expected", Offset);
  Leave();
  // Back to the collection's own name, so that an error between items does not blame the last
  // property read.
  FPropName = FPropPrefixes.empty() ? std::string() : FPropPrefixes.back();
}

void TReader::ReadCollectionEnd() {
  int64_t Offset = Position();
  if (ReadByte() != vaNull) Error("The end of the collection was expected", Offset);
  Leave();
  if (!FPropPrefixes.empty()) {
    FPropName = std::move(FPropPrefixes.back());
    FPropPrefixes.pop_back();
  }
}

void TReader::SkipBytes(uint64_t Count) {
  Need(Count);
  FStream.Seek(static_cast<int64_t>(Count), soCurrent);
}

// Moves past one value of whatever type without keeping it. Lists and collections go through the
// same begin and end methods as a real read, so the depth limit bounds this recursion as well.
void TReader::SkipValue() {
  const TValueType T = NextValue();
  if (T == vaList) {
    ReadListBegin();
    while (!EndOfList()) SkipValue();
    ReadListEnd();
    return;
  }
  if (T == vaCollection) {
    ReadCollectionBegin();
    while (!EndOfList()) {
      ReadItemBegin();
      while (!EndOfList()) {
        ReadPropName();
        SkipValue();
      }
      ReadItemEnd();
    }
    ReadCollectionEnd();
    return;
  }
  // The type was only peeked at so far; consuming it puts the stream at the payload.
  ReadValueType();
  switch (T) {
    case vaInt8:
      return SkipBytes(1);
    case vaInt16:
      return SkipBytes(2);
    case vaInt32:
    case vaSingle:
      return SkipBytes(4);
    case vaInt64:
    case vaDouble:
    case vaDate:
    case vaCurrency:
      return SkipBytes(8);
    case vaExtended:
      return SkipBytes(TExtended{}.Bytes.size());
    case vaString:
    case vaIdent:
      return SkipBytes(ReadByte());
    case vaLString:
    case vaUTF8String:
    case vaBinary:
      return SkipBytes(ReadCount());
    case vaWString:
      return SkipBytes(uint64_t{ReadCount()} * 2);
    case vaSet:
      // Each element is a length byte and that many characters; length 0 ends the set.
      for (uint8_t Length = ReadByte(); Length != 0; Length = ReadByte()) SkipBytes(Length);
      return;
    default:  // False, True, nil, Null: the type byte is the value
      return;
  }
}

// ---- Structure ----------------------------------------------------------------------------

void TReader::ReadSignature() {
  static constexpr char Signature[4] = {'T', 'P', 'F', '0'};
  int64_t Offset = Position();
  auto Have = static_cast<size_t>(std::min<int64_t>(FStream.Remaining(), 4));
  char Buf[4] = {};
  if (Have) FStream.Read(Buf, Have);
  // Compares just the bytes there are. A stream holding only "TP" passes here and is reported
  // below as cut short, while "TX" is reported as no form description.
  if (std::memcmp(Buf, Signature, Have) != 0)
    Error("Not a form description: the signature TPF0 is missing", Offset);
  if (Have < 4)
    Error("Unexpected end of data in the signature", Offset + static_cast<int64_t>(Have));
}

TReader::TObjectHeader TReader::ReadObjectHeader() {
  int64_t Offset = Position();
  TObjectHeader H;
  uint8_t B = PeekByte();
  // A first byte from F0 up is taken as the flags prefix, otherwise it is the length of the class
  // name. F3 means inherited with a child position, and F8 is refused as an unknown flag. A class
  // name of 240 bytes or more would therefore be misread.
  if ((B & 0xF0) == PrefixMark) {
    ReadByte();
    H.Flags = B & 0x0F;
    if (H.Flags & ~ffAll) Error("Unknown object flags " + Hex(B), Offset);
    if (H.Flags & ffChildPos) H.ChildPos = ReadInteger();
  }
  H.ClassOffset = Position();
  H.ClassName = ReadStr();
  if (H.ClassName.empty()) Error("Class name missing", Offset);
  H.NameOffset = Position();
  H.Name = ReadStr();
  Enter(Offset);
  // From here on errors name this object; those in the header itself still name the enclosing one.
  // ReadObjectEnd takes the entry off again.
  FObjects.push_back({H.Name, H.ClassName});
  FPropName.clear();
  return H;
}

std::string TReader::ReadPropName() {
  int64_t Offset = Position();
  std::string Name = ReadStr();
  if (Name.empty()) Error("Property name missing", Offset);
  // The prefix is for messages only: the caller gets the bare name, which it looks up in the
  // class.
  FPropName = FPropPrefixes.empty() ? Name : FPropPrefixes.back() + "." + Name;
  return Name;
}

void TReader::ReadPropertiesEnd() {
  int64_t Offset = Position();
  if (ReadByte() != vaNull) Error("The end of the properties was expected", Offset);
  FPropName.clear();
}

void TReader::ReadObjectEnd() {
  int64_t Offset = Position();
  if (ReadByte() != vaNull) Error("The end of the child objects was expected", Offset);
  Leave();
  if (!FObjects.empty()) FObjects.pop_back();
}

std::string TReader::ReadStr() {
  return ReadCountedBytes(ReadByte());
}

// ---- Defined properties -------------------------------------------------------------------

void TReader::DefineProperty(std::string_view Name, const TReaderProc& ReadData, const TWriterProc&,
                             bool) {
  // DefineProperties runs through all definitions of an object, and this lets through just the one
  // whose name is being read. The others must leave the stream untouched.
  if (!FDefining || FDefinedRead || !ReadData || !SameText(Name, FDefinedName)) return;
  FDefinedRead = true;  // before reading: a later definition of the same name does not read
  ReadData(*this);
}

void TReader::DefineIntegerProperty(std::string_view Name, const std::function<void(int32_t)>& Set,
                                    const std::function<int32_t()>&, bool) {
  if (!FDefining || FDefinedRead || !Set || !SameText(Name, FDefinedName)) return;
  FDefinedRead = true;
  Set(ReadInteger());
}

// ---- Components ---------------------------------------------------------------------------

void TReader::ReadRootComponent(TComponent* Root) {
  CheckGuiThread("Reading a form (TReader::ReadRootComponent)");
  if (!Root) throw EReadError("No root component to read into");
  FRoot = Root;
  FLoaded.clear();
  // FLoaded holds owners ahead of what they own. The handler goes through it backwards, so a
  // component is freed before its owner and not a second time through it.
  try {
    ReadSignature();
    TObjectHeader H = ReadObjectHeader();
    Root->SetLoading(true);
    // False marks the root as the caller's: a failed read leaves it alive, with whatever
    // properties were already set.
    FLoaded.push_back({Root, false});
    SetRootName(H.Name, H.NameOffset);
    ReadProperties(*Root);
    while (!EndOfList()) ReadComponent(Root, Root);
    ReadObjectEnd();
    if (FWholeStream && FStream.Remaining() > 0)
      Error("Unexpected data after the end of the description", Position());
  } catch (...) {
    // The components this reader created go again, the others leave the loading state.
    for (auto It = FLoaded.rbegin(); It != FLoaded.rend(); ++It)
      if (It->Created)
        It->Component->Free();
      else
        It->Component->SetLoading(false);
    FLoaded.clear();
    throw;
  }
  std::vector<TLoadedComponent> Loaded;
  Loaded.swap(FLoaded);
  size_t Next = 0;
  try {
    for (; Next < Loaded.size(); ++Next) Loaded[Next].Component->Loaded();
  } catch (...) {
    // Skips the component that threw and takes the rest out of the loading state without calling
    // their Loaded.
    for (++Next; Next < Loaded.size(); ++Next) Loaded[Next].Component->SetLoading(false);
    throw;
  }
  // Reached just when each Loaded returned, so observers see a fully loaded root.
  NotifyRootRead(Root);
}

void TReader::ReadProperties(TObject& Instance) {
  while (!EndOfList()) ReadProperty(Instance);
  ReadPropertiesEnd();
}

// Gives a refused name the offset of the name itself, ahead of the wider offset that the caller's
// handler would add.
void TReader::SetComponentName(TComponent& C, const std::string& Name, int64_t Offset) {
  try {
    C.SetName(Name);
  } catch (Exception& E) {
    Place(E, Offset);
    throw;
  }
}

void TReader::SetRootName(const std::string& Name, int64_t Offset) {
  if (Name.empty() || Name == FRoot->Name()) return;
  // A second instance of a form under the same owner takes the next free name.
  std::string Unique = Name;
  // Without an owner there is nothing to clash with. If another component holds Form1 the loop
  // tries Form1_1, then Form1_2; a name held by the root itself does not count as taken.
  if (const TComponent* Owner = FRoot->Owner())
    for (int32_t I = 1;; ++I) {
      const TComponent* Holder = Owner->FindComponent(Unique);
      if (!Holder || Holder == FRoot) break;
      Unique = Name + "_" + IntToStr(I);
    }
  SetComponentName(*FRoot, Unique, Offset);
}

// Searches the fields declared by the owner's class and its ancestors before the registered
// classes, so a class used for a field can be read without registration. Returns null if neither
// knows the name.
TClass TReader::FindComponentClass(const std::string& ClassName, const TComponent& Owner) const {
  for (TClass K = &Owner.ClassType(); K; K = K->Parent)
    for (const TFieldInfo& F : K->Fields)
      if (F.FieldClass->Name == ClassName) return F.FieldClass;
  return GetClass(ClassName);
}

// Parent is the object this one is nested in, Owner the component that owns it and whose names it
// shares. They differ for a control inside a panel: the panel is the parent, the form stays the
// owner.
void TReader::ReadComponent(TComponent* Parent, TComponent* Owner) {
  int64_t Offset = Position();
  TObjectHeader H = ReadObjectHeader();
  TComponent* C;
  if (H.Flags & ffInherited) {
    // Already created by the root: its stored properties are read into it.
    C = Owner->FindComponent(H.Name);
    if (!C) Error("Inherited component " + H.Name + " not found", Offset);
    if (C->ClassName() != H.ClassName)
      Error("Inherited component " + H.Name + " is a " + C->ClassName(), Offset);
    C->SetLoading(true);
    // Not created here, so a failed read ends its loading state but does not free it.
    FLoaded.push_back({C, false});
  } else {
    TClass Class = FindComponentClass(H.ClassName, *Owner);
    if (!Class) {
      EClassNotFound E("Class " + H.ClassName + " not found");
      Place(E, H.ClassOffset);
      throw E;
    }
    if (!Class->Create) Error("Class " + H.ClassName + " is not a component class", H.ClassOffset);
    try {
      C = Class->Create(Owner);
      // Entered right after creation, so that a refused name or parent still gets the component
      // freed.
      FLoaded.push_back({C, true});
      C->SetLoading(true);
      SetComponentName(*C, H.Name, H.NameOffset);
      C->SetParentComponent(Parent);
    } catch (Exception& E) {
      Place(E, Offset);
      throw;
    }
  }
  // The child position only orders components within an inherited form; nothing here keeps
  // such an order, so it is read and not used.
  ReadProperties(*C);
  if (H.Flags & ffInline) {
    // An inline component is the root of its own children.
    TComponent* OuterRoot = FRoot;
    // Events of the nested components are now looked up in the class of C and bound to it. The
    // properties of C were read before the switch, so its own events still belong to the outer
    // root.
    FRoot = C;
    while (!EndOfList()) ReadComponent(C, C);
    FRoot = OuterRoot;
  } else {
    while (!EndOfList()) ReadComponent(C, Owner);
  }
  ReadObjectEnd();
}

void TReader::ReadProperty(TObject& Instance) {
  int64_t Offset = Position();
  try {
    ReadNamedProperty(Instance, Offset);
  } catch (Exception& E) {
    // An error from a setter, or from what a defined property's reader calls, gets the place
    // of the property.
    Place(E, Offset);
    throw;
  }
}

// Finds the target of one stored property in three steps: follow the dots to the object that holds
// it, try the properties in its class information, then ask its DefineProperties. A name that none
// of them takes is an error.
void TReader::ReadNamedProperty(TObject& Instance, int64_t Offset) {
  const std::string Name = ReadPropName();
  TObject* Obj = &Instance;
  std::string_view Rest = Name;
  // Dotted names go through class-type properties: Font.Height, Input.SourcePin.
  for (size_t Dot; (Dot = Rest.find('.')) != std::string_view::npos;) {
    std::string_view Part = Rest.substr(0, Dot);
    const TPropInfo* P = Obj->ClassType().FindProperty(Part);
    if (!P) Error("Unknown property " + std::string(Part), Offset);
    if (P->Kind != tkClass || !P->IsReadable())
      Error("Property " + P->Name + " holds no object", Offset);
    TObject* Sub = GetObjectProp(*Obj, *P);
    if (!Sub) Error("Property " + P->Name + " holds no object", Offset);
    Obj = Sub;
    // For Font.Height the first pass moves Obj to the font and leaves "Height" in Rest. Rest is a
    // view into Name, which must stay unchanged until the end.
    Rest.remove_prefix(Dot + 1);
  }
  if (const TPropInfo* P = Obj->ClassType().FindProperty(Rest)) {
    ReadPropValue(*Obj, *P);
    return;
  }
  // Every stored link passes here: the cast kept per class, not the hierarchy walked again.
  if (auto* Persistent = CachedCast<TPersistent>(Obj)) {
    // Arms DefineProperty and DefineIntegerProperty for this one name; while the flag is down they
    // do nothing. It is lowered on an error too.
    FDefining = true;
    FDefinedName = Rest;
    FDefinedRead = false;
    try {
      Persistent->DefineProperties(*this);
    } catch (...) {
      FDefining = false;
      throw;
    }
    FDefining = false;
    // Still false when no definition matched, and then the name is unknown.
    if (FDefinedRead) return;
  }
  Error("Unknown property " + std::string(Rest), Offset);
}

void TReader::ReadPropValue(TObject& Obj, const TPropInfo& Prop) {
  int64_t Offset = Position();
  try {
    ReadValueInto(Obj, Prop, Offset);
  } catch (Exception& E) {
    Place(E, Offset);  // a setter refusing the value: the place of the value
    throw;
  }
}

// Decodes the value by the kind of the property, not by its stored type, so a type that does not
// fit raises an error. Offset is where the value starts, because by the time it is refused the
// stream has moved on.
void TReader::ReadValueInto(TObject& Obj, const TPropInfo& Prop, int64_t Offset) {
  if (!Prop.IsWritable()) Error("Property " + Prop.Name + " is read-only", Offset);
  switch (Prop.Kind) {
    case tkInteger: {
      int64_t V;
      // An integer may be stored under a name such as clBtnFace, which the property's own
      // identifier table turns into a number.
      if (NextValue() == vaIdent) {
        std::string Id = ReadIdent();
        std::optional<int32_t> Mapped = IdentToInt(Prop.Idents, Id);
        if (!Mapped) Error("Unknown value " + Id + " for an integer property", Offset);
        V = *Mapped;
      } else {
        V = ReadInteger();
      }
      SetOrdProp(Obj, Prop, V);
      break;
    }
    case tkInt64:
      SetOrdProp(Obj, Prop, ReadInt64());
      break;
    case tkBoolean:
      SetOrdProp(Obj, Prop, ReadBoolean() ? 1 : 0);
      break;
    case tkEnumeration: {
      std::string Id = ReadIdent();
      // The position in Names is the value stored: the third name gives 2.
      for (size_t I = 0; I < Prop.Names.size(); ++I)
        if (SameText(Prop.Names[I], Id)) {
          SetOrdProp(Obj, Prop, static_cast<int64_t>(I));
          return;
        }
      Error("Unknown value " + Id + " for an enumeration property", Offset);
    }
    case tkSet: {
      uint64_t Bits = 0;
      for (const std::string& E : ReadSet()) {
        size_t I = 0;
        while (I < Prop.Names.size() && !SameText(Prop.Names[I], E)) ++I;
        if (I == Prop.Names.size() || I >= 64) Error("Unknown set element " + E, Offset);
        Bits |= uint64_t{1} << I;
      }
      SetOrdProp(Obj, Prop, static_cast<int64_t>(Bits));
      break;
    }
    case tkFloat:
      SetFloatProp(Obj, Prop, ReadFloat());
      break;
    case tkString:
      SetStrProp(Obj, Prop, ReadString());
      break;
    case tkMethod: {
      TValueType T = NextValue();
      // Both forms clear the event by storing an empty method.
      if (T == vaNil || T == vaNull) {
        ReadIdent();
        SetMethodProp(Obj, Prop, TMethod{});
        break;
      }
      if (T != vaIdent) WrongKind("a method name", T, Offset);
      std::string Id = ReadIdent();
      // Handlers belong to the root, not to the object that has the event: a timer's OnTimer is
      // looked up in the class of its form and bound to that form.
      const TMethodInfo* M = FRoot->ClassType().FindMethod(Id);
      if (!M) Error("Method " + Id + " not found in " + FRoot->ClassName(), Offset);
      SetMethodProp(Obj, Prop, TMethod{M->Code, FRoot});
      break;
    }
    case tkClass: {
      // An object of its own (a font, a pin, a pin list) is reached through its property only
      // to read its nested values: a description never replaces it, which would lose it and
      // leave its holder with nothing. Only a reference to a component can be cleared.
      if (!Prop.PropClass || !Prop.PropClass->InheritsFrom(&TComponent::StaticClass()))
        Error("Property " + Prop.Name +
                  " holds an object of its own: only the object's properties can be stored",
              Offset);
      // Nil is the one value taken for a component reference here; a name in its place is an
      // error.
      TValueType T = NextValue();
      if (T != vaNil) WrongKind("nil", T, Offset);
      ReadIdent();
      SetObjectProp(Obj, Prop, nullptr);
      break;
    }
    default:
      Error("Property " + Prop.Name + " is of a kind that cannot be read", Offset);
  }
}

}  // namespace cp
