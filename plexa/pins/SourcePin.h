// The source pin: the output end of links. It holds one link record per linked sink, with the
// handler negotiated for that sink and a penalty; SendData serves the sinks in the order of the
// records, and that order adapts: a handler that pushes back is served later in the next passes.
// Links are made and dropped by the sink pin; this pin's Connect only forwards to the sink.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <plexa/pins/NameList.h>
#include <plexa/pins/Pin.h>
#include <plexa/platform/core/StringList.h>

namespace plexa {

class TPXSinkPin;

struct TSinkLink {
  TPXSinkPin* Sink = nullptr;  // not owned
  TPXStreamHandler Handler;    // the source's handler for Sink, taken when the link was made
  int32_t Penalty = 0;         // 0 .. 10003; lower is served first
  // Fills the record to 32 bytes, so that the sort moves it in two whole halves: copying
  // around tail padding makes overlapping moves that stall every swap.
  int32_t Unused = 0;
};
static_assert(sizeof(TSinkLink) == 32);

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
  void DecayAndSort();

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

  cp::TList<TSinkLink> Links;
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
  // Whether this pin's class keeps the accessors of this class: then a pass reads the records
  // itself, which answers exactly what the accessors would.
  bool PlainAccessors() const;
  TPXHandlerResult SendThroughAccessors(int32_t Value, int32_t Extra);
  bool FLinksDestroyed = false;
  // The order that sorting equal penalties gives FEqualOrder.size() links, and room to apply it.
  std::vector<int32_t> FEqualOrder;
  std::vector<TSinkLink> FScratch;
  // FEqualOrder as exchanges of two positions and the positions it keeps, for FEqualCount links.
  void CacheEqualKeyOrder(int32_t N);
  int32_t FEqualCount = -1;
  std::vector<std::pair<int32_t, int32_t>> FEqualPairs;
  std::vector<int32_t> FEqualFixed;
  // The class (its virtual table) that PlainAccessors last answered for, and its answer.
  mutable const void* FAccessorsOf = nullptr;
  mutable bool FPlainAccessors = false;

  friend class TPXSinkPin;
};

}  // namespace plexa
