#include <plexa/pins/SinkPin.h>

#include <optional>

#include <plexa/pins/Registries.h>
#include <plexa/pins/SourcePin.h>

namespace plexa {

const cp::TClassInfo& TPXSinkPin::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TPXSinkPin>("TPXSinkPin").Build();
  return Info;
}

TPXSinkPin::TPXSinkPin(cp::TComponent* AOwner) : TPXPin(AOwner) {}

void TPXSinkPin::DestroyLinks() {
  if (FLinksDestroyed) return;
  FLinksDestroyed = true;
  // A destructor cannot pass an error on; the pin is torn down completely in any case.
  try {
    Connect(nullptr);
  } catch (...) {
  }
  try {
    ResolvePendingLinks(OwnerComponent);
  } catch (...) {
  }
  // That pass may have linked this sink again (it is still pending, and its owner still
  // publishes it): drop such a link without calling anything.
  if (SourcePin) {
    SourcePin->EraseLinkOf(this);
    SourcePin = nullptr;
    Handler = {};
  }
}

void TPXSinkPin::BeforeDestruction() {
  DestroyLinks();
  TPXPin::BeforeDestruction();
}

TPXSinkPin::~TPXSinkPin() {
  DestroyLinks();
  if (SourcePin) {  // a derived destructor may have linked it again since
    SourcePin->EraseLinkOf(this);
    SourcePin = nullptr;
  }
  Watchers.Clear();
  LinkChecks.Clear();
  if (DestroyWatch) *DestroyWatch = 0;
}

void TPXSinkPin::Assign(cp::TPersistent* Source) {
  if (!Source) {
    Connect(nullptr);
    return;
  }
  if (auto* Other = dynamic_cast<TPXSinkPin*>(Source)) {
    Connect(Other->GetSourcePin());
    return;
  }
  TPXPin::Assign(Source);
}

void TPXSinkPin::ForgetPin(TPXPin* Pin) {
  TPXPin::ForgetPin(Pin);
  Watchers.Remove(Pin);
  LinkChecks.Remove(Pin);
}

bool TPXSinkPin::Connect(TPXPin* Pin) {
  // Resolution steps and the tests run foreign code that may destroy this sink or Pin; from
  // then on neither is touched again.
  auto* Source = dynamic_cast<TPXSourcePin*>(Pin);
  TPinDestroyWatch Self(DestroyWatch);
  std::optional<TPinDestroyWatch> Other;
  if (Source) Other.emplace(Source->DestroyWatch);
  const auto Gone = [&] { return !Self.Alive() || (Other && !Other->Alive()); };

  ResolvePendingLinks(OwnerComponent);
  if (!Self.Alive()) return !Pin;  // a dead sink has no link
  if (Gone()) return false;
  if (Pin == SourcePin) return true;
  if (!Pin) {
    SourcePin->RemoveLink(this);
    if (!Self.Alive()) return true;
    SourcePin = nullptr;
    Handler = {};
    return true;
  }
  if (!CanConnectTo(Pin) || Gone()) return false;
  // Only a source pin can be the other end, whatever an override of the tests admits.
  if (!Source) return false;
  if (SourcePin) {
    SourcePin->RemoveLink(this);
    if (Gone()) return false;
    SourcePin = nullptr;
    Handler = {};
  }
  SourcePin = Source;
  Handler = FindHandlerFor(Source);
  AssignStreamNameFor(Source, StreamName);
  Source->AddLink(this);
  Source->AssignStreamNameFor(this, SourceStreamName);
  Source->NotifyLinked(this, Source->FindHandlerFor(this));
  return true;
}

void TPXSinkPin::Disconnect() {
  Connect(nullptr);
}

TPXHandlerResult TPXSinkPin::SendData(int32_t Value, int32_t Extra) {
  if (!GetSourcePin()) return {};
  if (!Handler) return {};
  TPXSourcePin* Source = GetSourcePin();
  if (!Source) return {};  // a resolution step dropped the link: its handler is stale
  return Handler(Source, Value, Extra, {dfLast});
}

bool TPXSinkPin::LinkCheckAdmits(TPXPin*) const {
  return true;
}

bool TPXSinkPin::CanLinkWith(TPXPin* Pin) {
  if (!Pin) return true;
  if (!dynamic_cast<TPXSourcePin*>(Pin)) return false;
  bool Ok = IsCompatibleWith(Pin);
  if (!Ok) Ok = AcceptAnyStream;
  if (!Ok) return false;
  const int32_t N = LinkChecks.Count();
  for (int32_t I = 0; I < N; ++I)
    if (!LinkCheckAdmits(LinkChecks[I])) return false;
  return true;
}

bool TPXSinkPin::CanConnectTo(TPXPin* Pin) {
  return Pin && Pin != this && AcceptsPin(Pin) && !Pin->DependsOn(this);
}

bool TPXSinkPin::DependsOn(TPXPin* Pin) {
  if (!ResolvePendingLinksFor(OwnerComponent, DestroyWatch)) return false;
  if (!Pin) return false;  // nil is no pin, not even for a sink without a source
  if (Pin == SourcePin) return true;
  if (!SourcePin) return false;
  return SourcePin->DependsOn(Pin);
}

bool TPXSinkPin::IsConnected() {
  if (!ResolvePendingLinksFor(OwnerComponent, DestroyWatch)) return false;
  return SourcePin != nullptr;
}

bool TPXSinkPin::AcceptsPin(TPXPin* Pin) {
  return CanLinkWith(Pin);
}

TPXSourcePin* TPXSinkPin::GetSourcePin() {
  if (!ResolvePendingLinksFor(OwnerComponent, DestroyWatch)) return nullptr;
  return SourcePin;
}

}  // namespace plexa
