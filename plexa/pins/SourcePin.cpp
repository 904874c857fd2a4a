#include <plexa/pins/SourcePin.h>

#include <algorithm>
#include <numeric>

#include <plexa/pins/Registries.h>
#include <plexa/pins/SinkPin.h>
#include <plexa/platform/core/Cast.h>

namespace plexa {

const cp::TClassInfo& TPXSourcePin::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TPXSourcePin>("TPXSourcePin").Build();
  return Info;
}

TPXSourcePin::TPXSourcePin(cp::TComponent* AOwner) : TPXPin(AOwner) {}

bool TPXSourcePin::NoteClass(const std::type_info& Type) const {
  // A class without CP_CLASS of its own answers its parent's information, which does not know
  // what the class overrides.
  const cp::TClassInfo& Class = ClassType();
  FKeepsSinkAccessors = (Class.Traits & ctKeepsSinkAccessors) && Class.Type && *Class.Type == Type;
  FClassSeen = &Type;
  return FKeepsSinkAccessors;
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
  for (const TSinkLink& L : Links) L.Sink->SourcePin = nullptr;
  Links.DropAll();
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
  // A handler may free this pin: then the send stops without touching it again.
  TPinDestroyWatch Watch(DestroyWatch);
  if (!ResolvePendingLinksFor(OwnerComponent, DestroyWatch)) return {};
  // While sends run, the order only grows and dropped links leave their places empty.
  ++Links.FSending;
  try {
    if (!(KeepsSinkAccessors() ? ServeLinks(Value, Extra, Watch)
                               : ServeThroughAccessors(Value, Extra, Watch)))
      return {};
  } catch (...) {
    if (Watch.Alive()) --Links.FSending;
    throw;
  }
  --Links.FSending;
  Links.DecayAndSort();
  return {};
}

// The records read directly, as the accessors would read them.
inline bool TPXSourcePin::ServeLinks(int32_t Value, int32_t Extra, const TPinDestroyWatch& Watch) {
  for (size_t K = 0, N = Links.FOrder.size(); K < N; ++K) {
    // The accessors resolve pending links before each of the three reads of a link.
    if (!NoPassDue())
      for (int Read = 0; Read < 3; ++Read)
        if (!ResolvePendingLinksFor(OwnerComponent, DestroyWatch)) return false;
    const TSinkLink& L = Links.Record(K);
    if (!L.Handler) continue;  // no handler for this sink, or the link was dropped
    const TPXHandlerResult R =
        L.Handler(&static_cast<IPXPin&>(*L.Sink), Value, Extra,
                  static_cast<int32_t>(K) == Links.FLast ? TPXDispatchFlags{dfLast}
                                                         : TPXDispatchFlags{});
    if (!Watch.Alive()) return false;
    if (R.Contains(hrPushBack)) {
      if (!ResolvePendingLinksFor(OwnerComponent, DestroyWatch)) return false;
      Links.Bump(static_cast<size_t>(Links.FOrder[K]));
    }
  }
  return true;
}

