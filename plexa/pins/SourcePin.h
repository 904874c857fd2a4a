/// @file
/// The source pin: the output end of links. It holds one link record per linked sink, with the
/// handler negotiated for that sink and a penalty; SendData serves the sinks in the order of the
/// records, and that order adapts: a handler that pushes back is served later in the next passes.
/// Links are made and dropped by the sink pin; this pin's Connect only forwards to the sink.
///
/// What a handler may do while SendData runs: link or unlink any sink of this source (its own
/// included), free sinks or their components, free this pin or its component, or send again.
/// The send never fails for it. Every link that was there when the send began and is still there
/// at its turn gets the value once, in link order; a link made during the send waits for the next
/// one, and so does the reordering when a send runs inside another one on the same pin. Once this
/// pin is freed the send stops without touching it. dfLast goes to the link that is the last one
/// when it is served.
#pragma once

#include <cstddef>
#include <cstdint>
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

/// One link of a source pin.
struct TSinkLink {
  TPXSinkPin* Sink = nullptr;  ///< not owned; nil: the link was dropped and the record is unused
  TPXStreamHandler Handler;    ///< the source's handler for Sink, taken when the link was made
  int32_t Penalty = 0;         ///< 0 .. 10003; lower is served first
};

/// A source pin's links: records that stay where they were made, and the link order as the
/// records' places. Only the pin changes them. A dropped link's record is emptied and keeps its
/// place in the order until no send runs and the order is read by position or sorted, or the
/// empty places outnumber the links: dropping any link costs the same, and a send's places hold.
///
/// Read them without retrying pending names, `for (const plexa::TSinkLink& L : Pin->Links)`;
/// SinkCount and SinkAt retry them first.
class TSinkLinks {
 public:
  /// Visits the live links in link order.
  class TIterator {
   public:
    /// The first live link from place At of Links' order.
    TIterator(const TSinkLinks* Links, size_t At) : FLinks(Links), FAt(At) { Skip(); }
    /// The link.
    const TSinkLink& operator*() const { return FLinks->Record(FAt); }
    /// The next live link.
    TIterator& operator++() {
      ++FAt;
      Skip();
      return *this;
    }
    /// Whether both are at the same place.
    bool operator==(const TIterator& Other) const { return FAt == Other.FAt; }

   private:
    void Skip() {
      while (FAt < FLinks->FOrder.size() && !FLinks->Record(FAt).Sink) ++FAt;
    }
    const TSinkLinks* FLinks;
    size_t FAt;
  };

  /// How many links there are.
  int32_t Count() const { return static_cast<int32_t>(FOrder.size()) - FDropped; }
  /// Whether there are none.
  bool Empty() const { return Count() == 0; }
  /// The link at position Index of the link order. Positions outside 0 .. Count - 1 raise
  /// EListError.
  const TSinkLink& operator[](int32_t Index) const { return FRecords[SlotAt(Index)]; }
  /// The first link, in link order.
  TIterator begin() const { return {this, 0}; }
  /// The end of the links.
  TIterator end() const { return {this, FOrder.size()}; }

 private:
  friend class TPXSourcePin;
  const TSinkLink& Record(size_t At) const { return FRecords[static_cast<size_t>(FOrder[At])]; }
  size_t SlotAt(int32_t Index) const;
  // SlotAt, the empty places taken out first when no send runs.
  size_t Place(int32_t Index) {
    if (FDropped > 0 && !FSending) Compact();
    return SlotAt(Index);
  }
  // The index among the live links of the live one at place At.
  int32_t IndexAt(size_t At) const;
  size_t Add(TPXSinkPin* Sink, TPXStreamHandler Handler);
  // Empties the record; outside sends the empty places at the end of the order leave it at once,
  // and all of them once they outnumber the links.
  void Drop(size_t Slot);
  void Compact();
  void SetPenalty(size_t Slot, int32_t Value);  // held within 0 .. 10003
  void Bump(size_t Slot) {
    if (FRecords[Slot].Penalty < 10000) SetPenalty(Slot, FRecords[Slot].Penalty + 4);
  }
  // While no handler pushes back and no link comes or goes, every penalty stays 0, and the sort
  // only exchanges the order with the other one it keeps (see DecayAndSortAll).
  void DecayAndSort() {
    if (FEnd == TEnd::Keep) return;
    if (FEnd == TEnd::Sort)
      DecayAndSortAll();
    else if (!FSending)
      FOrder.swap(FSorted);
  }
  void DecayAndSortAll();

