/// @file
/// Stream types and the handlers that move values over links. A stream type is a GUID that is
/// also the identifier of an interface: a pin supports a stream type when it answers an interface
/// query for that GUID. Each pin keeps its own stream types, in order of preference, each with
/// the handler that serves it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

#include <plexa/platform/core/ClassInfo.h>
#include <plexa/platform/core/Guid.h>
#include <plexa/platform/core/Interfaces.h>
#include <plexa/platform/core/List.h>
#include <plexa/platform/core/Method.h>
#include <plexa/platform/core/Set.h>

/// The pin framework: stream types, source and sink pins, naming by path, stored links and their
/// resolution. Everything in it runs on the GUI thread, the thread that started the framework's
/// unit, unless a declaration says otherwise.
namespace plexa {

/// The interface every pin implements; pins are handed to stream handlers in this form. It adds
/// no operations: a handler asks it for the interface of its stream type
/// (`cp::Supports<ILevelStream>(Pin)`).
class IPXPin : public virtual cp::IUnknown {
 public:
  /// The identifier of IPXPin.
  static constexpr cp::TGUID IID = cp::MakeGUID("{2BFF1BE1-1698-4CFA-A427-9E0801C5B357}");

 protected:
  ~IPXPin() = default;
};

/// What a call of a stream handler is.
enum TPXDispatchFlag : uint8_t {
  /// Bit 0: the call announces a link that has just been made. It comes once per link, from the
  /// sink's Connect, with Value 0 and Extra 0, and is no value sent: a sink that must not act on
  /// a 0 it did not get from a send (a thermostat that would switch its heating on) tests this
  /// flag in the handler, or gets its values through a stream that tells it.
  dfLinked,
  /// Bit 1: the last call of its pass: the last link served by a SendData, every upstream call
  /// of a sink, and every announcement. A sink that wants a pass's values together acts on it.
  dfLast,
};
/// The flags a stream handler is called with: {} for a value that other links of the pass still
/// follow, {dfLast} for the pass's last one, {dfLinked, dfLast} for an announcement.
using TPXDispatchFlags = cp::TSet<TPXDispatchFlag, uint8_t>;

/// What a stream handler may answer.
enum TPXHandlerResultFlag : uint8_t {
  /// Bit 0: serve this link later in the following passes (its penalty rises by 4 and decays by
  /// 1 a pass). The only flag the source looks at.
  hrPushBack,
};
/// What a stream handler answers: {} normally, {hrPushBack} to be served later.
using TPXHandlerResult = cp::TSet<TPXHandlerResultFlag, uint8_t>;

/// The method that moves one value over a link, registered by a pin for one stream type
/// (TPXPin::AddStreamType). It is called on the GUI thread, inside SendData and, for the
/// announcement, inside the sink's Connect; it may link, unlink and free pins (see
/// TPXSourcePin). An unassigned handler is never called.
/// - Pin: the pin at the other end of the link: the sink when a source sends or announces, the
///   source when a sink sends upstream. Ask it for the stream's interface and hand it the value.
/// - Value: the value sent; 0 in an announcement.
/// - Extra: a second word that the framework hands through unchanged and never looks at; the
///   sender and the stream type agree what it means (a channel, a unit, a sequence number). The
///   test components send 0, and an announcement carries 0.
/// - Flags: see TPXDispatchFlag.
using TPXStreamHandler = cp::TMethodPtr<TPXHandlerResult(IPXPin* Pin, int32_t Value, int32_t Extra,
                                                         TPXDispatchFlags Flags)>;

/// One stream type of a pin, with its handler.
struct TPinTypeEntry {
  cp::TGUID StreamType;      ///< the stream type (an interface identifier)
  TPXStreamHandler Handler;  ///< what serves it
};

/// The stream types of one pin, in registration order. Entries are only appended (the pin keeps
/// the answer of its last search by their count); when an identifier is registered twice every
/// search stops at the first entry.
class TPinType : public cp::TObject {
  CP_CLASS(TPinType, cp::TObject)
  friend class TPXPin;

 public:
  cp::TList<TPinTypeEntry> Entries;  ///< in registration order, the order of preference

  /// Appends an entry; no check for a duplicate.
  void Add(const cp::TGUID& StreamType, TPXStreamHandler Handler) {
    Entries.Add({StreamType, Handler});
  }
  /// How many entries there are.
  int32_t Count() const { return Entries.Count(); }
  /// The stream type of the entry at Index. Positions outside 0 .. Count - 1 raise EListError.
  cp::TGUID StreamTypeAt(int32_t Index) const { return Entries[Index].StreamType; }
  /// The handler of the entry at Index; EListError outside 0 .. Count - 1.
  TPXStreamHandler HandlerAt(int32_t Index) const { return Entries[Index].Handler; }

 private:
  // The last search's answer for a pin of a class that answers queries from its tables alone
  // (TPXPin::FirstTypeSupportedBy): the class, the count of entries then, the place found.
  const std::type_info* FAskedClass = nullptr;
  int32_t FAskedCount = 0;
  int32_t FAskedFound = -1;
};

/// A stream type's display name.
struct TStreamTypeEntry {
  cp::TGUID StreamType;  ///< the stream type
  std::string Name;      ///< its display name
};

/// Display names of stream types for the whole process; emptied when the framework shuts down.
/// Change it through RegisterStreamName.
extern cp::TList<TStreamTypeEntry> StreamTypeNames;

/// The name of the first row for StreamType, or the empty string.
std::string LookupStreamName(const cp::TGUID& StreamType);
/// Gives StreamType a display name, which linked pins report (TPXSinkPin::SourceStreamName). A
/// second registration of the same identifier renames its row, so the newest name is the one
/// looked up. Register names after the framework has started: its end empties the table.
void RegisterStreamName(const cp::TGUID& StreamType, std::string_view Name);

}  // namespace plexa
