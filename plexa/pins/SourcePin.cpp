#include <plexa/pins/SourcePin.h>

#include <cstring>

#include <plexa/pins/Registries.h>
#include <plexa/pins/SinkPin.h>
#include <plexa/platform/core/Cast.h>
#include <plexa/platform/core/Threads.h>

namespace plexa {

namespace {

#if defined(__GXX_ABI_VERSION)
// The entry that Obj's class has in the virtual table slot of Pmf (the common C++ ABI: a
// pointer to a virtual member holds 1 + the slot's byte offset).
template <class C, class F>
const void* SlotEntry(const C* Obj, F C::*Pmf) {
  struct {
    uintptr_t Ptr;
    ptrdiff_t Adj;
  } Rep;
  static_assert(sizeof(Pmf) == sizeof(Rep));
  std::memcpy(&Rep, &Pmf, sizeof Rep);
  if (!(Rep.Ptr & 1)) return nullptr;
  const auto* Table =
      *reinterpret_cast<const void* const* const*>(reinterpret_cast<const char*>(Obj) + Rep.Adj);
  return Table[(Rep.Ptr - 1) / sizeof(void*)];
}

// The accessors of TPXSourcePin itself, taken from an object while it is one.
const void* BaseAccessors[3] = {nullptr, nullptr, nullptr};

void NoteBaseAccessors(const TPXSourcePin* Pin) {
  if (BaseAccessors[0]) return;
  BaseAccessors[0] = SlotEntry(Pin, &TPXSourcePin::SinkCount);
  BaseAccessors[1] = SlotEntry(Pin, &TPXSourcePin::SinkAt);
  BaseAccessors[2] = SlotEntry(Pin, &TPXSourcePin::SinkHandler);
}
#endif

}  // namespace

const cp::TClassInfo& TPXSourcePin::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TPXSourcePin>("TPXSourcePin").Build();
  return Info;
}

TPXSourcePin::TPXSourcePin(cp::TComponent* AOwner) : TPXPin(AOwner) {
#if defined(__GXX_ABI_VERSION)
  NoteBaseAccessors(this);  // while constructed, this object is a TPXSourcePin
#endif
}

bool TPXSourcePin::CheckAccessors() const {
#if defined(__GXX_ABI_VERSION)
  FPlainAccessors = BaseAccessors[0] &&
                    SlotEntry(this, &TPXSourcePin::SinkCount) == BaseAccessors[0] &&
                    SlotEntry(this, &TPXSourcePin::SinkAt) == BaseAccessors[1] &&
                    SlotEntry(this, &TPXSourcePin::SinkHandler) == BaseAccessors[2];
#else
  FPlainAccessors = false;
#endif
  FAccessorsOf = *reinterpret_cast<const void* const*>(this);
  return FPlainAccessors;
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
  if (auto* Sink = cp::CachedCast<TPXSinkPin>(Pin)) return Sink->Connect(this);
  return false;
}

void TPXSourcePin::DropAllLinks() {
  TSinkLink* R = Links.Records();
  for (int32_t I = 0; I < Links.Count(); ++I) R[I].Sink->SourcePin = nullptr;
  Links.Clear();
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
  if (!PlainAccessors()) return SendThroughAccessors(Value, Extra);
  // The accessors' own steps, taken here: each resolves pending links first (which, while no
  // pass is due, does nothing, and nothing runs between the three of one link), then reads the
  // records by position. Their answers are the accessors' answers.
  TPinDestroyWatch Watch(DestroyWatch);
  if (!ResolvePendingLinksFor(OwnerComponent, DestroyWatch)) return {};
  const int32_t N = Links.Count();
  int32_t I = 0;
  // While no pass is due (the accessors would only read) and the list keeps its version (no
  // record added, dropped or moved), the records are where this pass found them and the count
  // is N.
  if (N > 0 && NoPassDue()) {
    const uint64_t Version = Links.Version();
    const TSinkLink* Records = Links.Records();
    // Answers false when the pin is gone.
    auto Steady = [&](auto Position) {
      while (true) {
        const TSinkLink& L = Records[Position(I)];
        if (const TPXStreamHandler H = L.Handler) {
          const TPXHandlerResult R =
              H(L.Sink, Value, Extra, I == N - 1 ? TPXDispatchFlags{dfLast} : TPXDispatchFlags{});
          if (!Watch.Alive()) return false;
          if (R.Contains(hrPushBack)) {
            BumpPenalty(I);
            if (!Watch.Alive()) return false;
          }
        }
        if (++I == N) return true;
        if (Links.Version() != Version || !NoPassDue()) [[unlikely]]
          return true;
      }
    };
    const int32_t* Map = Links.Map();
    if (!(Map ? Steady([Map](int32_t K) { return Map[K]; }) : Steady([](int32_t K) { return K; })))
      return {};
  }
  for (; I < N; ++I) {
    TPXDispatchFlags Flags;
    TPXStreamHandler H;
    TPXSinkPin* S;
    if (NoPassDue()) {
      // The count is read once: the check that Links[I] makes, with its error, is taken here.
      const int32_t Count = Links.Count();
      if (I >= Count - 1) Flags = TPXDispatchFlags{dfLast};
      if (I >= Count) cp::RaiseListIndexError(I);  // out of range raises as SinkHandler does
      const TSinkLink& L = Links[I];
      H = L.Handler;
      S = L.Sink;
    } else {
      Flags = I >= SinkCount() - 1 ? TPXDispatchFlags{dfLast} : TPXDispatchFlags{};
      if (!Watch.Alive()) return {};
      H = SinkHandler(I);
      if (!Watch.Alive()) return {};
      S = SinkAt(I);
      if (!Watch.Alive()) return {};
    }
    if (!H) continue;
    const TPXHandlerResult R = H(S, Value, Extra, Flags);
    if (!Watch.Alive()) return {};
    if (R.Contains(hrPushBack)) BumpPenalty(I);
    if (!Watch.Alive()) return {};
  }
  if (!Watch.Alive()) return {};
  DecayAndSort();
  return {};
}