  // What the end of a pass does. Kept apart from FSending, which the send has just written when
  // this is read: a load of both at once would wait for that store.
  enum class TEnd : uint8_t {
    Keep,  ///< nothing: no penalty, no empty place, at most one link
    Sort,  ///< decay and sort
    Swap,  ///< exchange FOrder and FSorted: no penalty, no empty place
  } FEnd = TEnd::Sort;
  int32_t FDropped = 0;  // places in FOrder whose record is empty
  std::vector<TSinkLink> FRecords;
  std::vector<int32_t> FOrder;   // places of records, in link order
  std::vector<int32_t> FSorted;  // with TEnd::Swap, what the sort makes of FOrder
  std::vector<int32_t> FFree;    // places of records in no order, to reuse
  // The place in FOrder of the last live link, -1 for none; as wide as a place, so that a pass
  // compares it with one without widening it first.
  std::ptrdiff_t FLast = -1;
  // The watch of the innermost send running on the pin, which the pin's destructor clears; nil
  // when no send runs.
  int32_t* FSending = nullptr;
};

/// Whether class T keeps Base's SinkCount, SinkAt and SinkHandler: &T::SinkCount names Base's
/// member exactly when no class between declares its own; one out of reach counts as declared.
template <class T, class Base>
concept KeepsAccessorsOf = std::is_same_v<decltype(&T::SinkCount), decltype(&Base::SinkCount)> &&
                           std::is_same_v<decltype(&T::SinkAt), decltype(&Base::SinkAt)> &&
                           std::is_same_v<decltype(&T::SinkHandler), decltype(&Base::SinkHandler)>;

/// The output end of links: one source pin feeds any number of sink pins. A source pin class
/// registers, in its constructor, each stream type it serves with the handler that moves a value
/// to a sink of that type (AddStreamType); its component sends with SendData.
///
/// Every look at the links through SinkCount, SinkAt or SinkHandler first retries the pending
/// names that may have become resolvable (ResolvePendingLinks).
class TPXSourcePin : public TPXPin {
  CP_CLASS(TPXSourcePin, TPXPin)

 public:
  /// A source pin of AOwner, without links.
  explicit TPXSourcePin(cp::TComponent* AOwner);
  /// Drops every link (if BeforeDestruction has not); the sinks are left unlinked.
  ~TPXSourcePin() override;
  /// Resolves pending links and drops every link while the pin is still of its full class, so
  /// that an override of Disconnect runs. The destructor does it for a pin deleted directly.
  void BeforeDestruction() override;

  /// Defines "SinkPins": the path names of the linked sinks, stored when the pin has links or
  /// pending sink names.
  void DefineProperties(cp::TFiler& Filer) override;
  /// Also drops Pin from Upstream and Watchers.
  void ForgetPin(TPXPin* Pin) override;
  /// Forwards to the sink's Connect; false for nil and for pins that are not sink pins.
  bool Connect(TPXPin* Pin) override;
  /// Drops every link and every pending sink name, calling no handler.
  void Disconnect() override;
  /// Sends one value: calls every link's handler in link order with the sink, Value and Extra
  /// (flags {dfLast} for the last link, {} for the others), raises the penalty of each link
  /// whose handler answers hrPushBack, then lets penalties decay and reorders the links. Always
  /// answers the empty set. What a handler raises passes to the caller and ends the send.
  TPXHandlerResult SendData(int32_t Value, int32_t Extra) override;
  /// The sink's CanLinkWith(this) when Pin is a sink pin; false otherwise (nil included).
  bool CanLinkWith(TPXPin* Pin) override;
  /// The sink's CanConnectTo(this) when Pin is a sink pin other than this pin; false otherwise.
  bool CanConnectTo(TPXPin* Pin) override;
  /// Whether Pin feeds this source: it is in Upstream, or an Upstream pin depends on it.
  bool DependsOn(TPXPin* Pin) override;
  /// Whether the source has a link.
  bool IsConnected() override;

