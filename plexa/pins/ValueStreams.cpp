#include <plexa/pins/ValueStreams.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <plexa/platform/core/Errors.h>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

namespace plexa::detail {

std::string ValuePinClassName(std::string_view Base, std::string_view StreamName) {
  std::string Name(Base);
  Name += '<';
  Name += StreamName;
  Name += '>';
  return Name;
}

namespace {

// The stream that took a GUID. Copies, not views: the declaration may be in a library that is
// unloaded later. The value type is kept by its name, which is the same in every library.
struct TClaim {
  cp::TGUID IID;
  std::string StreamName;
  std::string Value;
};

// A C++ type's name as written, where the compiler tells it.
std::string TypeName(const std::string& Mangled) {
#if __has_include(<cxxabi.h>)
  int Status = 0;
  std::unique_ptr<char, decltype(&std::free)> Name(
      abi::__cxa_demangle(Mangled.c_str(), nullptr, nullptr, &Status), &std::free);
  if (Status == 0 && Name) return Name.get();
#endif
  return Mangled;
}

}  // namespace

void ClaimStreamGuid(const cp::TGUID& IID, std::string_view StreamName,
                     const std::type_info& Value) {
  // Few streams, claimed when pins are made, never per value: a list is enough.
  static std::mutex Lock;
  static std::vector<TClaim> Claims;
  const std::string_view Type = Value.name();
  std::lock_guard<std::mutex> Hold(Lock);
  for (const TClaim& C : Claims) {
    if (C.IID != IID) continue;
    if (C.StreamName == StreamName && C.Value == Type) return;
    std::string First = C.StreamName, Second(StreamName);
    if (First == Second) {
      // Two streams of one name: their value types tell them apart.
      First += " (" + TypeName(C.Value) + ")";
      Second += " (" + TypeName(std::string(Type)) + ")";
    }
    throw cp::EInvalidOperation("Value streams " + First + " and " + Second +
                                " share the GUID " + IID.ToString() + ": give each its own");
  }
  Claims.push_back({IID, std::string(StreamName), std::string(Type)});
}

void NoteStreamName(const cp::TGUID& IID, std::string_view StreamName,
                    const std::type_info& Value) {
  ClaimStreamGuid(IID, StreamName, Value);
  if (LookupStreamName(IID).empty()) RegisterStreamName(IID, StreamName);
}

bool AnswersAs(TPXPin& Sink, const cp::TGUID& IID, const void* Interface) {
  // An entry for IID in the class's tables is the sink's own interface of that GUID, which the
  // cross-cast found to be another; a query of its own may answer with another object.
  return Interface || !Sink.ClassType().FindInterface(IID);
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
