// The source pin: the output end of links. It holds one link record per linked sink, with the
// handler negotiated for that sink and a penalty; SendData serves the sinks in the order of the
// records, and that order adapts: a handler that pushes back is served later in the next passes.
// Links are made and dropped by the sink pin; this pin's Connect only forwards to the sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <plexa/pins/NameList.h>
#include <plexa/pins/Pin.h>
#include <plexa/platform/core/List.h>
#include <plexa/platform/core/StringList.h>

namespace plexa {

class TPXSinkPin;

namespace detail {
// Writes of link penalties so far (see TPenalty).
inline uint64_t PenaltyWrites = 0;
}  // namespace detail

// A link's penalty: reads as an int32_t. Every write from outside the source pin is counted, so
// that a pass can tell without looking at them whether the penalties it last found all equal
// may have changed; the pin's own writes keep its record of them up to date instead.
class TPenalty {
 public:
  constexpr TPenalty(int32_t Value = 0) : FValue(Value) {}
  TPenalty(const TPenalty&) = default;
  TPenalty& operator=(const TPenalty& Other) { return *this = Other.FValue; }
  TPenalty& operator=(int32_t Value) {
    ++detail::PenaltyWrites;
    FValue = Value;
    return *this;
  }
  operator int32_t() const { return FValue; }
  TPenalty& operator+=(int32_t D) { return *this = FValue + D; }
  TPenalty& operator-=(int32_t D) { return *this = FValue - D; }
  TPenalty& operator++() { return *this += 1; }
  TPenalty& operator--() { return *this -= 1; }

 private:
  friend class TPXSourcePin;
  friend class TSinkLinks;
  void Set(int32_t Value) { FValue = Value; }
  int32_t FValue;
};

struct TSinkLink {
  TPXSinkPin* Sink = nullptr;  // not owned
  TPXStreamHandler Handler;    // the source's handler for Sink, taken when the link was made
  TPenalty Penalty = 0;        // 0 .. 10003; lower is served first
  // Fills the record to 32 bytes, so that the sort moves it in two whole halves: copying
  // around tail padding makes overlapping moves that stall every swap.
  int32_t Unused = 0;
};
static_assert(sizeof(TSinkLink) == 32);

// A source pin's link records in link order. A pass whose penalties are all equal reorders the
// links as the list's sort orders equal keys; that order depends on the count only and, for the
// counts it has been checked at, exchanges positions in pairs. The records then stay where they
// are and are read through that exchange until the next pass undoes it or the list changes, so
// that the steady state moves nothing.
class TSinkLinks {
 public:
  template <class R>
  class TIterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TSinkLink;
    using difference_type = std::ptrdiff_t;
    using reference = R&;
    using pointer = R*;
    TIterator() = default;
    TIterator(R* Records, const int32_t* Map, int32_t I) : FRecords(Records), FMap(Map), FI(I) {}
    R& operator*() const { return FRecords[FMap ? FMap[FI] : FI]; }
    R* operator->() const { return &**this; }
    TIterator& operator++() {
      ++FI;
      return *this;
    }
    TIterator operator++(int) {
      TIterator T = *this;
      ++FI;
      return T;
    }
    friend bool operator==(const TIterator& A, const TIterator& B) { return A.FI == B.FI; }

   private:
    R* FRecords = nullptr;
    const int32_t* FMap = nullptr;
    int32_t FI = 0;
  };

  int32_t Count() const { return FRecords.Count(); }
  bool Empty() const { return FRecords.Empty(); }
  // Positions outside 0 .. Count - 1 raise EListError.
  const TSinkLink& operator[](int32_t Index) const { return FRecords[Position(Index)]; }
  TSinkLink& operator[](int32_t Index) { return FRecords[Position(Index)]; }

  TIterator<TSinkLink> begin() { return {Records(), Map(), 0}; }
  TIterator<TSinkLink> end() { return {Records(), Map(), Count()}; }
  TIterator<const TSinkLink> begin() const { return {Records(), Map(), 0}; }
  TIterator<const TSinkLink> end() const { return {Records(), Map(), Count()}; }

  void Add(TSinkLink Link) {
    Settle();
    ++FVersion;
    FRecords.Add(Link);
  }
  void Delete(int32_t Index) {
    Settle();
    ++FVersion;
    FRecords.Delete(Index);
  }
  void Clear() {
    ++FVersion;
    FFlipped = false;
    FRecords.Clear();
  }
  template <class Compare>
  void Sort(Compare Cmp) {
    Settle();
    ++FVersion;
    FRecords.Sort(Cmp);
  }
  // Reorders the links as Sort does when every key is equal.
  void ReorderAsEqualKeys();
  // Whether every penalty is known to be Value: a pass found them so and noted it, and since
  // then no penalty was written and no record added, dropped or moved but by that reordering.
  bool KnownEqual(int32_t& Value) const {
    Value = FEqualValue;
    return FEqualVersion == FVersion && FEqualWrites == detail::PenaltyWrites;
  }
  // The end of a pass in the steady state: when every penalty is known to be 0 and the order
  // for this count is made of exchanges, applies it and answers true; else changes nothing.
  bool ReorderKnownEqual() {
    int32_t Value;
    // Known equal means the last pass reordered this count, so FOrder is the order for it.
    if (!KnownEqual(Value) || Value != 0 || !FExchanges) return false;
    FFlipped = !FFlipped;
    FEqualVersion = ++FVersion;
    return true;
  }
  void ForgetEqual() { FEqualVersion = FVersion - 1; }
  void NoteEqual(int32_t Value) {
    FEqualValue = Value;
    FEqualVersion = FVersion;
    FEqualWrites = detail::PenaltyWrites;
  }