  /// @name Added virtual operations
  /// Positions outside 0 .. SinkCount - 1 raise EListError.
  /// @{

  /// How many sinks are linked.
  virtual int32_t SinkCount();
  /// The sink of the link at Index, in link order.
  virtual TPXSinkPin* SinkAt(int32_t Index);
  /// This source's handler for the link at Index.
  virtual TPXStreamHandler SinkHandler(int32_t Index);
  /// Announces a new link: calls Handler once with Sink, Value 0, Extra 0 and {dfLinked, dfLast}
  /// (nothing for an absent handler). The sink's Connect calls it.
  virtual void NotifyLinked(TPXSinkPin* Sink, TPXStreamHandler Handler);
  /// @}

  /// @name Link maintenance
  /// Used by the sink pin, which makes and drops the links; programs link through Connect.
  /// @{

  /// Appends a link to Sink with this source's handler for it (FindHandlerFor), penalty 0.
  void AddLink(TPXSinkPin* Sink);
  /// The same with the handler already negotiated for Sink; calls nothing.
  void AddLink(TPXSinkPin* Sink, TPXStreamHandler Handler);
  /// Drops the link to Sink, if there is one; calls nothing.
  void RemoveLink(TPXSinkPin* Sink);
  /// Raises the penalty of the link at Index by 4 while it is below 10000.
  void BumpPenalty(int32_t Index);
  /// Lowers every positive penalty by one and sorts the links by penalty, as every send does at
  /// its end.
  void DecayAndSort() { Links.DecayAndSort(); }
  /// Sets the penalty of the link at Index (held within 0 .. 10003), as passes would have left
  /// it: for tests that need the links in a given order. Passes alone change penalties otherwise.
  void SetPenalty(int32_t Index, int32_t Value);
  /// @}

  /// Noted in the class information of every class derived from this one (see TClassDef): the
  /// class keeps this class's SinkCount, SinkAt and SinkHandler (KeepsAccessorsOf), so that a
  /// pass may read the records itself.
  static constexpr uint32_t ctKeepsSinkAccessors = 1;
  /// The traits TClassDef notes for class T: ctKeepsSinkAccessors or 0.
  template <class T>
  static constexpr uint32_t ClassTraits() {
    return KeepsAccessorsOf<T, TPXSourcePin> ? ctKeepsSinkAccessors : 0;
  }

  /// @name Links by path name
  /// What stores the links in a form description ("Output.SinkPins = (Gauge1.Input)") and makes
  /// them again when the description is read.
  /// @{

