#include <plexa/pins/SourcePin.h>

#include <plexa/pins/Registries.h>
#include <plexa/pins/SinkPin.h>

namespace plexa {

const cp::TClassInfo& TPXSourcePin::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TPXSourcePin>("TPXSourcePin").Build();
  return Info;
}

TPXSourcePin::TPXSourcePin(cp::TComponent* AOwner) : TPXPin(AOwner) {}

void TPXSourcePin::DestroyLinks() {
  if (FLinksDestroyed) return;
  FLinksDestroyed = true;
  // A destructor cannot pass an error on; the pin is torn down completely in any case.
  try {
    ResolvePendingLinks(OwnerComponent);
  } catch (...) {
  }
  try {
    Disconnect();
  } catch (...) {
  }
  DropAllLinks();
}

void TPXSourcePin::BeforeDestruction() {
  DestroyLinks();
  TPXPin::BeforeDestruction();
}

TPXSourcePin::~TPXSourcePin() {
  DestroyLinks();
  DropAllLinks();  // a derived destructor may have linked it again since
  Links.Clear();
  Watchers.Clear();
  Upstream.Clear();
  if (DestroyWatch) *DestroyWatch = 0;
  PendingSinkNames.reset();
}

void TPXSourcePin::ForgetPin(TPXPin* Pin) {
  TPXPin::ForgetPin(Pin);
  Upstream.Remove(Pin);
  Watchers.Remove(Pin);
}

bool TPXSourcePin::Connect(TPXPin* Pin) {
  if (auto* Sink = dynamic_cast<TPXSinkPin*>(Pin)) return Sink->Connect(this);
  return false;
}

void TPXSourcePin::DropAllLinks() {
  for (TSinkLink& L : Links) L.Sink->SourcePin = nullptr;
  Links.Clear();
}

void TPXSourcePin::Disconnect() {
  TPinDestroyWatch Watch(DestroyWatch);
  SinkCount();  // resolves pending links first
  if (!Watch.Alive()) return;
  // Every record is dropped, also one that a resolution step added after the count was taken.
  DropAllLinks();
  PendingSinkNames.reset();
}

TPXHandlerResult TPXSourcePin::SendData(int32_t Value, int32_t Extra) {
  // A handler may destroy this pin; then the pass stops without touching it again.
  TPinDestroyWatch Watch(DestroyWatch);
  const int32_t N = SinkCount();
  for (int32_t I = 0; I < N; ++I) {
    if (!Watch.Alive()) return {};
    const TPXDispatchFlags Flags =
        I >= SinkCount() - 1 ? TPXDispatchFlags{dfLast} : TPXDispatchFlags{};
    if (!Watch.Alive()) return {};
    const TPXStreamHandler H = SinkHandler(I);
    if (!Watch.Alive()) return {};
    TPXSinkPin* S = SinkAt(I);
    if (!Watch.Alive() || !H) continue;
    const TPXHandlerResult R = H(S, Value, Extra, Flags);
    if (Watch.Alive() && R.Contains(hrPushBack)) BumpPenalty(I);
  }
  if (!Watch.Alive()) return {};
  DecayAndSort();
  return {};
}

bool TPXSourcePin::CanLinkWith(TPXPin* Pin) {
  if (auto* Sink = dynamic_cast<TPXSinkPin*>(Pin)) return Sink->CanLinkWith(this);
  return false;
}

bool TPXSourcePin::CanConnectTo(TPXPin* Pin) {
  if (!Pin || Pin == this) return false;
  if (auto* Sink = dynamic_cast<TPXSinkPin*>(Pin)) return Sink->CanConnectTo(this);
  return false;
}

bool TPXSourcePin::DependsOn(TPXPin* Pin) {
  if (Checking) return false;
  Checking = true;
  // Cleared however the check ends, so that an error does not leave the guard set; not when
  // the check freed this pin.
  TPinWatch Watch(this);
  struct TClear {
    bool& Flag;
    const TPinWatch& Watch;
    ~TClear() {
      if (Watch.Alive()) Flag = false;
    }
  } Clear{Checking, Watch};
  if (!Pin) return false;
  if (Upstream.IndexOf(Pin) >= 0) return true;
  for (int32_t I = 0; I < Upstream.Count(); ++I) {
    const bool Depends = Upstream[I]->DependsOn(Pin);
    if (!Watch.Alive()) return false;
    if (Depends) return true;
  }
  return false;
}

bool TPXSourcePin::IsConnected() {
  return SinkCount() > 0;
}

// A pin that its own resolution step destroyed has no links left to answer about.
int32_t TPXSourcePin::SinkCount() {
  if (!ResolvePendingLinksFor(OwnerComponent, DestroyWatch)) return 0;
  return Links.Count();
}

TPXSinkPin* TPXSourcePin::SinkAt(int32_t Index) {
  if (!ResolvePendingLinksFor(OwnerComponent, DestroyWatch)) return nullptr;
  return Links[Index].Sink;
}

TPXStreamHandler TPXSourcePin::SinkHandler(int32_t Index) {
  if (!ResolvePendingLinksFor(OwnerComponent, DestroyWatch)) return {};
  return Links[Index].Handler;
}

void TPXSourcePin::NotifyLinked(TPXSinkPin* Sink, TPXStreamHandler Handler) {
  if (Handler) Handler(Sink, 0, 0, {dfLinked, dfLast});
}

void TPXSourcePin::AddLink(TPXSinkPin* Sink) {
  TPinWatch Watch(this, Sink);
  const TPXStreamHandler Handler = FindHandlerFor(Sink);  // queries Sink
  if (Watch.Alive()) AddLink(Sink, Handler);
}

void TPXSourcePin::AddLink(TPXSinkPin* Sink, TPXStreamHandler Handler) {
  Links.Add({Sink, Handler, 0});
}

void TPXSourcePin::EraseLinkOf(TPXSinkPin* Sink) {
  for (int32_t I = 0; I < Links.Count(); ++I)
    if (Links[I].Sink == Sink) {
      Links.Delete(I);
      return;
    }
}

void TPXSourcePin::RemoveLink(TPXSinkPin* Sink) {
  TPinDestroyWatch Watch(DestroyWatch);
  SinkCount();  // resolves pending links first
  if (Watch.Alive()) EraseLinkOf(Sink);
}

void TPXSourcePin::BumpPenalty(int32_t Index) {
  if (!ResolvePendingLinksFor(OwnerComponent, DestroyWatch)) return;
  TSinkLink& L = Links[Index];
  if (L.Penalty < 10000) L.Penalty += 4;
}

void TPXSourcePin::DecayAndSort() {
  for (TSinkLink& L : Links)
    if (L.Penalty > 0) --L.Penalty;
  Links.Sort([](const TSinkLink& A, const TSinkLink& B) { return A.Penalty - B.Penalty; });
}

}  // namespace plexa
