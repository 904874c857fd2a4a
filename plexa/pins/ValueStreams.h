/// @file
/// Value streams: stream types that carry values of one C++ type, of any kind that can be named
/// (copyable or move-only, a struct, a container). A stream is declared in one line:
///
/// @code
///   PLX_VALUE_STREAM(TTemperatureStream, "{0E5C7A61-2F34-4B8D-9C21-6A7D3E8F1B40}", double);
/// @endcode
///
/// and its pins are TPXValueSourcePin<TTemperatureStream> and TPXValueSinkPin<TTemperatureStream>.
/// The source's Send hands a const reference to the value to every linked sink that supports the
/// stream: it runs the source's ordinary SendData, so the order of the links, push-back, the
/// announcement of new links and the dispatch flags are those of every source, and while that
/// pass runs the value's address rides beside it in the source. No sink receives a copy.
///
/// A sink supports a value stream by implementing IPXValueSink<Stream>, as TPXValueSinkPin does;
/// a sink that implements another stream only is refused the link, as for any stream type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <plexa/pins/SinkPin.h>
#include <plexa/pins/SourcePin.h>

/// Declares the value stream Name carrying values of the type given last (which may hold commas):
/// a struct with the stream's GUID (IID), its name (StreamName) and the type (TValue).
#define PLX_VALUE_STREAM(Name, Guid, ...)                          \
  struct Name : ::plexa::TPXValueStream<__VA_ARGS__> {             \
    static constexpr ::cp::TGUID IID = ::cp::MakeGUID(Guid);       \
    static constexpr ::std::string_view StreamName = #Name;        \
  }

namespace plexa {

/// The base of every value stream's declaration. A stream is an empty type: handed by value, it
/// tells apart the operations of sinks that implement several streams of one value type.
template <class T>
struct TPXValueStream {
  using TValue = T;  ///< the type of the values
};

/// A value stream: a type declared with PLX_VALUE_STREAM (its TValue, IID and StreamName).
template <class S>
concept PXValueStream = requires {
  typename S::TValue;
  { S::IID } -> std::convertible_to<cp::TGUID>;
  { S::StreamName } -> std::convertible_to<std::string_view>;
};

/// The interface of a sink that supports the value stream S; its identifier is the stream's.
template <PXValueStream S>
class IPXValueSink : public virtual cp::IUnknown {
 public:
  static constexpr cp::TGUID IID = S::IID;  ///< the stream's identifier
  using TValue = typename S::TValue;        ///< the type of the values

  /// One value of a source's pass; Flags are the pass's (dfLast on the last sink). The answer
  /// goes back to the source: hrPushBack serves this sink later in the next passes.
  virtual TPXHandlerResult ReceiveValue(S Stream, const TValue& Value, TPXDispatchFlags Flags) = 0;
  /// The announcement that a link from Source has just been made: no value comes with it.
  virtual void ReceiveLinked(S Stream, TPXSourcePin* Source) = 0;

 protected:
  ~IPXValueSink() = default;
};

namespace detail {

// "Base<StreamName>", the class name of a value pin.
std::string ValuePinClassName(std::string_view Base, std::string_view StreamName);
// Run by the value source's constructor: gives the stream its own name for display unless it
// has one, and notes TPXPin's QueryInterface from Source (no value pin overrides it).
void NoteValueSource(TPXPin* Source, const cp::TGUID& IID, std::string_view StreamName);

// A sink's interface of one stream type, as its QueryInterface answers. A class of sink that
// answers queries from its class's interface tables (it keeps TPXPin's QueryInterface) answers
// the same for every object of it, so that answer is kept for the class and the next value to a
// sink of that class asks nothing; a class with a QueryInterface of its own is asked every time.
class TSinkInterfaces {
 public:
  // The interface IID of Sink when it is of the class last asked for and supports it; else nil.
  void* Known(IPXPin* Sink) const {
    return *reinterpret_cast<const void* const*>(Sink) == FLastClass
               ? reinterpret_cast<char*>(Sink) + FLastOffset
               : nullptr;
  }
  // The interface IID of Sink, or nil; nil as well when the query freed Source or Sink.
  void* Find(IPXPin* Sink, const cp::TGUID& IID, TPXPin* Source) {
    const void* Class = *reinterpret_cast<const void* const*>(Sink);
    const TEntry& E = FEntries[(reinterpret_cast<std::uintptr_t>(Class) >> 4) % Size];
    if (E.Class != Class) return Ask(Sink, IID, Source);
    if (!E.Found) return nullptr;
    FLastClass = Class;
    FLastOffset = E.Offset;
    return reinterpret_cast<char*>(Sink) + E.Offset;
  }

