#include <plexa/pins/Pin.h>

#include <plexa/pins/PinList.h>
#include <plexa/pins/Registries.h>
#include <plexa/pins/SinkPin.h>
#include <plexa/pins/SourcePin.h>

#include <typeinfo>

#if defined(PLX_TEST_SEAMS)
#include <plexa/pins/tests/Seams.h>
#endif

namespace plexa {

const cp::TClassInfo& TPXPin::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TPXPin>("TPXPin").Build();
  return Info;
}

TPXPin::TPXPin(cp::TComponent* AOwner) : StreamTypes(std::make_unique<TPinType>()), Dependents() {
  OwnerComponent = AOwner;
  detail::ComponentPinsChanged(AOwner);
}

TPXPin::~TPXPin() {
  if (LifeWatch) *LifeWatch = 0;
  UnregisterPending();
  const int32_t N = Dependents.Count();
  // A dependent that edits this list while forgetting must not carry the walk past its end.
  for (int32_t I = 0; I < N && I < Dependents.Count(); ++I) Dependents[I]->ForgetPin(this);
  Dependents.Clear();
  StreamTypes.reset();
}

cp::HRESULT TPXPin::QueryInterface(const cp::TGUID& Iid, void** Obj) {
  return GetInterface(Iid, Obj) ? cp::S_OK : cp::E_NOINTERFACE;
}

void TPXPin::ForgetPin(TPXPin* Pin) {
  Dependents.Remove(Pin);
}

bool TPXPin::Supports(TPXPin* Other, const cp::TGUID& StreamType) {
  void* Obj = nullptr;
  return Other->QueryInterface(StreamType, &Obj) == cp::S_OK;
}

// The searches below query the other pin, which may free either pin or register stream types
// meanwhile: the entries are read by index, each before its query, and a pin that is gone
// matches nothing.

bool TPXPin::MatchesStreamType(TPXPin* Pin) {
  if (StreamTypes->Count() == 0) return true;
  if (!Pin) return false;
  bool Alive;
  return FirstTypeSupportedBy(Pin, Alive) >= 0;  // -1 also when a query freed either pin
}

bool TPXPin::IsCompatibleWith(TPXPin* Pin) {
  if (!Pin) return false;
  TPinWatch Watch(this, Pin);
  if (!MatchesStreamType(Pin) || !Watch.Alive()) return false;
  return Pin->MatchesStreamType(this) && Watch.Alive();
}

TPXHandlerResult TPXPin::HandleData(IPXPin*, int32_t, int32_t, TPXDispatchFlags) {
  return {};
}

bool TPXPin::CanConnectTo(TPXPin* Pin) {
  return AcceptsPin(Pin);
}

bool TPXPin::AcceptsPin(TPXPin* Pin) {
  return CanLinkWith(Pin);
}

void TPXPin::AddStreamType(const cp::TGUID& StreamType, TPXStreamHandler Handler) {
  StreamTypes->Add(StreamType, Handler);
  // Links that this pin or its owner's pins refused may be accepted now.
  detail::ComponentPinsChanged(OwnerComponent);
  detail::MemberChanged(this);
}

int32_t TPXPin::FirstTypeSupportedBy(TPXPin* Other, bool& Alive) {
  Alive = true;
  if (!Other) return -1;
  // A sink whose class answers from its tables is asked nothing that runs code: the answer
  // depends on its class and on these entries alone.
  if (!Other->FSinkPin || !static_cast<TPXSinkPin*>(Other)->KeepsQuery())
    return WalkStreamTypes(Other, Alive, nullptr);
  const std::type_info* Class = &typeid(*Other);
  const TPinType& Types = *StreamTypes;
  bool Kept = Types.FAskedClass == Class && Types.FAskedCount == Types.Count();
#if defined(PLX_TEST_SEAMS)
  if (detail::KeptAnswersOutliveNewTypes) Kept = Types.FAskedClass == Class;
#endif
  return Kept ? Types.FAskedFound : WalkStreamTypes(Other, Alive, Class);
}

int32_t TPXPin::WalkStreamTypes(TPXPin* Other, bool& Alive, const std::type_info* Class) {
  TPinType& Types = *StreamTypes;
  TPinWatch Watch(this, Other);
  int32_t Found = -1;
  for (int32_t I = 0; I < Types.Count(); ++I) {
    const bool Supported = Supports(Other, Types.StreamTypeAt(I));
    if (!Watch.Alive()) {
      Alive = false;
      return -1;
    }
    if (Supported) {
      Found = I;
      break;
    }
  }
  if (Class) {  // its answer is kept for the class
    Types.FAskedClass = Class;
    Types.FAskedCount = Types.Count();
    Types.FAskedFound = Found;
  }
  return Found;
}

TPXStreamHandler TPXPin::HandlerAt(int32_t At) const {
  return At < 0 ? TPXStreamHandler{} : StreamTypes->HandlerAt(At);
}

std::string TPXPin::StreamNameAt(int32_t At) const {
  if (StreamTypes->Count() == 0) return {};
  return At < 0 ? "Unregistered stream" : LookupStreamName(StreamTypes->StreamTypeAt(At));
}

TPXStreamHandler TPXPin::FindHandlerFor(TPXPin* Other) {
  if (StreamTypes->Count() == 0) return {};
  bool Alive;
  const int32_t At = FirstTypeSupportedBy(Other, Alive);
  return Alive ? HandlerAt(At) : TPXStreamHandler{};
}

std::string TPXPin::StreamNameFor(TPXPin* Other) {
  if (StreamTypes->Count() == 0) return {};
  bool Alive;
  const int32_t At = FirstTypeSupportedBy(Other, Alive);
  return Alive ? StreamNameAt(At) : "Unregistered stream";  // a freed pin is not read again
}

void TPXPin::UnregisterPending() {
  if (!RegistriesCreated) return;
  RemoveFromRegistry(*PendingSources, this);
  RemoveFromRegistry(*PendingSinks, this);
  RemoveFromRegistry(*PendingPinLists, this);
}

}  // namespace plexa
