#include <plexa/platform/core/Persistent.h>

namespace cp {

const TClassInfo& TPersistent::StaticClass() {
  static const TClassInfo Info = TClassDef<TPersistent>("TPersistent").Build();
  return Info;
}

void TPersistent::AssignTo(TPersistent* Dest) {
  if (!Dest) throw EConvertError("Cannot assign a " + ClassName() + " to a nil");
  // The destination could not take this object either: report it from its side.
  Dest->AssignError(this);
}

void TPersistent::DefineProperties(TFiler&) {}

void TPersistent::Assign(TPersistent* Source) {
  if (!Source) AssignError(nullptr);
  Source->AssignTo(this);
}

void TPersistent::AssignError(const TPersistent* Source) const {
  std::string From = Source ? Source->ClassName() : std::string("nil");
  throw EConvertError("Cannot assign a " + From + " to a " + ClassName());
}

}  // namespace cp
