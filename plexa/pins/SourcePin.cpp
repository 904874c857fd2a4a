#include <plexa/pins/SourcePin.h>

#include <algorithm>

#include <plexa/pins/Registries.h>
#include <plexa/pins/SinkPin.h>
#include <plexa/platform/core/Cast.h>
#include <plexa/platform/core/Threads.h>

namespace plexa {

const cp::TClassInfo& TPXSourcePin::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TPXSourcePin>("TPXSourcePin").Build();
  return Info;
}

TPXSourcePin::TPXSourcePin(cp::TComponent* AOwner) : TPXPin(AOwner) {}

bool TPXSourcePin::NoteClass() const {
  // A class without CP_CLASS of its own answers its parent's information, which does not know
  // what the class overrides.
  const std::type_info& Type = typeid(*this);
  const cp::TClassInfo& Class = ClassType();
  const bool Keeps = (Class.Traits & ctKeepsSinkAccessors) && Class.Type && *Class.Type == Type;
  if (Keeps) FKeepingClass = &Type;
  return Keeps;
}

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
  Watchers.Clear();
  Upstream.Clear();
  if (DestroyWatch) *DestroyWatch = 0;
  if (Links.FSending) *Links.FSending = 0;
  PendingSinkNames.reset();
}

void TPXSourcePin::ForgetPin(TPXPin* Pin) {
  TPXPin::ForgetPin(Pin);
  Upstream.Remove(Pin);
  Watchers.Remove(Pin);
}

bool TPXSourcePin::Connect(TPXPin* Pin) {
  if (auto* Sink = cp::CachedCast<TPXSinkPin>(Pin)) return Sink->Connect(this);
  return false;
}

void TPXSourcePin::DropAllLinks() {
  for (size_t Slot = 0; Slot < Links.FRecords.size(); ++Slot)
    if (TPXSinkPin* Sink = Links.FRecords[Slot].Sink) {
      Sink->SourcePin = nullptr;
      Links.Drop(Slot);
    }
}

void TPXSourcePin::Disconnect() {
  TPinDestroyWatch Watch(DestroyWatch);
  SinkCount();  // resolves pending links first
  if (!Watch.Alive()) return;
  // Every record is dropped, also one that a resolution step added after the count was taken.
  DropAllLinks();
  if (PendingSinkNames) {
    PendingSinkNames.reset();
    detail::MemberChanged(this);
  }
}

TPXHandlerResult TPXSourcePin::SendData(int32_t Value, int32_t Extra) {
  cp::CheckGuiThread("SendData");
  // The common pass, nothing due and one link of a class known to keep the accessors, is
  // Send<false>'s without the steps that it skips: it keeps nothing but the mark across the call.
  if (Links.FLast == 0 && NoPassDue() && &typeid(*this) == FKeepingClass)
    return Send<true>(Value, Extra);
  return SendAny(Value, Extra);
}

TPXHandlerResult TPXSourcePin::SendAny(int32_t Value, int32_t Extra) {
  return Send<false>(Value, Extra);
}

template <bool One>
TPXHandlerResult TPXSourcePin::Send(int32_t Value, int32_t Extra) {
  // A handler may free this pin: its destructor clears the innermost send's flag, which tells
  // the outer ones in turn.
  int32_t Alive = 1;
  int32_t* const Outer = Links.FSending;
  Links.FSending = &Alive;
  // The end of a send that returns early or raises; one that ends normally knows the pin lives.
  struct TSendEnd {
    TSinkLinks& Links;
    int32_t* const Outer;
    const int32_t& Alive;
    bool Ended = false;
    ~TSendEnd() {
      if (Ended) return;
      if (Alive)
        Links.FSending = Outer;
      else if (Outer)
        *Outer = 0;
    }
  } End{Links, Outer, Alive};
  if (!One && !NoPassDue() && !ResolveBeforeLink()) return {};
  if (!One && !KeepsSinkAccessors()) {
    if (!ServeThroughAccessors(Value, Extra, Alive, !Outer)) return {};
  } else {
    // The records read directly, pending links resolved before each one, as the accessors
    // would. Places after the last live link are empty; so are those of links dropped since.
    const size_t Last = One ? 1 : static_cast<size_t>(Links.FLast + 1);
    for (size_t K = 0; K < Last;) {
      const TSinkLink& L = Links.Record(K);
      if (L.Handler) {  // none for this sink, or the link was dropped
        const TPXHandlerResult R = L.Handler(
            &static_cast<IPXPin&>(*L.Sink), Value, Extra,
            K == static_cast<size_t>(Links.FLast) ? TPXDispatchFlags{dfLast} : TPXDispatchFlags{});
        if (!Alive) return {};
        if (R.Contains(hrPushBack) && !PushBack(K)) return {};
      }
      if (++K == Last) break;
      if (!NoPassDue() && !ResolveBeforeLink()) return {};
    }
  }
  End.Ended = true;
  Links.FSending = Outer;
  Links.DecayAndSort();
  return {};
}

