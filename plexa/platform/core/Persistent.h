// Persistent objects: objects that can be assigned to each other and that take part in form
// descriptions beyond their published properties through DefineProperties.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include <plexa/platform/core/ClassInfo.h>

namespace cp {

class TReader;
class TWriter;
class TComponent;

// What a persistent object sees of the reader or writer in DefineProperties. The streaming layer
// implements it; DefineProperties runs when reading as well as when writing.
class TFiler {
 public:
  using TReaderProc = std::function<void(TReader&)>;
  using TWriterProc = std::function<void(TWriter&)>;

  // Reading: runs ReadData when Name equals the stored property name, ignoring letter case.
  // Writing: stores the property under Name, through WriteData, only when HasData is true.
  virtual void DefineProperty(std::string_view Name, const TReaderProc& ReadData,
                              const TWriterProc& WriteData, bool HasData) = 0;
  // The same for a property whose value is one integer, so that classes below the streaming
  // layer can define one.
  virtual void DefineIntegerProperty(std::string_view Name, const std::function<void(int32_t)>& Set,
                                     const std::function<int32_t()>& Get, bool HasData) = 0;
  // The root component being read or written.
  virtual TComponent* Root() const = 0;

 protected:
  ~TFiler() = default;
};

class TPersistent : public TObject {
  CP_CLASS(TPersistent, TObject)

 public:
  TPersistent() = default;

  // Copies this object into Dest; the base raises EConvertError ("Cannot assign a ...").
  virtual void AssignTo(TPersistent* Dest);
  // Declares the stored values that are not published properties; the base declares none.
  virtual void DefineProperties(TFiler& Filer);
  // Takes over the state of Source; the base asks Source to AssignTo this object, and raises
  // EConvertError naming both classes when Source is nil or cannot do it.
  virtual void Assign(TPersistent* Source);

 protected:
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

}  // namespace cp
