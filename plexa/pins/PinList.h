/// @file
/// A list of named pins, source and sink pins in any mix, that a component publishes under one
/// property. Links read for the list wait, position by position, until the list holds a pin of
/// the right kind at that position; then they are handed to that pin.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <plexa/platform/core/List.h>
#include <plexa/platform/core/Persistent.h>
#include <plexa/platform/core/StringList.h>

namespace plexa {

class TPXPin;

/// A variable number of pins published under one property: a component publishes a class
/// derived from it (TClassDef::Class) and creates the list's pins in SetCount, with itself as
/// their owner. The list stores Count and, in one value `Pins`, the links of all its pins,
/// position by position; its entries are named by path as `Mixer1.Inputs._Pin0`, `_Pin1`, ...
class TPXPinList : public cp::TPersistent {
  CP_CLASS(TPXPinList, cp::TPersistent)

 public:
  /// An empty list. AOwnsPins: the list frees its pins when it is cleared or destroyed.
  explicit TPXPinList(bool AOwnsPins = false);
  /// Clears the list (freeing its pins when it owns them) and leaves the pending registry.
  ~TPXPinList() override;

  /// Defines "Pins": the links of all pins, one element per position, stored when any pin of
  /// the list is connected.
  void DefineProperties(cp::TFiler& Filer) override;
  /// Sets the number of pins; the published Count's setter, which the reader calls before it
  /// reads Pins. The base holds whatever pins were added and ignores it; a derived list creates
  /// or frees pins here, so that a list read from a form holds the stored number of pins.
  virtual void SetCount(int32_t Value);
  /// Reads a stored "Pins" value into names that wait, position by position, until the list
  /// holds a pin of the right kind there. A value read while names of an earlier one still wait
  /// replaces them; a value that fails to read leaves the waiting names as they were.
  virtual void ReadPins(cp::TReader& Reader);
  /// Whether any pin of the list is connected.
  virtual bool HasConnectedPins();

  /// How many pins the list holds.
  int32_t Count() const { return Items.Count(); }
  /// Appends Pin under Name (which may be empty); answers its position. A pin of a list has the
  /// component that publishes the list as its owner.
  int32_t AddPin(TPXPin* Pin, const std::string& Name = {});
  /// The pin at Index. Positions outside 0 .. Count - 1 raise EListError.
  TPXPin* PinAt(int32_t Index) const;
  /// The entry's name, or "Pin [" Index "]" when it has none.
  std::string PinName(int32_t Index) const;
  /// Removes every pin, freeing them when the list owns them.
  void Clear();
  /// Per position: a sink pin's source name, "Sinks" and a list of a source pin's sink names, or
  /// "nil" for a pin with nothing to store.
  void WritePins(cp::TWriter& Writer);
  /// Hands waiting names to the pins at their positions; answers true when nothing waits.
  bool ResolvePending();

  cp::TStringList Items;  ///< one entry per pin: its name, and the pin as the object
  /// One entry per stored element while names wait: the source name of a sink pin's element.
  std::unique_ptr<cp::TStringList> PendingSourceNames;
  /// One list per stored element while names wait: the sink names of a source pin's element.
  std::unique_ptr<cp::TList<std::unique_ptr<cp::TStringList>>> PendingSinkNameLists;
  int32_t Marker = -1;    ///< free for the list's class to use; Clear sets it to -1
  bool OwnsPins = false;  ///< whether the list frees its pins

 private:
  // The published Count's setter: refuses a negative count, and a SetCount that runs out of
  // memory leaves the list with the pins it had.
  void SetStoredCount(int32_t Value);
  int32_t* FDestroyWatch = nullptr;
};

}  // namespace plexa
