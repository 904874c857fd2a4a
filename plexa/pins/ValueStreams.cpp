#include <plexa/pins/ValueStreams.h>

#include <functional>

namespace plexa::detail {

std::string ValuePinClassName(std::string_view Base, std::string_view StreamName) {
  std::string Name(Base);
  Name += '<';
  Name += StreamName;
  Name += '>';
  return Name;
}

void NoteStreamName(const cp::TGUID& IID, std::string_view StreamName) {
  if (LookupStreamName(IID).empty()) RegisterStreamName(IID, StreamName);
}

void* TSinkClasses::Find(TPXPin& Sink, const cp::TGUID& IID, const cp::TInterfaceEntry* Usual,
                         TPXPin* Source) {
  const std::type_info* Type = &typeid(Sink);
  TClass& C = FClasses[std::hash<const void*>{}(Type) / 16 % Size];
  if (C.Type != Type) {
    // A class without class information of its own answers its parent's, which does not know
    // what the class overrides.
    const cp::TClassInfo& Info = Sink.ClassType();
    const bool Kept =
        (Info.Traits & TPXSinkPin::ctKeepsQuery) && Info.Type && *Info.Type == *Type;
    C = {Type, !Kept, Kept ? Info.FindInterface(IID) : nullptr};
  }
  if (C.Asks) {
    // The query may free either pin.
    TPinWatch Watch(Source, &Sink);
    void* Obj = nullptr;
    const bool Found = Sink.QueryInterface(IID, &Obj) == cp::S_OK;
    return Found && Watch.Alive() ? Obj : nullptr;
  }
  if (!C.Interface) return nullptr;
  if (C.Interface == Usual) {
    FUsual = Type;
    if (FOn) FServing = Type;
  }
  return C.Interface->Get(&Sink);
}

}  // namespace plexa::detail