  /// Whether there is anything to store: a link, or a pending sink name.
  bool HasSinkPinsToStore();
  /// A list of the linked sinks' path names, in link order; pending names are not written.
  /// Raises EWriteError when a read of the description could not find a sink again.
  void WriteSinkPins(cp::TWriter& Writer);
  /// Links (or keeps pending) every sink the stored list names.
  void ReadSinkPins(cp::TReader& Reader);
  /// The path name of the sink at Index, qualified with its root's name when that is another
  /// root than this source's; "(Disconnected)" for a position without a link. UseIndexNames:
  /// see TPXConnectOptions.
  std::string SinkPathName(int32_t Index, bool UseIndexNames);
  /// Links the sink that Name names.
  /// @param Root where to look: nil (or this pin's own root) for its own root, where names read
  ///        `Component.Property`; another root for that root, with names `Root.Component.Property`.
  /// @param Name the sink's path name; an empty one links nothing (and, with UseIndexNames
  ///        false, drops every link).
  /// @param AddPending true: an unmatched name is kept pending and retried whenever a change
  ///        could make it match; false: it is dropped.
  /// @param UseIndexNames true: pin-list entries are named by position (`Inputs._Pin0`), as
  ///        stored links name them; false: by their entry names.
  /// @return whether a sink of that name was found (and Connect asked to link it); true for an
  ///         empty name.
  ///
  /// Stored links are read with `ConnectByName(Root, Name, true, true)`; the overload below
  /// takes those as its defaults.
  bool ConnectByName(cp::TComponent* Root, const std::string& Name, bool AddPending,
                     bool UseIndexNames);
  /// ConnectByName with the options named: `ConnectByName("Gauge1.Input")` looks the name up in
  /// this pin's root and keeps it pending when it matches nothing yet.
  bool ConnectByName(const std::string& Name, const TPXConnectOptions& Options = {}) {
    return ConnectByName(Options.Root, Name, Options.AddPending, Options.UseIndexNames);
  }
  /// Keeps Name pending (once, whatever its letter case) and puts this source into the registry
  /// of sources with pending names.
  void AddPendingSinkName(const std::string& Name);
  /// Retries the pending sink names under Root; answers true when none is left.
  bool ResolvePendingSinks(cp::TComponent* Root);
  /// ConnectByName(Root, Name, true, true) for each of Names, in order.
  void ConnectNames(cp::TComponent* Root, const cp::TStrings& Names);
  /// @}

  TSinkLinks Links;             ///< the links, in link order; only the pin changes them
  cp::TList<TPXPin*> Upstream;  ///< pins this source depends on: what DependsOn follows
  cp::TList<TPXPin*> Watchers;  ///< pins dropped from here when they die (ForgetPin)
  bool Checking = false;        ///< DependsOn is running
  /// Sink path names still to be linked: sorted, letter case ignored, no duplicates; nil when
  /// nothing is pending.
  std::unique_ptr<TPXNameList> PendingSinkNames;
  int32_t* DestroyWatch = nullptr;  ///< the destructor writes 0 here

 private:
  // Clears every linked sink's SourcePin and drops the records; calls nothing.
  void DropAllLinks();
  // Drops Sink's record without resolving first; calls nothing.
  void EraseLinkOf(TPXSinkPin* Sink);
  void DestroyLinks();
  // Steps of a pass kept out of its loop; false when the pin is gone. PushBack raises the
  // penalty of the link at place At of the order, unless it was dropped.
  [[gnu::noinline]] bool ResolveBeforeLink();
  [[gnu::noinline]] bool PushBack(size_t At);
  // A pass: the send marked, resolution, the class's loop, the end; One: nothing due, a class
  // known to keep the accessors, one place in the order. SendAny is Send<false>, out of line.
  template <bool One>
  [[gnu::always_inline]] inline TPXHandlerResult Send(int32_t Value, int32_t Extra);
  [[gnu::noinline]] TPXHandlerResult SendAny(int32_t Value, int32_t Extra);
  // The loop of a pass for classes that override the accessors, watching through the send's
  // flag Alive; false when the pin is gone.
  bool ServeThroughAccessors(int32_t Value, int32_t Extra, const int32_t& Alive, bool Outermost);
  // The class changes only while the object is made or destroyed: a class found to keep the
  // accessors is kept.
  bool KeepsSinkAccessors() const { return &typeid(*this) == FKeepingClass || NoteClass(); }
  bool NoteClass() const;
  bool FLinksDestroyed = false;
  mutable const std::type_info* FKeepingClass = nullptr;

  friend class TPXSinkPin;
};

}  // namespace plexa
