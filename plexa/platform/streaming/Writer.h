/// @file
/// Writes binary form descriptions: a component tree (WriteRootComponent), and value by value for
/// the defined properties of persistent objects and for the text conversion.
///
/// The writer refuses, with EWriteError, whatever the format cannot hold or would read back
/// differently: a name or identifier longer than 255 bytes (cutting it would store another name),
/// nesting deeper than the reader accepts, a value without a name, a root that owns components
/// its description would leave out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <plexa/platform/core/Component.h>
#include <plexa/platform/streaming/Filer.h>
#include <plexa/platform/streaming/Streams.h>

namespace cp {

/// Writes a binary form description to a stream. Programs write descriptions through
/// WriteComponentToBytes (FormStreaming.h); a persistent object meets the writer in the
/// WriteData of its DefineProperties, where it writes exactly one value with the value writers
/// below.
class TWriter : public TFiler {
 public:
  /// A writer to Stream, from its current position; the stream must outlive it.
  explicit TWriter(TStream& Stream);
  TWriter(const TWriter&) = delete;
  TWriter& operator=(const TWriter&) = delete;
  virtual ~TWriter() = default;

  /// The signature, then Root: its published properties in their order (those of non-component
  /// objects held by class-type properties under a dotted prefix, Font.Height), its defined
  /// properties, then its children in the order Root->GetChildren gives them, each the same way.
  /// Refused before anything is written when Root owns a component that no GetChildren reaches
  /// (a plain TComponent root with components, a control owned by a form but on no parent).
  void WriteRootComponent(TComponent* Root);

  /// TFiler: a defined property is written, under the current prefix, when HasData is true.
  void DefineProperty(std::string_view Name, const TReaderProc& ReadData,
                      const TWriterProc& WriteData, bool HasData) override;
  /// TFiler: DefineProperty for one integer.
  void DefineIntegerProperty(std::string_view Name, const std::function<void(int32_t)>& Set,
                             const std::function<int32_t()>& Get, bool HasData) override;
  /// The root being written.
  TComponent* Root() const override { return FRoot; }
  /// Whether the description being written holds C: the root, or a component that the root's
  /// children walk reaches. True while no root is being written, since nothing is known then.
  /// Writers of references (stored links) ask it, so that they never name what a read of the
  /// description could not find.
  bool Holds(const TComponent* C);

  /// @name Values
  /// Each writes one value.
  /// @{

  /// The start of a list: then its values, then WriteListEnd.
  void WriteListBegin();
  /// The end of a list.
  void WriteListEnd();
  /// An identifier (a stored pin name). False, True, Null and nil, in any letter case, are
  /// written as their single bytes; Null inside a list as an identifier, since its byte would end
  /// the list there.
  void WriteIdent(std::string_view Ident);
  /// Always an identifier value, even False, True, Null or nil.
  void WriteRawIdent(std::string_view Ident);
  /// int8, int16 or int32, whichever is smallest; else int64.
  void WriteInteger(int64_t Value);
  /// Always as a 64-bit integer.
  void WriteInt64(int64_t Value);
  /// Up to 255 bytes a string, longer a long string.
  void WriteString(std::string_view S);
  /// A UTF-8 string.
  void WriteUtf8String(std::string_view S);
  /// A wide string.
  void WriteWideString(std::u16string_view S);
  /// False or True.
  void WriteBoolean(bool Value);
  /// An extended, which holds every double exactly.
  void WriteFloat(double Value);
  /// A single-precision float.
  void WriteSingle(float Value);
  /// A double.
  void WriteDouble(double Value);
  /// A date.
  void WriteDate(double Value);
  /// A currency value, given as the amount times CurrencyScale.
  void WriteCurrency(int64_t Scaled);
  /// An extended float, as its 10 bytes.
  void WriteExtended(const TExtended& Value);
  /// Binary data.
  void WriteBinary(std::span<const uint8_t> Data);
  /// A set, by its element names.
  void WriteSet(std::span<const std::string_view> Elements);
  /// @}

  /// @name Collections
  /// WriteCollectionBegin, then per item WriteItemBegin, the item's properties (WritePropName
  /// and a value), WriteItemEnd; then WriteCollectionEnd.
  /// @{

  /// The start of a collection.
  void WriteCollectionBegin();
  /// The start of an item, with its order when given.
  void WriteItemBegin(std::optional<int32_t> Order = std::nullopt);
  /// The end of an item.
  void WriteItemEnd();
  /// The end of the collection.
  void WriteCollectionEnd();
  /// @}

  /// @name The structure of a description
  /// For the text conversion and tools that build a description themselves.
  /// @{

  /// The signature a description starts with.
  void WriteSignature();
  /// An object's header. Flags are TFilerFlag bits; ChildPos is written with ffChildPos.
  void WriteObjectHeader(uint8_t Flags, int32_t ChildPos, std::string_view ClassName,
                         std::string_view Name);
  /// The name of the property whose value comes next.
  void WritePropName(std::string_view Name);
  /// The 0 byte that ends an object's properties.
  void WritePropertiesEnd();
  /// The 0 byte that ends an object's children.
  void WriteObjectEnd();
  /// A short string: one length byte, then the bytes.
  void WriteStr(std::string_view S);
  /// @}

 private:
  void WriteByte(uint8_t B) { FStream.Write(&B, 1); }
  template <class T>
  void WriteLE(T Value);
  void WriteCount(size_t Count, std::string_view What);
  void Enter(bool List);
  void Leave();

  void WriteComponent(TComponent* C);
  // The children that a description stores under C, in their order: the one place that decides
  // which components a description holds.
  void ForEachChild(TComponent* C, const TComponent::TGetChildProc& Proc);
  void CollectHeld(TComponent* C, int Depth);
  void WriteProperties(TObject& Obj, const std::string& Prefix);
  void WriteProperty(TObject& Obj, const TPropInfo& Prop, const std::string& Prefix);

  TStream& FStream;
  TComponent* FRoot = nullptr;
  // One entry per open object, list, collection or item: true for a list.
  std::vector<bool> FNesting;
  std::string FPrefix;  // of the object whose DefineProperties runs
  std::optional<std::unordered_set<const TComponent*>> FHeld;  // filled by the first Holds
};

}  // namespace cp
