/// @file
/// Persistent objects: objects that can be assigned to each other and that take part in form
/// descriptions beyond their published properties through DefineProperties.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include <plexa/platform/core/ClassInfo.h>

namespace cp {

class TReader;
class TWriter;
class TComponent;

/// What a persistent object sees of the reader or writer in DefineProperties. The streaming layer
/// implements it; DefineProperties runs when reading as well as when writing, so one definition
/// serves both directions.
class TFiler {
 public:
  /// Reads a defined property's value from the reader.
  using TReaderProc = std::function<void(TReader&)>;
  /// Writes a defined property's value to the writer.
  using TWriterProc = std::function<void(TWriter&)>;

  /// Defines a stored value that is not a published property, such as a pin's links.
  /// @param Name the name it is stored under; the object's property prefix goes in front
  ///        ("Output" + "." + "SinkPins" for a pin published as Output).
  /// @param ReadData reading: runs when Name equals the stored name, ignoring letter case, and
  ///        must read the whole value.
  /// @param WriteData writing: writes exactly one value.
  /// @param HasData writing: whether there is anything to store; false stores nothing.
  virtual void DefineProperty(std::string_view Name, const TReaderProc& ReadData,
                              const TWriterProc& WriteData, bool HasData) = 0;
  /// The same for a property whose value is one integer, so that classes below the streaming
  /// layer can define one: Set takes the value read, Get gives the value to write.
  virtual void DefineIntegerProperty(std::string_view Name, const std::function<void(int32_t)>& Set,
                                     const std::function<int32_t()>& Get, bool HasData) = 0;
  /// The root component being read or written: the form or data module whose description it is.
  virtual TComponent* Root() const = 0;

 protected:
  ~TFiler() = default;
};

/// An object that can be assigned from another and that stores, in a form description, values
/// beyond its published properties: the base of components, pins and pin lists.
class TPersistent : public TObject {
  CP_CLASS(TPersistent, TObject)

 public:
  /// Nothing to set up.
  TPersistent() = default;

  /// Copies this object into Dest; the base raises EConvertError ("Cannot assign a ...").
  virtual void AssignTo(TPersistent* Dest);
  /// Declares the stored values that are not published properties (Filer.DefineProperty for
  /// each); the base declares none. An override calls its parent's first.
  virtual void DefineProperties(TFiler& Filer);
  /// Takes over the state of Source; the base asks Source to AssignTo this object, and raises
  /// EConvertError naming both classes when Source is nil or cannot do it.
  virtual void Assign(TPersistent* Source);

 protected:
  /// Raises the EConvertError of an assignment from Source that this class cannot take.
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

}  // namespace cp
