/// @file
/// Reads binary form descriptions: into a component tree (ReadRootComponent), and value by value
/// for the defined properties of persistent objects and for the text conversion.
///
/// The reader's own errors are EReadError naming the problem and, where known, the object, the
/// property and the byte offset (or, for a description converted from text, the line and column
/// of the text). Errors that reading meets elsewhere (an unknown class, a bad component name, a
/// setter's) keep their class and get the same place added. No length or count from the input
/// is used before it is checked against the bytes that remain.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <plexa/platform/core/Component.h>
#include <plexa/platform/core/Errors.h>
#include <plexa/platform/streaming/Filer.h>
#include <plexa/platform/streaming/Streams.h>

namespace cp {

/// Which place of a text each part of the binary converted from it comes from, so that errors
/// in that binary can name the line and column that the user wrote.
class TTextMap {
 public:
  /// A map of the binary converted from Text, which must outlive it.
  explicit TTextMap(std::string_view Text) : FText(Text) {}
  /// Notes that the binary from ByteOffset on comes from Text at TextOffset. Marks must come in
  /// increasing byte offsets.
  void Mark(int64_t ByteOffset, size_t TextOffset) { FMarks.push_back({ByteOffset, TextOffset}); }
  /// Line and column (from 1) of the text that the byte at ByteOffset was converted from.
  std::pair<int32_t, int32_t> PlaceOf(int64_t ByteOffset) const;
  /// Line and column of TextOffset in the text: TextPlace, through an index of the line starts
  /// built at the first call, so that placing many parts of a long text does not rescan it.
  std::pair<int32_t, int32_t> TextPlaceOf(size_t TextOffset) const;

 private:
  std::string_view FText;
  std::vector<std::pair<int64_t, size_t>> FMarks;
  mutable std::vector<size_t> FLineStarts;  // after each newline; empty until first needed
};

/// The line and column (from 1; columns count bytes; a line ends at LF, CR LF or a lone CR) of
/// Offset in Text.
std::pair<int32_t, int32_t> TextPlace(std::string_view Text, size_t Offset);

/// Told after each root description that was read without error, once its components have had
/// Loaded (a root read inside another's Loaded is told before that one). What an observer
/// raises passes to the caller of the read; the components stay as read.
using TRootReadObserver = std::function<void(TComponent* Root)>;
/// Adds Observer; answers a key for RemoveRootReadObserver.
int32_t AddRootReadObserver(TRootReadObserver Observer);
/// Takes out the observer that Key was answered for; nothing for an unknown key.
void RemoveRootReadObserver(int32_t Key);

/// Reads a binary form description from a stream. Programs read descriptions through
/// ReadComponentFromBytes and ReadComponentFromText (FormStreaming.h); a persistent object meets
/// the reader in the ReadData of its DefineProperties, where it reads exactly one value with the
/// value readers below.
class TReader : public TFiler {
 public:
  /// A reader of Stream, from its current position; the stream must outlive it.
  explicit TReader(TStream& Stream);
  TReader(const TReader&) = delete;
  TReader& operator=(const TReader&) = delete;
  virtual ~TReader() = default;

  /// Checks the signature and reads the description of the root into Root, creating its
  /// children with Root as their owner. Every component read has csLoading until the whole tree
  /// is read; then each gets Loaded, root first, in reading order. When reading fails, the
  /// components created so far are freed and the error passes on.
  void ReadRootComponent(TComponent* Root);

  /// TFiler: while a property read from the description is not a published one, the object's
  /// DefineProperties runs and the definition whose name matches it (ignoring letter case) reads
  /// the value.
  void DefineProperty(std::string_view Name, const TReaderProc& ReadData,
                      const TWriterProc& WriteData, bool HasData) override;
  /// TFiler: DefineProperty for one integer.
  void DefineIntegerProperty(std::string_view Name, const std::function<void(int32_t)>& Set,
                             const std::function<int32_t()>& Get, bool HasData) override;
  /// The root being read.
  TComponent* Root() const override { return FRoot; }

  /// @name Values
  /// Each reader takes one value of its kind and raises EReadError for any other, naming what
  /// it expected, what it found, and where.
  /// @{

  /// The type of the next value, not taken.
  TValueType NextValue();
  /// The start of a list: then values until EndOfList, then ReadListEnd.
  void ReadListBegin();
  /// Whether the next byte ends a list (or properties, children, items); nothing is taken.
  bool EndOfList();
  /// The end of a list.
  void ReadListEnd();
  /// An identifier; the bytes of False, True, Null and nil give back those names. A stored pin
  /// name (`Sensor1.Output`) is one.
  std::string ReadIdent();
  /// An integer of any stored width that fits 32 bits.
  int32_t ReadInteger();
  /// Any integer, int64 included.
  int64_t ReadInt64();
  /// A string of any kind: string, long string, UTF-8 string, or wide string given as UTF-8.
  std::string ReadString();
  /// False or True.
  bool ReadBoolean();
  /// Any float kind, a currency value or an integer, as a double.
  double ReadFloat();
  /// A single-precision float.
  float ReadSingle();
  /// A double.
  double ReadDouble();
  /// A date, as the double it is stored as.
  double ReadDate();
  /// A currency value: the amount times CurrencyScale.
  int64_t ReadCurrency();
  /// An extended float, as its 10 bytes.
  TExtended ReadExtended();
  /// A wide string, as UTF-16.
  std::u16string ReadWideString();
  /// A UTF-8 string.
  std::string ReadUtf8String();
  /// Binary data.
  std::vector<uint8_t> ReadBinary();
  /// A set: its element names.
  std::vector<std::string> ReadSet();
  /// @}