bool TPXSourcePin::ResolveBeforeLink() {
  return ResolvePendingLinksFor(OwnerComponent, DestroyWatch);
}

bool TPXSourcePin::PushBack(size_t At) {
  if (!ResolvePendingLinksFor(OwnerComponent, DestroyWatch)) return false;
  if (Links.Record(At).Sink) Links.Bump(static_cast<size_t>(Links.FOrder[At]));
  return true;
}

bool TPXSourcePin::ServeThroughAccessors(int32_t Value, int32_t Extra, const int32_t& Alive,
                                         bool Outermost) {
  // Place K of the order is index K less the links dropped before it (counted only after a
  // drop, which no send since its start has made when it is the outermost one).
  if (Outermost && Links.FDropped > 0) Links.Compact();
  const int32_t N = SinkCount();
  if (!Alive) return false;
  for (size_t K = 0, End = static_cast<size_t>(N + Links.FDropped); K < End; ++K) {
    if (K < Links.FOrder.size() && !Links.Record(K).Sink) continue;  // dropped
    const int32_t I = Links.IndexAt(K);
    const int32_t Count = SinkCount();
    if (!Alive) return false;
    if (I >= Count) break;
    const TPXStreamHandler H = SinkHandler(I);
    if (!Alive) return false;
    TPXSinkPin* S = SinkAt(I);
    if (!Alive) return false;
    if (!H) continue;
    const TPXHandlerResult R =
        H(S, Value, Extra, I >= Count - 1 ? TPXDispatchFlags{dfLast} : TPXDispatchFlags{});
    if (!Alive) return false;
    if (R.Contains(hrPushBack) && (K >= Links.FOrder.size() || Links.Record(K).Sink))
      BumpPenalty(Links.IndexAt(K));
    if (!Alive) return false;
  }
  return true;
}

bool TPXSourcePin::CanLinkWith(TPXPin* Pin) {
  if (auto* Sink = cp::CachedCast<TPXSinkPin>(Pin)) return Sink->CanLinkWith(this);
  return false;
}

bool TPXSourcePin::CanConnectTo(TPXPin* Pin) {
  if (!Pin || Pin == this) return false;
  if (auto* Sink = cp::CachedCast<TPXSinkPin>(Pin)) return Sink->CanConnectTo(this);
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
  return Links.FRecords[Links.Place(Index)].Sink;
}

TPXStreamHandler TPXSourcePin::SinkHandler(int32_t Index) {
  if (!ResolvePendingLinksFor(OwnerComponent, DestroyWatch)) return {};
  return Links.FRecords[Links.Place(Index)].Handler;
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
  Sink->LinkSlot = static_cast<int32_t>(Links.Add(Sink, Handler));
}

void TPXSourcePin::EraseLinkOf(TPXSinkPin* Sink) {
  const auto Slot = static_cast<size_t>(Sink->LinkSlot);
  if (Slot >= Links.FRecords.size() || Links.FRecords[Slot].Sink != Sink) return;
  Links.Drop(Slot);
}

void TPXSourcePin::RemoveLink(TPXSinkPin* Sink) {
  TPinDestroyWatch Watch(DestroyWatch);
  SinkCount();  // resolves pending links first
  if (Watch.Alive()) EraseLinkOf(Sink);
}

void TPXSourcePin::BumpPenalty(int32_t Index) {
  if (!ResolvePendingLinksFor(OwnerComponent, DestroyWatch)) return;
  Links.Bump(Links.Place(Index));
}

void TPXSourcePin::SetPenalty(int32_t Index, int32_t Value) {
  Links.SetPenalty(Links.Place(Index), Value);
}

size_t TSinkLinks::SlotAt(int32_t Index) const {
  if (Index < 0 || Index >= Count()) cp::RaiseListIndexError(Index);
  if (FDropped == 0) return static_cast<size_t>(FOrder[static_cast<size_t>(Index)]);
  for (size_t At = 0;; ++At)
    if (Record(At).Sink && Index-- == 0) return static_cast<size_t>(FOrder[At]);
}