  // For passes: the records in storage order, and the position in it of the link at position I
  // of link order is Map[I] when Map is not nil, else I.
  TSinkLink* Records() { return FRecords.Empty() ? nullptr : &*FRecords.begin(); }
  const TSinkLink* Records() const { return FRecords.Empty() ? nullptr : &*FRecords.begin(); }
  const int32_t* Map() const { return FFlipped ? FOrder.data() : nullptr; }
  // Changes whenever a record may have moved or the count changed.
  uint64_t Version() const { return FVersion; }

 private:
  int32_t Position(int32_t Index) const {
    return FFlipped && static_cast<uint32_t>(Index) < static_cast<uint32_t>(Count())
               ? FOrder[static_cast<size_t>(Index)]
               : Index;
  }
  // Puts the records into link order.
  void Settle();

  cp::TList<TSinkLink> FRecords;
  uint64_t FVersion = 0;
  bool FFlipped = false;
  int32_t FEqualValue = 0;
  uint64_t FEqualVersion = ~uint64_t{0};
  uint64_t FEqualWrites = 0;
  // The order that sorting FOrder.size() equal keys gives, whether it is made of exchanges,
  // and room to apply it when it is not.
  std::vector<int32_t> FOrder;
  bool FExchanges = false;
  std::vector<TSinkLink> FScratch;
};

class TPXSourcePin : public TPXPin {
  CP_CLASS(TPXSourcePin, TPXPin)

 public:
  explicit TPXSourcePin(cp::TComponent* AOwner);
  ~TPXSourcePin() override;
  // Resolves pending links and drops every link while the pin is still of its full class, so
  // that an override of Disconnect runs. The destructor does it for a pin deleted directly.
  void BeforeDestruction() override;

  // Defines "SinkPins": the path names of the linked sinks, stored when the pin has links or
  // pending sink names.
  void DefineProperties(cp::TFiler& Filer) override;
  void ForgetPin(TPXPin* Pin) override;
  // Forwards to the sink's Connect; false for nil and for pins that are not sink pins.
  bool Connect(TPXPin* Pin) override;
  void Disconnect() override;
  // Calls every link's handler in link order; always answers the empty set.
  TPXHandlerResult SendData(int32_t Value, int32_t Extra) override;
  bool CanLinkWith(TPXPin* Pin) override;
  bool CanConnectTo(TPXPin* Pin) override;
  bool DependsOn(TPXPin* Pin) override;
  bool IsConnected() override;

  // Added virtual operations. Positions outside 0 .. SinkCount - 1 raise EListError.
  virtual int32_t SinkCount();
  virtual TPXSinkPin* SinkAt(int32_t Index);
  virtual TPXStreamHandler SinkHandler(int32_t Index);
  // Calls Handler once with Sink, Value 0, Extra 0 and [dfLinked, dfLast].
  virtual void NotifyLinked(TPXSinkPin* Sink, TPXStreamHandler Handler);

  // Link maintenance, used by the sink pin.
  void AddLink(TPXSinkPin* Sink);
  // With the handler already negotiated for Sink; calls nothing.
  void AddLink(TPXSinkPin* Sink, TPXStreamHandler Handler);
  void RemoveLink(TPXSinkPin* Sink);
  void BumpPenalty(int32_t Index);
  void DecayAndSort() {
    if (!Links.ReorderKnownEqual()) DecayAndSortRecords();
  }

  // Links by path name.
  bool HasSinkPinsToStore();
  // A list of the linked sinks' path names, in link order; pending names are not written.
  void WriteSinkPins(cp::TWriter& Writer);
  // Links (or keeps pending) every sink the stored list names.
  void ReadSinkPins(cp::TReader& Reader);
  std::string SinkPathName(int32_t Index, bool UseIndexNames);
  // Links the sink that Name names under Root (nil: this pin's own root). Answers whether a
  // candidate matched (true for an empty name); with AddPending an unmatched name is kept.
  bool ConnectByName(cp::TComponent* Root, const std::string& Name, bool AddPending,
                     bool UseIndexNames);
  void AddPendingSinkName(const std::string& Name);
  // Retries the pending sink names; answers true when none is left.
  bool ResolvePendingSinks(cp::TComponent* Root);
  void ConnectNames(cp::TComponent* Root, const cp::TStrings& Names);

  TSinkLinks Links;
  cp::TList<TPXPin*> Upstream;  // pins this source depends on
  cp::TList<TPXPin*> Watchers;
  bool Checking = false;  // DependsOn is running
  // Sink path names still to be linked: sorted, letter case ignored, no duplicates; nil when
  // nothing is pending.
  std::unique_ptr<TPXNameList> PendingSinkNames;
  int32_t* DestroyWatch = nullptr;  // the destructor writes 0 here

 private:
  // Clears every linked sink's SourcePin and drops the records; calls nothing.
  void DropAllLinks();
  void DecayAndSortRecords();
  // Drops Sink's record without resolving first; calls nothing.
  void EraseLinkOf(TPXSinkPin* Sink);
  void DestroyLinks();
  // Whether this pin's class keeps the accessors of this class: then a pass reads the records
  // itself, which answers exactly what the accessors would.
  bool PlainAccessors() const {
    // The class changes only while the object is made or destroyed: the answer is kept for it.
    return *reinterpret_cast<const void* const*>(this) == FAccessorsOf ? FPlainAccessors
                                                                       : CheckAccessors();
  }
  bool CheckAccessors() const;
  TPXHandlerResult SendThroughAccessors(int32_t Value, int32_t Extra);
  bool FLinksDestroyed = false;
  // The class (its virtual table) that PlainAccessors last answered for, and its answer.
  mutable const void* FAccessorsOf = nullptr;
  mutable bool FPlainAccessors = false;

  friend class TPXSinkPin;
};

}  // namespace plexa
