#include <plexa/pins/ValueStreams.h>

#include <cstring>

namespace plexa::detail {

namespace {

// The entry that Pin's class has in the virtual table slot of TPXPin::QueryInterface, or nil
// where the compiler does not follow the common C++ ABI (a pointer to a virtual member there
// holds one more than the slot's byte offset, and the adjustment to the table's subobject).
const void* QuerySlot(const TPXPin* Pin) {
#if defined(__GXX_ABI_VERSION)
  auto Member = &TPXPin::QueryInterface;
  struct {
    std::uintptr_t Slot;
    std::ptrdiff_t Adjust;
  } Rep;
  static_assert(sizeof Member == sizeof Rep);
  std::memcpy(&Rep, &Member, sizeof Rep);
  if (!(Rep.Slot & 1)) return nullptr;
  const auto* Table = *reinterpret_cast<const void* const* const*>(
      reinterpret_cast<const char*>(Pin) + Rep.Adjust);
  return Table[(Rep.Slot - 1) / sizeof(void*)];
#else
  (void)Pin;
  return nullptr;
#endif
}

// TPXPin's own QueryInterface, as a class that keeps it has it in its table.
const void* PlainQuery = nullptr;

}  // namespace

std::string ValuePinClassName(std::string_view Base, std::string_view StreamName) {
  std::string Name(Base);
  Name += '<';
  Name += StreamName;
  Name += '>';
  return Name;
}

void NoteValueSource(TPXPin* Source, const cp::TGUID& IID, std::string_view StreamName) {
  if (!PlainQuery) PlainQuery = QuerySlot(Source);  // while constructed, no override is in sight
  if (LookupStreamName(IID).empty()) RegisterStreamName(IID, StreamName);
}

void* TSinkInterfaces::Ask(IPXPin* Sink, const cp::TGUID& IID, TPXPin* Source) {
  auto* Pin = static_cast<TPXPin*>(Sink);  // handlers are handed pins only
  const void* Class = *reinterpret_cast<const void* const*>(Sink);
  const bool ByClass = PlainQuery && QuerySlot(Pin) == PlainQuery;
  // The query may free either pin (a class of its own answers it).
  TPinWatch Watch(Source, Pin);
  void* Obj = nullptr;
  const bool Found = Sink->QueryInterface(IID, &Obj) == cp::S_OK && Obj;
  if (!Watch.Alive()) return nullptr;
  if (ByClass) {
    TEntry& E = FEntries[(reinterpret_cast<std::uintptr_t>(Class) >> 4) % Size];
    E.Class = Class;
    E.Found = Found;
    E.Offset = Found ? static_cast<char*>(Obj) - reinterpret_cast<char*>(Sink) : 0;
    if (Found) {
      FLastClass = Class;
      FLastOffset = E.Offset;
    }
  }
  return Found ? Obj : nullptr;
}

}  // namespace plexa::detail
