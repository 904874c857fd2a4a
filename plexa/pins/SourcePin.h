// The source pin: the output end of links. It holds one link record per linked sink, with the
// handler negotiated for that sink and a penalty; SendData serves the sinks in the order of the
// records, and that order adapts: a handler that pushes back is served later in the next passes.
// Links are made and dropped by the sink pin; this pin's Connect only forwards to the sink.
//
// What a handler may do while SendData runs: link or unlink any sink of this source (its own
// included), free sinks or their components, free this pin or its component, or send again.
// The send never fails for it. Every link that was there when the send began and is still there
// at its turn gets the value once, in link order; a link made during the send waits for the next
// one, and so does the reordering when a send runs inside another one on the same pin. Once this
// pin is freed the send stops without touching it. dfLast goes to the link that is the last one
// when it is served.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <plexa/pins/NameList.h>
#include <plexa/pins/Pin.h>
#include <plexa/platform/core/List.h>
#include <plexa/platform/core/StringList.h>

namespace plexa {

class TPXSinkPin;

struct TSinkLink {
  TPXSinkPin* Sink = nullptr;  // not owned; nil: the link was dropped and the record is unused
  TPXStreamHandler Handler;    // the source's handler for Sink, taken when the link was made
  int32_t Penalty = 0;         // 0 .. 10003; lower is served first
};

// A source pin's links: records that stay where they were made, and the link order as the
// records' places. Only the pin changes them. A dropped link leaves its record empty, in its
// place in the order, until no send runs and the order is next read by position (or the empty
// places are half of it), so that dropping any link costs the same and a send's positions hold.
class TSinkLinks {
 public:
  class TIterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TSinkLink;
    using difference_type = std::ptrdiff_t;
    using reference = const TSinkLink&;
    using pointer = const TSinkLink*;
    TIterator() = default;
    TIterator(const TSinkLinks* Links, size_t At) : FLinks(Links), FAt(At) { SkipDropped(); }
    const TSinkLink& operator*() const { return FLinks->Record(FAt); }
    const TSinkLink* operator->() const { return &**this; }
    TIterator& operator++() {
      ++FAt;
      SkipDropped();
      return *this;
    }
    TIterator operator++(int) {
      TIterator T = *this;
      ++*this;
      return T;
    }
    friend bool operator==(const TIterator& A, const TIterator& B) { return A.FAt == B.FAt; }

   private:
    void SkipDropped() {
      while (FAt < FLinks->FOrder.size() && !FLinks->Record(FAt).Sink) ++FAt;
    }
    const TSinkLinks* FLinks = nullptr;
    size_t FAt = 0;
  };

  int32_t Count() const { return static_cast<int32_t>(FOrder.size()) - FDropped; }
  bool Empty() const { return Count() == 0; }
  // Positions outside 0 .. Count - 1 raise EListError.
  const TSinkLink& operator[](int32_t Index) const { return FRecords[SlotAt(Index)]; }
  TIterator begin() const { return {this, 0}; }
  TIterator end() const { return {this, FOrder.size()}; }

 private:
  friend class TPXSourcePin;
  const TSinkLink& Record(size_t At) const { return FRecords[static_cast<size_t>(FOrder[At])]; }
  size_t SlotAt(int32_t Index) const;
  // SlotAt, after taking the dropped links out of the order when no send runs.
  size_t Place(int32_t Index);
  size_t Add(TPXSinkPin* Sink, TPXStreamHandler Handler);
  void Drop(size_t Slot);
  void DropAll();
  void Bump(size_t Slot);
  void SetPenalty(size_t Slot, int32_t Value);
  // The index among the live links of the link at position At of the order, or -1 when it was
  // dropped. Gone counts the dropped links before At as of Drops; both are updated here.
  int32_t IndexOf(size_t At, int32_t& Gone, uint64_t& Drops) const;
  void DecayAndSort() {
    // While no handler pushes back every penalty stays 0: nothing to decay, and the sort's
    // order of equal keys is known for the count.
    if ((FPenalized | FDropped | FSending) == 0 && FEqualCount == FOrder.size())
      ExchangeEqual();
    else
      DecayAndSortAll();
  }
  void DecayAndSortAll();
  void ExchangeEqual() {
    int32_t* Order = FOrder.data();
    for (const auto& [A, B] : FEqualPairs) std::swap(Order[A], Order[B]);
  }
  void Compact();

  std::vector<TSinkLink> FRecords;
  std::vector<int32_t> FOrder;  // places of the records, in link order
  std::vector<int32_t> FFree;   // places of records that are in no order, to reuse
  int32_t FDropped = 0;         // entries of FOrder whose record is empty
  int32_t FLast = -1;           // the position in FOrder of the last live link
  int32_t FPenalized = 0;       // live links with a penalty above 0
  int32_t FSending = 0;         // sends running on the pin
  uint64_t FDrops = 0;          // links dropped so far
  // What the sort exchanges when FEqualCount penalties are all equal.
  std::vector<std::pair<int32_t, int32_t>> FEqualPairs;
  size_t FEqualCount = ~size_t{0};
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
  void DecayAndSort() { Links.DecayAndSort(); }
  // Sets the penalty of the link at Index (held within 0 .. 10003), as passes would have left
  // it: for tests that need the links in a given order. Passes alone change penalties otherwise.
  void SetPenalty(int32_t Index, int32_t Value);

  // Noted in the class information of every class derived from this one (see TClassDef): the
  // class keeps this class's SinkCount, SinkAt and SinkHandler, so that a pass may read the
  // records itself. &T::SinkCount names this class's member exactly when no class between
  // declares its own.
  static constexpr uint32_t ctKeepsSinkAccessors = 1;
  template <class T>
  static constexpr uint32_t ClassTraits() {
    if constexpr (requires { &T::SinkCount; &T::SinkAt; &T::SinkHandler; })
      return std::is_same_v<decltype(&T::SinkCount), int32_t (TPXSourcePin::*)()> &&
                     std::is_same_v<decltype(&T::SinkAt), TPXSinkPin* (TPXSourcePin::*)(int32_t)> &&
                     std::is_same_v<decltype(&T::SinkHandler),
                                    TPXStreamHandler (TPXSourcePin::*)(int32_t)>
                 ? ctKeepsSinkAccessors
                 : 0;
    else
      return 0;  // one of them is out of reach: go through them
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
  // Drops Sink's record without resolving first; calls nothing.
  void EraseLinkOf(TPXSinkPin* Sink);
  void DestroyLinks();
  // The two loops of a pass; they answer false when the pin is gone. ServeLinks reads the
  // records itself, for classes that keep the accessors.
  bool ServeLinks(int32_t Value, int32_t Extra, const TPinDestroyWatch& Watch);
  bool ServeThroughAccessors(int32_t Value, int32_t Extra, const TPinDestroyWatch& Watch);
  bool KeepsSinkAccessors() const {
    // The class changes only while the object is made or destroyed: the answer is kept for it.
    const std::type_info& Type = typeid(*this);
    return &Type == FClassSeen ? FKeepsSinkAccessors : NoteClass(Type);
  }
  bool NoteClass(const std::type_info& Type) const;
  bool FLinksDestroyed = false;
  mutable const std::type_info* FClassSeen = nullptr;
  mutable bool FKeepsSinkAccessors = false;

  friend class TPXSinkPin;
};

}  // namespace plexa
