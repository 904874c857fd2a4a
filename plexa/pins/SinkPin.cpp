#include <plexa/pins/SinkPin.h>

#include <plexa/pins/Registries.h>
#include <plexa/pins/SourcePin.h>
#include <plexa/platform/core/Cast.h>
#include <plexa/platform/core/Threads.h>

#if defined(PLX_TEST_SEAMS)
#include <plexa/pins/tests/Seams.h>
#endif

namespace plexa {

const cp::TClassInfo& TPXSinkPin::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TPXSinkPin>("TPXSinkPin").Build();
  return Info;
}

TPXSinkPin::TPXSinkPin(cp::TComponent* AOwner) : TPXPin(AOwner) {
  FSinkPin = true;
}

bool TPXSinkPin::NoteClass(const std::type_info& Type) const {
  // A class without CP_CLASS of its own answers its parent's information, which does not know
  // what the class overrides.
  const cp::TClassInfo& Class = ClassType();
  FKeepsQuery = (Class.Traits & ctKeepsQuery) && Class.Type && *Class.Type == Type;
  FClassSeen = &Type;
  return FKeepsQuery;
}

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
  // Out of its registry while it is still a sink, as its record there points at it.
  if (RegistriesCreated) RemoveFromRegistry(*PendingSinks, this);
  FSinkPin = false;  // no longer a sink while TPXPin's destructor runs
}

void TPXSinkPin::Assign(cp::TPersistent* Source) {
  if (!Source) {
    Connect(nullptr);
    return;
  }
  if (auto* Other = dynamic_cast<TPXSinkPin*>(Source)) {
    TPinWatch Watch(this);
    TPXSourcePin* Taken = Other->GetSourcePin();
    if (Watch.Alive()) Connect(Taken);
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
  cp::CheckGuiThread("Connect");
  // The resolution steps, the tests, the queries and the announcement run code that may free
  // this sink or Pin; once one of them is gone, neither is touched again.
  TPinWatch Watch(this, Pin);

  ResolvePendingLinks(OwnerComponent);
  if (!Watch.FirstAlive()) return !Pin;  // a dead sink has no link
  if (!Watch.Alive()) return false;
  if (Pin == SourcePin) return true;
  if (!Pin) {
    DropLink();
    return true;
  }
  if (!CanConnectTo(Pin) || !Watch.Alive()) return false;
  // Only a source pin can be the other end, whatever an override of the tests admits.
  auto* Source = cp::CachedCast<TPXSourcePin>(Pin);
  if (!Source) return false;
  if (SourcePin) {
    DropLink();
    if (!Watch.Alive()) return false;
  }
  // Both directions are negotiated before the link is made, so that a pin freed by a query
  // leaves nothing pointing at it: while the link stands, each end's destructor takes it down.
  const TPXStreamHandler Own = FindHandlerFor(Source);
  if (!Watch.Alive()) return false;
  std::string Name = StreamNameFor(Source);
  if (!Watch.Alive()) return false;
  // The source's handler for the record, its stream name and its handler for the announcement
  // each walk its stream types asking this sink. A sink whose class answers from its tables
  // answers every walk alike, and nothing else runs between them: one walk answers all three.
  const bool OneWalk = KeepsQuery();
  bool Alive = true;
  int32_t Found = OneWalk ? Source->FirstTypeSupportedBy(this, Alive) : -1;
#if defined(PLX_TEST_SEAMS)
  if (OneWalk && detail::OneWalkTakesTheFirstType && Source->StreamTypes->Count() > 0) Found = 0;
#endif
  const TPXStreamHandler Theirs = OneWalk ? Source->HandlerAt(Found) : Source->FindHandlerFor(this);
  if (!Watch.Alive()) return false;
  if (SourcePin) return SourcePin == Source;  // a call above linked this sink meanwhile
  SourcePin = Source;
  Handler = Own;
  StreamName = std::move(Name);
  Source->AddLink(this, Theirs);

  std::string SourceName = OneWalk ? Source->StreamNameAt(Found) : Source->StreamNameFor(this);
  if (!Watch.Alive()) return false;
  SourceStreamName = std::move(SourceName);
  const TPXStreamHandler Announce = OneWalk ? Theirs : Source->FindHandlerFor(this);
  if (!Watch.Alive()) return false;
  Source->NotifyLinked(this, Announce);
  return true;
}

void TPXSinkPin::DropLink() {
  TPXSourcePin* Old = SourcePin;
  TPinWatch Watch(this);
  Old->RemoveLink(this);
  if (!Watch.Alive()) return;
  // Unless a resolution step run by RemoveLink has linked this sink anew.
  if (SourcePin == Old) {
    SourcePin = nullptr;
    Handler = {};
  }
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
  if (!cp::CachedCast<TPXSourcePin>(Pin)) return false;
  TPinWatch Watch(this, Pin);
  bool Ok = IsCompatibleWith(Pin);
  if (!Watch.Alive()) return false;  // the test freed an end
  if (!Ok) Ok = AcceptAnyStream;
  if (!Ok) return false;
  const int32_t N = LinkChecks.Count();
  for (int32_t I = 0; I < N; ++I)
    if (!LinkCheckAdmits(LinkChecks[I])) return false;
  return true;
}

bool TPXSinkPin::CanConnectTo(TPXPin* Pin) {
  if (!Pin || Pin == this) return false;
  TPinWatch Watch(this, Pin);
  if (!AcceptsPin(Pin) || !Watch.Alive()) return false;
  return !Pin->DependsOn(this) && Watch.Alive();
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
