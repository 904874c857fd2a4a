// Stream types and the handlers that move values over links. A stream type is a GUID that is
// also the identifier of an interface: a pin supports a stream type when it answers an interface
// query for that GUID. Each pin keeps its own stream types, in order of preference, each with
// the handler that serves it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <plexa/platform/core/ClassInfo.h>
#include <plexa/platform/core/Guid.h>
#include <plexa/platform/core/Interfaces.h>
#include <plexa/platform/core/List.h>
#include <plexa/platform/core/Method.h>
#include <plexa/platform/core/Set.h>

namespace plexa {

// The interface every pin implements; pins are handed to stream handlers in this form. It adds
// no operations: a handler asks it for the interface of its stream type.
class IPXPin : public virtual cp::IUnknown {
 public:
  static constexpr cp::TGUID IID = cp::MakeGUID("{2BFF1BE1-1698-4CFA-A427-9E0801C5B357}");

 protected:
  ~IPXPin() = default;
};

enum TPXDispatchFlag : uint8_t {
  dfLinked,  // bit 0: the call announces a link that has just been made
  dfLast,    // bit 1: the last call of its pass
};
using TPXDispatchFlags = cp::TSet<TPXDispatchFlag, uint8_t>;

enum TPXHandlerResultFlag : uint8_t {
  hrPushBack,  // bit 0: serve this link later in the following passes
};
using TPXHandlerResult = cp::TSet<TPXHandlerResultFlag, uint8_t>;

// Pin: the pin at the other end of the link. Extra is handed through unchanged.
using TPXStreamHandler = cp::TMethodPtr<TPXHandlerResult(IPXPin* Pin, int32_t Value, int32_t Extra,
                                                         TPXDispatchFlags Flags)>;

struct TPinTypeEntry {
  cp::TGUID StreamType;
  TPXStreamHandler Handler;
};

// The stream types of one pin, in registration order. Entries are only appended; when an
// identifier is registered twice every search stops at the first entry.
class TPinType : public cp::TObject {
  CP_CLASS(TPinType, cp::TObject)

 public:
  cp::TList<TPinTypeEntry> Entries;

  void Add(const cp::TGUID& StreamType, TPXStreamHandler Handler) {
    Entries.Add({StreamType, Handler});
  }
  int32_t Count() const { return Entries.Count(); }
  // Positions outside 0 .. Count - 1 raise EListError.
  cp::TGUID StreamTypeAt(int32_t Index) const { return Entries[Index].StreamType; }
  TPXStreamHandler HandlerAt(int32_t Index) const { return Entries[Index].Handler; }
};

struct TStreamTypeEntry {
  cp::TGUID StreamType;
  std::string Name;
};

// Display names of stream types for the whole process; emptied when the framework shuts down.
extern cp::TList<TStreamTypeEntry> StreamTypeNames;

// The name of the first row for StreamType, or the empty string.
std::string LookupStreamName(const cp::TGUID& StreamType);
// Gives StreamType a display name. A second registration of the same identifier renames its
// row, so the newest name is the one looked up.
void RegisterStreamName(const cp::TGUID& StreamType, std::string_view Name);

}  // namespace plexa
