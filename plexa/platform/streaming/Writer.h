// Writes binary form descriptions: a component tree (WriteRootComponent), and value by value for
// the defined properties of persistent objects and for the text conversion.
//
// The writer refuses, with EWriteError, whatever the format cannot hold or would read back
// differently: a name or identifier longer than 255 bytes (cutting it would store another name),
// nesting deeper than the reader accepts, a value without a name, a root that owns components
// its description would leave out.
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

class TWriter : public TFiler {
 public:
  explicit TWriter(TStream& Stream);
  TWriter(const TWriter&) = delete;
  TWriter& operator=(const TWriter&) = delete;
  virtual ~TWriter() = default;

  // The signature, then Root: its published properties in their order (those of non-component
  // objects held by class-type properties under a dotted prefix, Font.Height), its defined
  // properties, then its children in the order Root->GetChildren gives them, each the same way.
  // Refused before anything is written when Root owns a component that no GetChildren reaches
  // (a plain TComponent root with components, a control owned by a form but on no parent).
  void WriteRootComponent(TComponent* Root);

  // TFiler: a defined property is written, under the current prefix, when HasData is true.
  void DefineProperty(std::string_view Name, const TReaderProc& ReadData,
                      const TWriterProc& WriteData, bool HasData) override;
  void DefineIntegerProperty(std::string_view Name, const std::function<void(int32_t)>& Set,
                             const std::function<int32_t()>& Get, bool HasData) override;
  TComponent* Root() const override { return FRoot; }
  // Whether the description being written holds C: the root, or a component that the root's
  // children walk reaches. True while no root is being written, since nothing is known then.
  // Writers of references (stored links) ask it, so that they never name what a read of the
  // description could not find.
  bool Holds(const TComponent* C);

  // Values.
  void WriteListBegin();
  void WriteListEnd();
  // False, True, Null and nil, in any letter case, as their single bytes; Null inside a list as
  // an identifier, since its byte would end the list there.
  void WriteIdent(std::string_view Ident);
  // Always an identifier value, even False, True, Null or nil.
  void WriteRawIdent(std::string_view Ident);
  void WriteInteger(int64_t Value);      // int8, int16 or int32, whichever is smallest; else int64
  void WriteInt64(int64_t Value);        // always as a 64-bit integer
  void WriteString(std::string_view S);  // up to 255 bytes a string, longer a long string
  void WriteUtf8String(std::string_view S);
  void WriteWideString(std::u16string_view S);
  void WriteBoolean(bool Value);
  void WriteFloat(double Value);  // an extended, which holds every double exactly
  void WriteSingle(float Value);
  void WriteDouble(double Value);
  void WriteDate(double Value);
  void WriteCurrency(int64_t Scaled);  // the amount times CurrencyScale
  void WriteExtended(const TExtended& Value);
  void WriteBinary(std::span<const uint8_t> Data);
  void WriteSet(std::span<const std::string_view> Elements);
  // A collection: WriteCollectionBegin, then per item WriteItemBegin, the item's properties
  // (WritePropName and a value), WriteItemEnd; then WriteCollectionEnd.
  void WriteCollectionBegin();
  void WriteItemBegin(std::optional<int32_t> Order = std::nullopt);
  void WriteItemEnd();
  void WriteCollectionEnd();

  // The structure of a description.
  void WriteSignature();
  // Flags are TFilerFlag bits; ChildPos is written with ffChildPos.
  void WriteObjectHeader(uint8_t Flags, int32_t ChildPos, std::string_view ClassName,
                         std::string_view Name);
  void WritePropName(std::string_view Name);
  void WritePropertiesEnd();
  void WriteObjectEnd();
  // A short string: one length byte, then the bytes.
  void WriteStr(std::string_view S);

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