bool TPXSourcePin::ServeThroughAccessors(int32_t Value, int32_t Extra,
                                         const TPinDestroyWatch& Watch) {
  // Position K of the order is the link at index K less the dropped links before it.
  const int32_t N = SinkCount();
  if (!Watch.Alive()) return false;
  int32_t Gone = 0;
  uint64_t Drops = Links.FDrops;
  for (int32_t K = 0, End = N + Links.FDropped; K < End; ++K) {
    const int32_t I = Links.IndexOf(static_cast<size_t>(K), Gone, Drops);
    if (I < 0) {
      ++Gone;
      continue;
    }
    const int32_t Count = SinkCount();
    if (!Watch.Alive()) return false;
    if (I >= Count) break;
    const TPXStreamHandler H = SinkHandler(I);
    if (!Watch.Alive()) return false;
    TPXSinkPin* S = SinkAt(I);
    if (!Watch.Alive()) return false;
    if (!H) continue;
    const TPXHandlerResult R =
        H(S, Value, Extra, I >= Count - 1 ? TPXDispatchFlags{dfLast} : TPXDispatchFlags{});
    if (!Watch.Alive()) return false;
    if (!R.Contains(hrPushBack)) continue;
    const int32_t Now = Links.IndexOf(static_cast<size_t>(K), Gone, Drops);
    if (Now >= 0) BumpPenalty(Now);
    if (!Watch.Alive()) return false;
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
  if (Slot < Links.FRecords.size() && Links.FRecords[Slot].Sink == Sink) Links.Drop(Slot);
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

size_t TSinkLinks::Place(int32_t Index) {
  if (FDropped > 0 && FSending == 0) Compact();
  return SlotAt(Index);
}

size_t TSinkLinks::Add(TPXSinkPin* Sink, TPXStreamHandler Handler) {
  size_t Slot = FRecords.size();
  if (FFree.empty()) {
    FRecords.push_back({Sink, Handler, 0});
  } else {
    Slot = static_cast<size_t>(FFree.back());
    FFree.pop_back();
    FRecords[Slot] = {Sink, Handler, 0};
  }
  FOrder.push_back(static_cast<int32_t>(Slot));
  FLast = static_cast<int32_t>(FOrder.size()) - 1;
  return Slot;
}

void TSinkLinks::Drop(size_t Slot) {
  FPenalized -= FRecords[Slot].Penalty > 0;
  FRecords[Slot] = {};
  ++FDropped;
  ++FDrops;
  if (FSending > 0) {
    while (FLast >= 0 && !Record(static_cast<size_t>(FLast)).Sink) --FLast;
    return;
  }
  // Dropped links at the end leave at once; the others when they are half the order.
  while (!FOrder.empty() && !Record(FOrder.size() - 1).Sink) {
    FFree.push_back(FOrder.back());
    FOrder.pop_back();
    --FDropped;
  }
  if (2 * FDropped > static_cast<int32_t>(FOrder.size())) Compact();
  FLast = static_cast<int32_t>(FOrder.size()) - 1;
}

void TSinkLinks::DropAll() {
  ++FDrops;
  FPenalized = 0;
  FLast = -1;
  if (FSending > 0) {
    for (int32_t Slot : FOrder) FRecords[static_cast<size_t>(Slot)] = {};
    FDropped = static_cast<int32_t>(FOrder.size());
    return;
  }
  FRecords.clear();
  FOrder.clear();
  FFree.clear();
  FDropped = 0;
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
  FLast = static_cast<int32_t>(To) - 1;
}

void TSinkLinks::Bump(size_t Slot) {
  TSinkLink& L = FRecords[Slot];
  if (!L.Sink || L.Penalty >= 10000) return;
  FPenalized += L.Penalty == 0;
  L.Penalty += 4;
}

void TSinkLinks::SetPenalty(size_t Slot, int32_t Value) {
  TSinkLink& L = FRecords[Slot];
  Value = std::clamp(Value, 0, 10003);
  FPenalized += (Value > 0) - (L.Penalty > 0);
  L.Penalty = Value;
}

int32_t TSinkLinks::IndexOf(size_t At, int32_t& Gone, uint64_t& Drops) const {
  const size_t N = FOrder.size();
  if (Drops != FDrops) {
    Drops = FDrops;
    Gone = 0;
    for (size_t K = 0; K < At && K < N; ++K) Gone += !Record(K).Sink;
  }
  if (At < N && !Record(At).Sink) return -1;
  return static_cast<int32_t>(At) - Gone;
}

void TSinkLinks::DecayAndSortAll() {
  // In a send inside another one the penalties decay, and the order waits for the outer send.
  if (FSending == 0 && FDropped > 0) Compact();
  bool Equal = true;
  if (FPenalized > 0) {
    const int32_t* First = nullptr;
    for (size_t At = 0; At < FOrder.size(); ++At) {
      TSinkLink& L = FRecords[static_cast<size_t>(FOrder[At])];
      if (!L.Sink) continue;
      if (L.Penalty > 0 && --L.Penalty == 0) --FPenalized;
      if (!First) First = &L.Penalty;
      Equal &= L.Penalty == *First;
    }
  }
  if (FSending > 0) return;
  const auto N = static_cast<int32_t>(FOrder.size());
  if (!Equal) {
    auto ByPenalty = [this](int32_t A, int32_t B) {
      return FRecords[static_cast<size_t>(A)].Penalty - FRecords[static_cast<size_t>(B)].Penalty;
    };
    cp::QuickSort(FOrder.data(), 0, N - 1, ByPenalty);
    return;
  }
  // With every penalty equal the sort's order depends on the count alone, and it is an
  // involution: it exchanges positions in pairs, which are kept for the count. Proof: with all
  // keys equal no comparison moves I or J, so the first partition exchanges L + k with R - k
  // until they meet: it reverses the range, leaving h = n div 2 items on each side of the
  // middle (which stays, for odd n), and each side is then sorted alone. Let E(n)[k] be the
  // position whose item the sort puts at k, e = E(h): E(n)[k] = n-1-e[k] for k < h, and
  // E(n)[n-h+k] = h-1-e[k]. By induction from E(0) and E(1), the identity, E(n) is an
  // involution with E(n)[n-1-k] = n-1-E(n)[k]: for k < h, j = E(n)[k] = n-h + (h-1-e[k]), so
  // E(n)[j] = h-1-e[h-1-e[k]] = e[e[k]] = k, and E(n)[n-1-k] = E(n)[n-h + (h-1-k)] =
  // h-1-e[h-1-k] = e[k] = n-1-E(n)[k]; the upper half follows from the lower by that symmetry.
  if (FOrder.size() != FEqualCount) {
    std::vector<int32_t> Order(static_cast<size_t>(N));
    std::iota(Order.begin(), Order.end(), 0);
    auto Same = [](int32_t, int32_t) { return 0; };
    if (N > 1) cp::QuickSort(Order.data(), 0, N - 1, Same);
    FEqualPairs.clear();
    for (int32_t K = 0; K < N; ++K)
      if (Order[static_cast<size_t>(K)] > K) FEqualPairs.emplace_back(K, Order[static_cast<size_t>(K)]);
    FEqualCount = FOrder.size();
  }
  ExchangeEqual();
}

}  // namespace plexa