  /// @name Collections
  /// ReadCollectionBegin, then until EndOfList: ReadItemBegin (answers the stored order, if
  /// any), the item's properties (ReadPropName and a value) until EndOfList, ReadItemEnd; then
  /// ReadCollectionEnd.
  /// @{

  /// The start of a collection.
  void ReadCollectionBegin();
  /// The start of an item; answers its stored order, if it has one.
  std::optional<int32_t> ReadItemBegin();
  /// The end of an item.
  void ReadItemEnd();
  /// The end of the collection.
  void ReadCollectionEnd();
  /// @}

  /// Takes the next value whole, whatever its kind (a list or collection with everything in
  /// it), with the same checks as the readers of each kind: lengths against the bytes that
  /// remain, nesting, known value types. Nothing is allocated for what is skipped. At the end of
  /// a list its 0 byte counts as the value Null: ask EndOfList first.
  void SkipValue();

  /// @name The structure of a description
  /// For the text conversion and tools that walk a description themselves.
  /// @{

  /// An object's header, as ReadObjectHeader answers it.
  struct TObjectHeader {
    uint8_t Flags = 0;        ///< TFilerFlag bits
    int32_t ChildPos = 0;     ///< with ffChildPos: the stored position among its parent's
    std::string ClassName;    ///< the class name
    std::string Name;         ///< the component's name (may be empty)
    int64_t ClassOffset = 0;  ///< where the class name is stored
    int64_t NameOffset = 0;   ///< where the name is stored
  };
  /// The signature a description starts with; EReadError without it.
  void ReadSignature();
  /// An object's prefix, class name and name; opens one nesting level.
  TObjectHeader ReadObjectHeader();
  /// The name of the next property; error messages name it until the properties end.
  std::string ReadPropName();
  /// The 0 byte that ends an object's properties.
  void ReadPropertiesEnd();
  /// The 0 byte that ends an object's children; closes the object's nesting level.
  void ReadObjectEnd();
  /// A short string: one length byte, then the bytes.
  std::string ReadStr();
  /// @}

  /// The offset of the next byte in the stream.
  int64_t Position() const { return FStream.Position(); }

  /// Raises EReadError with Problem, the current object and property and the offset (or the
  /// text's line and column, with a text map).
  [[noreturn]] void Error(std::string_view Problem, int64_t Offset) const;
  /// Adds that place to E (unless it has one) for rethrowing.
  void Place(Exception& E, int64_t Offset) const;

  /// Errors name the places of the text that Map describes instead of byte offsets.
  void SetTextMap(const TTextMap* Map) { FTextMap = Map; }

 private:
  friend void ReadComponentFromBytes(TComponent*, std::span<const uint8_t>);
  friend void ReadComponentFromText(TComponent*, std::string_view);

  uint8_t ReadByte();
  uint8_t PeekByte();
  void ReadBytes(void* Buffer, size_t Count);
  // Raises unless Count more bytes remain.
  void Need(uint64_t Count);
  template <class T>
  T ReadLE();
  TValueType ReadValueType();
  TValueType TakeValue(std::initializer_list<TValueType> Accepted, std::string_view Expected);
  [[noreturn]] void WrongKind(std::string_view Expected, TValueType Found, int64_t Offset) const;
  int64_t ReadIntPayload(TValueType Type);
  std::string ReadCountedBytes(uint64_t Count);
  void SkipBytes(uint64_t Count);  // after Need
  uint32_t ReadCount();
  std::u16string ReadWideUnits();
  void Enter(int64_t Offset);
  void Leave();

  void ReadComponent(TComponent* Parent, TComponent* Owner);
  void ReadProperties(TObject& Instance);
  void ReadProperty(TObject& Instance);
  void ReadNamedProperty(TObject& Instance, int64_t Offset);
  void ReadPropValue(TObject& Instance, const TPropInfo& Prop);
  void ReadValueInto(TObject& Instance, const TPropInfo& Prop, int64_t Offset);
  void SetRootName(const std::string& Name, int64_t Offset);
  void SetComponentName(TComponent& C, const std::string& Name, int64_t Offset);
  TClass FindComponentClass(const std::string& ClassName, const TComponent& Owner) const;

  TStream& FStream;
  const TTextMap* FTextMap = nullptr;
  TComponent* FRoot = nullptr;
  int FDepth = 0;
  bool FWholeStream = false;  // ReadRootComponent: the description fills the stream
  // Error context: the objects being read, innermost last, and the current property (with the
  // names of the collections it is in).
  struct TObjectContext {
    std::string Name, ClassName;
  };
  std::vector<TObjectContext> FObjects;
  std::string FPropName;
  std::vector<std::string> FPropPrefixes;
  // While DefineProperties runs for a stored property that is not a published one: its name,
  // and whether a definition has read it.
  bool FDefining = false;
  std::string_view FDefinedName;
  bool FDefinedRead = false;
  struct TLoadedComponent {
    TComponent* Component;
    bool Created;  // by this reader, so freed again when reading fails
  };
  std::vector<TLoadedComponent> FLoaded;  // every component read, in reading order
};

}  // namespace cp