int32_t TSinkLinks::IndexAt(size_t At) const {
  int32_t Index = static_cast<int32_t>(At);
  for (size_t K = 0; FDropped > 0 && K < At && K < FOrder.size(); ++K) Index -= !Record(K).Sink;
  return Index;
}

size_t TSinkLinks::Add(TPXSinkPin* Sink, TPXStreamHandler Handler) {
  if (FFree.empty()) FFree.push_back(static_cast<int32_t>(FRecords.size()));
  const auto Slot = static_cast<size_t>(FFree.back());
  FFree.pop_back();
  if (Slot == FRecords.size()) FRecords.emplace_back();
  FRecords[Slot] = {Sink, Handler, 0};
  FOrder.push_back(static_cast<int32_t>(Slot));
  FLast = static_cast<std::ptrdiff_t>(FOrder.size()) - 1;
  FEnd = TEnd::Sort;
  return Slot;
}

void TSinkLinks::Drop(size_t Slot) {
  FRecords[Slot] = {};
  ++FDropped;
  FEnd = TEnd::Sort;
  while (FLast >= 0 && !Record(static_cast<size_t>(FLast)).Sink) --FLast;
  if (FSending) return;
  for (; FOrder.size() > static_cast<size_t>(FLast + 1); --FDropped) {
    FFree.push_back(FOrder.back());
    FOrder.pop_back();
  }
  if (FDropped > Count()) Compact();
}

void TSinkLinks::Compact() {
  size_t To = 0;
  for (int32_t Slot : FOrder)
    if (FRecords[static_cast<size_t>(Slot)].Sink)
      FOrder[To++] = Slot;
    else
      FFree.push_back(Slot);
  FOrder.resize(To);
  FDropped = 0;
  FLast = static_cast<std::ptrdiff_t>(To) - 1;
  FEnd = TEnd::Sort;
}

void TSinkLinks::SetPenalty(size_t Slot, int32_t Value) {
  FRecords[Slot].Penalty = std::clamp(Value, 0, 10003);
  if (Value > 0) FEnd = TEnd::Sort;
}

void TSinkLinks::DecayAndSortAll() {
  // In a send inside another one the penalties decay, and the order waits for the outer send.
  if (!FSending && FDropped > 0) Compact();
  bool Zero = true;
  for (int32_t Slot : FOrder) {
    int32_t& Penalty = FRecords[static_cast<size_t>(Slot)].Penalty;
    Penalty -= Penalty > 0;
    Zero = Zero && Penalty == 0;
  }
  if (FSending) return;
  auto ByPenalty = [this](int32_t A, int32_t B) {
    return FRecords[static_cast<size_t>(A)].Penalty - FRecords[static_cast<size_t>(B)].Penalty;
  };
  FSorted = FOrder;
  if (FSorted.size() > 1)
    cp::QuickSort(FSorted.data(), 0, static_cast<int32_t>(FSorted.size()) - 1, ByPenalty);
  FOrder.swap(FSorted);
  // With every penalty 0 the sort's order depends on the count alone, and it is an involution,
  // so FSorted (the order before) is what the sort makes of FOrder, in every pass that follows
  // with no penalty and no link made or dropped. Proof: with all keys equal no comparison moves
  // I or J, so the first partition exchanges L + k with R - k until they meet: it reverses the
  // range, leaving h = n div 2 items on each side of the middle (which stays, for odd n), and
  // each side is then sorted alone. Let E(n)[k] be the place whose item the sort puts at k,
  // e = E(h): E(n)[k] = n-1-e[k] for k < h, and E(n)[n-h+k] = h-1-e[k]. By induction from E(0)
  // and E(1), the identity, E(n) is an involution with E(n)[n-1-k] = n-1-E(n)[k]: for k < h,
  // j = E(n)[k] = n-h + (h-1-e[k]), so E(n)[j] = h-1-e[h-1-e[k]] = e[e[k]] = k, and
  // E(n)[n-1-k] = E(n)[n-h + (h-1-k)] = h-1-e[h-1-k] = e[k] = n-1-E(n)[k]; the upper half
  // follows from the lower by that symmetry.
  FEnd = !Zero ? TEnd::Sort : FOrder.size() > 1 ? TEnd::Swap : TEnd::Keep;
}

}  // namespace plexa