TPXHandlerResult TPXSourcePin::SendThroughAccessors(int32_t Value, int32_t Extra) {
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
  // A sink has one record at most; the newest links are at the end, and are the ones most often
  // dropped again (components are freed last first).
  for (int32_t I = Links.Count() - 1; I >= 0; --I)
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
  if (L.Penalty < 10000) {
    L.Penalty.Set(L.Penalty + 4);
    Links.ForgetEqual();
  }
}

void TPXSourcePin::DecayAndSortRecords() {
  const int32_t N = Links.Count();
  TSinkLink* R = Links.Records();
  if (N < 2) {
    if (N == 1 && R[0].Penalty > 0) R[0].Penalty.Set(R[0].Penalty - 1);
    return;
  }
  // While no handler pushes back all penalties are equal; the sort's order for them needs no
  // comparison and, being exchanges, no move of a record either. Penalties found equal stay
  // known to be so until something writes one or changes the list.
  int32_t First;
  bool Equal = Links.KnownEqual(First);
  if (!Equal) {
    Equal = true;
    First = R[0].Penalty;
    for (int32_t I = 1; I < N; ++I) Equal &= R[I].Penalty == First;
  }
  if (Equal) {
    if (First > 0) {
      for (int32_t I = 0; I < N; ++I) R[I].Penalty.Set(First - 1);
      --First;
    }
    Links.ReorderAsEqualKeys();
    Links.NoteEqual(First);
    return;
  }
  for (int32_t I = 0; I < N; ++I)
    if (R[I].Penalty > 0) R[I].Penalty.Set(R[I].Penalty - 1);
  Links.Sort([](const TSinkLink& A, const TSinkLink& B) { return A.Penalty - B.Penalty; });
}

void TSinkLinks::ReorderAsEqualKeys() {
  const int32_t N = Count();
  if (static_cast<size_t>(N) != FOrder.size()) {
    Settle();
    cp::TList<TSinkLink>::EqualKeyOrder(N, FOrder);
    FExchanges = true;
    for (int32_t K = 0; K < N; ++K)
      FExchanges &= FOrder[static_cast<size_t>(FOrder[static_cast<size_t>(K)])] == K;
  }
  ++FVersion;
  if (FExchanges)
    FFlipped = !FFlipped;  // an exchange applied twice leaves every record where it was
  else
    FRecords.Permute(FOrder, FScratch);
}

void TSinkLinks::Settle() {
  if (!FFlipped) return;
  ++FVersion;
  FFlipped = false;
  // Only an order made of exchanges is kept as a flag: the exchanges are made in place. Moving
  // a record within the list writes no penalty.
  TSinkLink* R = Records();
  for (size_t K = 0; K < FOrder.size(); ++K) {
    const auto J = static_cast<size_t>(FOrder[K]);
    if (J <= K) continue;
    std::swap(R[K].Sink, R[J].Sink);
    std::swap(R[K].Handler, R[J].Handler);
    std::swap(R[K].Penalty.FValue, R[J].Penalty.FValue);
  }
}

}  // namespace plexa
