#include <plexa/pins/Pin.h>

#include <plexa/pins/PinList.h>
#include <plexa/pins/Registries.h>
#include <plexa/pins/SinkPin.h>
#include <plexa/pins/SourcePin.h>

namespace plexa {

const cp::TClassInfo& TPXPin::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TPXPin>("TPXPin").Implements<IPXPin>().Build();
  return Info;
}

TPXPin::TPXPin(cp::TComponent* AOwner) : StreamTypes(std::make_unique<TPinType>()), Dependents() {
  OwnerComponent = AOwner;
  detail::ComponentPinsChanged(AOwner);
}

TPXPin::~TPXPin() {
  UnregisterPending();
  const int32_t N = Dependents.Count();
  // A dependent that edits this list while forgetting must not carry the walk past its end.
  for (int32_t I = 0; I < N && I < Dependents.Count(); ++I) Dependents[I]->ForgetPin(this);
  Dependents.Clear();
  StreamTypes.reset();
}

cp::HRESULT TPXPin::QueryInterface(const cp::TGUID& IID, void** Obj) {
  return GetInterface(IID, Obj) ? cp::S_OK : cp::E_NOINTERFACE;
}

void TPXPin::ForgetPin(TPXPin* Pin) {
  Dependents.Remove(Pin);
}

bool TPXPin::Supports(TPXPin* Other, const cp::TGUID& StreamType) {
  void* Obj = nullptr;
  return Other->QueryInterface(StreamType, &Obj) == cp::S_OK;
}

bool TPXPin::MatchesStreamType(TPXPin* Pin) {
  const TPinType& Types = *StreamTypes;
  if (Types.Count() == 0) return true;
  if (!Pin) return false;
  for (const TPinTypeEntry& E : Types.Entries)
    if (Supports(Pin, E.StreamType)) return true;
  return false;
}

bool TPXPin::IsCompatibleWith(TPXPin* Pin) {
  if (!Pin) return false;
  if (!MatchesStreamType(Pin)) return false;
  return Pin->MatchesStreamType(this);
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

TPXStreamHandler TPXPin::FindHandlerFor(TPXPin* Other) {
  if (!Other) return {};
  for (const TPinTypeEntry& E : StreamTypes->Entries)
    if (Supports(Other, E.StreamType)) return E.Handler;
  return {};
}

std::string TPXPin::StreamNameFor(TPXPin* Other) {
  std::string Result;
  AssignStreamNameFor(Other, Result);
  return Result;
}

void TPXPin::AssignStreamNameFor(TPXPin* Other, std::string& Into) {
  if (StreamTypes->Count() == 0) {
    Into.clear();
    return;
  }
  if (Other)
    for (const TPinTypeEntry& E : StreamTypes->Entries)
      if (Supports(Other, E.StreamType)) {
        Into.clear();
        for (const TStreamTypeEntry& N : StreamTypeNames)
          if (N.StreamType == E.StreamType) {
            Into.assign(N.Name);
            break;
          }
        return;
      }
  Into.assign("Unregistered stream");
}

void TPXPin::UnregisterPending() {
  if (!RegistriesCreated) return;
  RemoveFromRegistry(*PendingSources, this);
  RemoveFromRegistry(*PendingSinks, this);
  RemoveFromRegistry(*PendingPinLists, this);
}

}  // namespace plexa