 private:
  struct TEntry {
    const void* Class = nullptr;
    std::ptrdiff_t Offset = 0;
    bool Found = false;
  };
  void* Ask(IPXPin* Sink, const cp::TGUID& IID, TPXPin* Source);
  static constexpr std::size_t Size = 4;
  TEntry FEntries[Size];
  // The class of the last sink found among them that supports the stream, and its offset.
  const void* FLastClass = nullptr;
  std::ptrdiff_t FLastOffset = 0;
};

}  // namespace detail

/// A source pin of the value stream S.
template <PXValueStream S>
class TPXValueSourcePin : public TPXSourcePin {
  CP_CLASS(TPXValueSourcePin, TPXSourcePin)

 public:
  using TValue = typename S::TValue;  ///< the type of the values

  /// A source pin of AOwner serving S.
  explicit TPXValueSourcePin(cp::TComponent* AOwner) : TPXSourcePin(AOwner) {
    detail::NoteValueSource(this, S::IID, S::StreamName);
    AddStreamType(S::IID, TPXStreamHandler::Bind<&TPXValueSourcePin::HandleValueStream>(this));
  }

  /// Hands Value, by reference, to every linked sink: one pass of SendData. A handler may send
  /// again meanwhile; the inner pass carries its own value.
  void Send(const TValue& Value) {
    TPinDestroyWatch Watch(LifeWatch);
    const TValue* Outer = std::exchange(FSending, &Value);
    struct TRestore {
      const TPinDestroyWatch& Watch;
      const TValue*& Sending;
      const TValue* Outer;
      ~TRestore() {
        if (Watch.Alive()) Sending = Outer;
      }
    } Restore{Watch, FSending, Outer};
    SendData(0, 0);
  }

  /// The value that Send is handing out, or nil outside Send.
  const TValue* Sending() const { return FSending; }

  /// The handler of the stream. A pass of SendData that Send did not start has no value to
  /// hand out: it calls no sink, but an announcement of a new link always reaches the sink.
  TPXHandlerResult HandleValueStream(IPXPin* Pin, int32_t, int32_t, TPXDispatchFlags Flags) {
    // The usual case, with no frame of its own: the sink's class is known, a value is on its way.
    if (void* Sink = FSinks.Known(Pin); Sink && FSending && !Flags.Contains(dfLinked)) [[likely]]
      return static_cast<IPXValueSink<S>*>(Sink)->ReceiveValue(S{}, *FSending, Flags);
    return HandleOther(Pin, Flags);
  }

 private:
  [[gnu::noinline]] TPXHandlerResult HandleOther(IPXPin* Pin, TPXDispatchFlags Flags) {
    auto* Sink = static_cast<IPXValueSink<S>*>(FSinks.Find(Pin, S::IID, this));
    if (!Sink) return {};
    if (Flags.Contains(dfLinked)) {
      Sink->ReceiveLinked(S{}, this);
      return {};
    }
    if (!FSending) return {};
    return Sink->ReceiveValue(S{}, *FSending, Flags);
  }

  const TValue* FSending = nullptr;
  detail::TSinkInterfaces FSinks;
};

/// A sink pin of the value stream S: it hands each value to OnValue and each announcement of a
/// new link to OnLinked. A derived class may override ReceiveValue instead, to answer the source
/// (hrPushBack) or to skip the event.
template <PXValueStream S>
class TPXValueSinkPin : public IPXValueSink<S>, public TPXSinkPin {
  CP_CLASS(TPXValueSinkPin, TPXSinkPin, IPXValueSink<S>)

 public:
  using TValue = typename S::TValue;  ///< the type of the values
  /// Told each value.
  using TValueEvent = cp::TMethodPtr<void(const TValue& Value)>;
  /// Told that a link from Source was made.
  using TLinkedEvent = cp::TMethodPtr<void(TPXSourcePin* Source)>;

  /// A sink pin of AOwner whose values go to AOnValue and announcements to AOnLinked.
  explicit TPXValueSinkPin(cp::TComponent* AOwner, TValueEvent AOnValue = {},
                           TLinkedEvent AOnLinked = {})
      : TPXSinkPin(AOwner), OnValue(AOnValue), OnLinked(AOnLinked) {}

  /// Hands Value to OnValue; answers {}.
  TPXHandlerResult ReceiveValue(S, const TValue& Value, TPXDispatchFlags) override {
    if (OnValue) OnValue(Value);
    return {};
  }
  /// Hands Source to OnLinked.
  void ReceiveLinked(S, TPXSourcePin* Source) override {
    if (OnLinked) OnLinked(Source);
  }

  TValueEvent OnValue;    ///< told each value; may be unassigned
  TLinkedEvent OnLinked;  ///< told each new link; may be unassigned
};

/// @cond
// The class information that CP_CLASS declares, which the reference leaves out.
template <PXValueStream S>
const cp::TClassInfo& TPXValueSourcePin<S>::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TPXValueSourcePin>(detail::ValuePinClassName("TPXValueSourcePin", S::StreamName))
          .Build();
  return Info;
}

template <PXValueStream S>
const cp::TClassInfo& TPXValueSinkPin<S>::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TPXValueSinkPin>(detail::ValuePinClassName("TPXValueSinkPin", S::StreamName))
          .Build();
  return Info;
}

/// @endcond
}  // namespace plexa
