/*
 * Turns a component tree, or single values, into bytes written straight to the stream, so a
 * failure midway does not take back what is already out. Writing a root checks ownership, writes
 * the signature and then recurses: header, published and defined properties, end byte, children,
 * end byte. Lists, collections, items and objects share one nesting stack, so each begin call
 * needs its matching end call, and the top entry decides how Null is stored. The root is kept to
 * ask for children and to find event handlers, the prefix to name defined properties.
 */
#include <plexa/platform/streaming/Writer.h>

#include <bit>
#include <limits>
#include <unordered_set>

#include <plexa/platform/core/Text.h>

namespace cp {

namespace {

// Names the offending text without repeating all of a huge one.
std::string Shown(std::string_view S) {
  constexpr size_t Max = 64;
  return S.size() <= Max ? std::string(S) : std::string(S.substr(0, Max)) + "...";
}

std::string Described(const TComponent* C) {
  return C->Name().empty() ? "an unnamed " + C->ClassName()
                           : C->Name() + " (" + C->ClassName() + ")";
}

// The reader makes only the components that a description holds, so a component that the root
// owns but that no GetChildren reaches would be gone when the description is read back.
void CheckEveryOwnedComponentIsStored(TComponent* Root) {
  if (Root->ComponentCount() == 0) return;
  std::unordered_set<TComponent*> Reached;
  // Visit refers to itself, so it must outlive the walk. It passes Root just as ForEachChild
  // passes FRoot, so check and writing see the same children; a component met twice is not entered
  // again.
  TComponent::TGetChildProc Visit = [&](TComponent* C) {
    if (Reached.insert(C).second) C->GetChildren(Visit, Root);
  };
  Root->GetChildren(Visit, Root);
  std::vector<TComponent*> Left;
  for (int32_t I = 0; I < Root->ComponentCount(); ++I)
    if (!Reached.contains(Root->Components(I))) Left.push_back(Root->Components(I));
  if (Left.empty()) return;

  constexpr size_t MaxNamed = 5;
  std::string Names;
  for (size_t I = 0; I < Left.size() && I < MaxNamed; ++I)
    Names += (I ? ", " : "") + Described(Left[I]);
  if (Left.size() > MaxNamed)
    Names += " and " + IntToStr(static_cast<int64_t>(Left.size() - MaxNamed)) + " more";
  throw EWriteError(Described(Root) +
                    " owns components that its description would leave out: " + Names +
                    ". Only the children a component lists are stored: a form lists its controls "
                    "under their parents and its other components, a data module its "
                    "components other than controls, a plain TComponent none.");
}

}  // namespace

TWriter::TWriter(TStream& Stream) : FStream(Stream) {}

// Shifts the value out lowest byte first, whatever the byte order of the machine: int16 300 is
// 0x012C and goes out as 2C 01. A float is first reinterpreted as an integer of its size; the
// inner conditional_t is there because make_unsigned takes no floating-point type.
template <class T>
void TWriter::WriteLE(T Value) {
  using U = std::make_unsigned_t<std::conditional_t<
      std::is_floating_point_v<T>, std::conditional_t<sizeof(T) == 4, int32_t, int64_t>, T>>;
  auto V = std::bit_cast<U>(Value);
  uint8_t Buf[sizeof(T)];
  for (size_t I = 0; I < sizeof(T); ++I) Buf[I] = static_cast<uint8_t>(V >> (8 * I));
  FStream.Write(Buf, sizeof Buf);
}

void TWriter::WriteCount(size_t Count, std::string_view What) {
  // The count is stored in 32 bits; without this test the cast would drop the high bits of a
  // larger size.
  if (Count > std::numeric_limits<uint32_t>::max())
    throw EWriteError(std::string(What) +
                      " too long to store: " + IntToStr(static_cast<int64_t>(Count)) + " bytes");
  WriteLE(static_cast<uint32_t>(Count));
}

void TWriter::Enter(bool List) {
  // Tested before the push, so exactly MaxNestingDepth levels can be open at once. The begin
  // methods call Enter before their first byte, so a level too deep writes nothing.
  if (FNesting.size() >= static_cast<size_t>(MaxNestingDepth))
    throw EWriteError("Nested deeper than " + IntToStr(MaxNestingDepth) +
                      " levels: the description could not be read back");
  FNesting.push_back(List);
}

void TWriter::Leave() {
  if (!FNesting.empty()) FNesting.pop_back();
}

// ---- Values -------------------------------------------------------------------------------

void TWriter::WriteListBegin() {
  Enter(true);
  WriteByte(vaList);
}

void TWriter::WriteListEnd() {
  WriteByte(vaNull);
  Leave();
}

void TWriter::WriteIdent(std::string_view Ident) {
  if (SameText(Ident, "False")) return WriteByte(vaFalse);
  if (SameText(Ident, "True")) return WriteByte(vaTrue);
  if (SameText(Ident, "nil")) return WriteByte(vaNil);
  // Looks at the innermost level only. For a property value of an object the top entry is false
  // and Null becomes one byte; directly in a list it is true and Null goes on to WriteRawIdent.
  if (SameText(Ident, "Null") && (FNesting.empty() || !FNesting.back())) return WriteByte(vaNull);
  WriteRawIdent(Ident);
}

void TWriter::WriteRawIdent(std::string_view Ident) {
  if (Ident.size() > 255)
    throw EWriteError("Identifier too long to store (" +
                      IntToStr(static_cast<int64_t>(Ident.size())) +
                      " bytes, at most 255): " + Shown(Ident));
  WriteByte(vaIdent);
  WriteStr(Ident);
}

void TWriter::WriteInteger(int64_t V) {
  // Tries the ranges from the smallest up. Counting the kind byte, 127 takes two bytes, 128 needs
  // int16 and takes three, and 1 << 40 takes nine.
  if (V >= INT8_MIN && V <= INT8_MAX) {
    WriteByte(vaInt8);
    WriteLE(static_cast<int8_t>(V));
  } else if (V >= INT16_MIN && V <= INT16_MAX) {
    WriteByte(vaInt16);
    WriteLE(static_cast<int16_t>(V));
  } else if (V >= INT32_MIN && V <= INT32_MAX) {
    WriteByte(vaInt32);
    WriteLE(static_cast<int32_t>(V));
  } else {
    WriteInt64(V);
  }
}

void TWriter::WriteInt64(int64_t V) {
  WriteByte(vaInt64);
  WriteLE(V);
}

void TWriter::WriteString(std::string_view S) {
  // The short form has a one-byte length, so 255 bytes of text take 257 in all; 256 bytes need the
  // four-byte count and take 261.
  if (S.size() <= 255) {
    WriteByte(vaString);
    WriteStr(S);
  } else {
    WriteByte(vaLString);
    WriteCount(S.size(), "String");
    FStream.Write(S.data(), S.size());
  }
}

void TWriter::WriteUtf8String(std::string_view S) {
  WriteByte(vaUTF8String);
  WriteCount(S.size(), "String");
  FStream.Write(S.data(), S.size());
}

void TWriter::WriteWideString(std::u16string_view S) {
  WriteByte(vaWString);
  WriteCount(S.size(), "Wide string");
  for (char16_t C : S) WriteLE(static_cast<uint16_t>(C));
}

void TWriter::WriteBoolean(bool Value) {
  WriteByte(Value ? vaTrue : vaFalse);
}

void TWriter::WriteFloat(double Value) {
  WriteExtended(TExtended::FromDouble(Value));
}

void TWriter::WriteSingle(float Value) {
  WriteByte(vaSingle);
  WriteLE(Value);
}

void TWriter::WriteDouble(double Value) {
  WriteByte(vaDouble);
  WriteLE(Value);
}

void TWriter::WriteDate(double Value) {
  WriteByte(vaDate);
  WriteLE(Value);
}

void TWriter::WriteCurrency(int64_t Scaled) {
  WriteByte(vaCurrency);
  WriteLE(Scaled);
}

void TWriter::WriteExtended(const TExtended& Value) {
  WriteByte(vaExtended);
  FStream.Write(Value.Bytes.data(), Value.Bytes.size());
}

void TWriter::WriteBinary(std::span<const uint8_t> Data) {
  WriteByte(vaBinary);
  WriteCount(Data.size(), "Binary data");
  FStream.Write(Data.data(), Data.size());
}

void TWriter::WriteSet(std::span<const std::string_view> Elements) {
  WriteByte(vaSet);
  for (std::string_view E : Elements) {
    // Elements are short strings in a row, ended by a zero length. An empty name would write that
    // zero and end the set early.
    if (E.empty()) throw EWriteError("A set element has no name");
    WriteStr(E);
  }
  WriteByte(0);
}

void TWriter::WriteCollectionBegin() {
  Enter(false);
  WriteByte(vaCollection);
}

void TWriter::WriteItemBegin(std::optional<int32_t> Order) {
  // The entry is false although vaList follows: an item holds named properties, so a Null among
  // their values has to be the single byte.
  Enter(false);
  if (Order) WriteInteger(*Order);
  WriteByte(vaList);
}

void TWriter::WriteItemEnd() {
  WriteByte(vaNull);
  Leave();
}

void TWriter::WriteCollectionEnd() {
  WriteByte(vaNull);
  Leave();
}

// ---- Structure ----------------------------------------------------------------------------

void TWriter::WriteSignature() {
  FStream.Write("TPF0", 4);
}

void TWriter::WriteObjectHeader(uint8_t Flags, int32_t ChildPos, std::string_view ClassName,
                                std::string_view Name) {
  if (Flags & ~ffAll) throw EWriteError("Unknown object flags");
  if (ClassName.empty()) throw EWriteError("An object has no class name");
  Enter(false);
  // A class name of 240 bytes or more starts with a byte that reads as a prefix, so such a
  // name gets a prefix, if need be an empty one.
  if (Flags || ClassName.size() >= PrefixMark) {
    WriteByte(static_cast<uint8_t>(PrefixMark | Flags));
    if (Flags & ffChildPos) WriteInteger(ChildPos);
  }
  WriteStr(ClassName);
  WriteStr(Name);
}

void TWriter::WritePropName(std::string_view Name) {
  // An empty name would be stored as a length byte of 0, which ends the properties.
  if (Name.empty()) throw EWriteError("A property has no name");
  WriteStr(Name);
}

void TWriter::WritePropertiesEnd() {
  // There is no Leave here: the object stays open for its children until WriteObjectEnd closes its
  // level.
  WriteByte(vaNull);
}

void TWriter::WriteObjectEnd() {
  WriteByte(vaNull);
  Leave();
}

void TWriter::WriteStr(std::string_view S) {
  if (S.size() > 255)
    throw EWriteError("Name too long to store (" + IntToStr(static_cast<int64_t>(S.size())) +
                      " bytes, at most 255): " + Shown(S));
  WriteByte(static_cast<uint8_t>(S.size()));
  FStream.Write(S.data(), S.size());
}

// ---- Defined properties -------------------------------------------------------------------

void TWriter::DefineProperty(std::string_view Name, const TReaderProc&,
                             const TWriterProc& WriteData, bool HasData) {
  // The reading half is ignored when writing. The name goes out before WriteData runs; with prefix
  // "Output." and name "SinkPins" it is Output.SinkPins.
  if (!HasData || !WriteData) return;
  WritePropName(FPrefix + std::string(Name));
  WriteData(*this);
}

void TWriter::DefineIntegerProperty(std::string_view Name, const std::function<void(int32_t)>&,
                                    const std::function<int32_t()>& Get, bool HasData) {
  if (!HasData || !Get) return;
  WritePropName(FPrefix + std::string(Name));
  WriteInteger(Get());
}

// ---- Components ---------------------------------------------------------------------------

void TWriter::WriteRootComponent(TComponent* Root) {
  if (!Root) throw EWriteError("No root component to write");
  // Has to come first: a refused root then leaves the stream, FRoot and FHeld as they were.
  CheckEveryOwnedComponentIsStored(Root);
  // Set before any component is written, because ForEachChild hands it to GetChildren and
  // WriteProperty looks up event handlers in its class.
  FRoot = Root;
  FHeld.reset();
  WriteSignature();
  WriteComponent(Root);
}

void TWriter::WriteComponent(TComponent* C) {
  // Puts csWriting back to its former value instead of just clearing it, also when a write below
  // throws.
  struct TWriting {
    TComponent* C;
    bool Was;
    ~TWriting() { C->SetState(csWriting, Was); }
  } Writing{C, C->ComponentState().Contains(csWriting)};
  C->SetState(csWriting, true);

  WriteObjectHeader(0, 0, C->ClassName(), C->Name());
  WriteProperties(*C, std::string());
  WritePropertiesEnd();
  ForEachChild(C, [this](TComponent* Child) { WriteComponent(Child); });
  WriteObjectEnd();
}

void TWriter::ForEachChild(TComponent* C, const TComponent::TGetChildProc& Proc) {
  C->GetChildren(Proc, FRoot);
}

bool TWriter::Holds(const TComponent* C) {
  if (!FRoot) return true;
  // The tree is walked once, at the first question. Later answers come from that set, so
  // components added in between are not seen.
  if (!FHeld) {
    FHeld.emplace();
    CollectHeld(FRoot, 0);
  }
  return FHeld->contains(C);
}

void TWriter::CollectHeld(TComponent* C, int Depth) {
  // Deeper than the writer nests, nothing is written: WriteComponent refuses it.
  if (Depth > MaxNestingDepth || !FHeld->insert(C).second) return;
  ForEachChild(C, [this, Depth](TComponent* Child) { CollectHeld(Child, Depth + 1); });
}

// Calls itself through the tkClass case of WriteProperty, each time with a longer prefix: empty
// for a component, "Font." for the font it holds. Published properties come before defined ones.
void TWriter::WriteProperties(TObject& Obj, const std::string& Prefix) {
  // Only a cycle of objects holding each other gets this long; nothing under it could be named.
  if (Prefix.size() > 255) throw EWriteError("Property path too long to store: " + Shown(Prefix));
  for (const TPropInfo* P : GetPropInfos(Obj.ClassType())) WriteProperty(Obj, *P, Prefix);
  if (auto* Persistent = dynamic_cast<TPersistent*>(&Obj)) {
    // DefineProperties takes no prefix, so FPrefix carries it for the length of the call and is
    // restored on both ways out.
    std::string Outer = std::exchange(FPrefix, Prefix);
    try {
      Persistent->DefineProperties(*this);
    } catch (...) {
      FPrefix = std::move(Outer);
      throw;
    }
    FPrefix = std::move(Outer);
  }
}

void TWriter::WriteProperty(TObject& Obj, const TPropInfo& P, const std::string& Prefix) {
  if (!P.IsReadable() || !P.IsWritable() || !P.Stored) return;
  if (P.IsOrdinal()) {
    int64_t V = GetOrdProp(Obj, P);
    // An ordinal without a declared default is stored even when it is 0.
    if (P.Default && *P.Default == V) return;
    std::string Name = Prefix + P.Name;
    switch (P.Kind) {
      case tkInteger:
        if (auto Id = IntToIdent(P.Idents, static_cast<int32_t>(V))) {
          WritePropName(Name);
          WriteIdent(*Id);
          return;
        }
        WritePropName(Name);
        WriteInteger(V);
        return;
      case tkBoolean:
        WritePropName(Name);
        WriteBoolean(V != 0);
        return;
      case tkEnumeration:
        // Checked before WritePropName, so a refused value leaves no name without a value behind.
        if (V < 0 || static_cast<uint64_t>(V) >= P.Names.size())
          throw EWriteError("Property " + Name + " of " + Obj.ClassName() + " holds " +
                            IntToStr(V) + ", which has no name");
        WritePropName(Name);
        WriteIdent(P.Names[static_cast<size_t>(V)]);
        return;
      case tkSet: {
        std::vector<std::string_view> Elements;
        auto Bits = static_cast<uint64_t>(V);
        for (size_t I = 0; I < 64; ++I)
          if (Bits & (uint64_t{1} << I)) {
            if (I >= P.Names.size())
              throw EWriteError("Property " + Name + " of " + Obj.ClassName() + " holds element " +
                                IntToStr(static_cast<int64_t>(I)) + ", which has no name");
            Elements.push_back(P.Names[I]);
          }
        WritePropName(Name);
        WriteSet(Elements);
        return;
      }
      default:  // tkInt64
        WritePropName(Name);
        WriteInteger(V);
        return;
    }
  }
  switch (P.Kind) {
    case tkFloat: {
      double V = GetFloatProp(Obj, P);
      // Floats and strings are not compared with a default; 0 and the empty string are left out.
      if (V == 0) return;
      WritePropName(Prefix + P.Name);
      WriteFloat(V);
      return;
    }
    case tkString: {
      std::string V = GetStrProp(Obj, P);
      if (V.empty()) return;
      WritePropName(Prefix + P.Name);
      WriteString(V);
      return;
    }
    case tkMethod: {
      TMethod M = GetMethodProp(Obj, P);
      if (!M) return;
      // Only a published method of the root has a name that a description can hold.
      const TMethodInfo* Info = FRoot ? FRoot->ClassType().FindMethodByCode(M.Code) : nullptr;
      // A handler that is not a published method of the root's class is left out without an error.
      if (!Info) return;
      WritePropName(Prefix + P.Name);
      WriteIdent(Info->Name);
      return;
    }
    case tkClass: {
      // An object of its own (a font, a pin) is stored through its properties; a component is
      // a reference to something stored elsewhere.
      TObject* V = GetObjectProp(Obj, P);
      if (V && !V->Is<TComponent>()) WriteProperties(*V, Prefix + P.Name + ".");
      return;
    }
    default:
      return;
  }
}

}  // namespace cp
