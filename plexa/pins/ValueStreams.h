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
///
/// Each stream needs a GUID of its own: the GUID is what a source and a sink agree on, and the
/// type of the values comes with it. The first stream whose pin is made takes its GUID for the
/// rest of the program; making a source or a sink of another stream with that GUID (a copied
/// GUID) raises cp::EInvalidOperation naming both streams, so no two such pins ever link. A
/// value source refuses as well a sink that answers its GUID with another interface than
/// IPXValueSink of its stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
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

namespace detail {

// Takes IID for the stream named StreamName, whose values are of type Value, unless a stream
// has taken it: a stream of another name or value type raises EInvalidOperation naming both.
// Run by the constructors of value sources and value sinks (IPXValueSink), before either can
// link; pins are made on the GUI thread, but the record is locked all the same.
void ClaimStreamGuid(const cp::TGUID& IID, std::string_view StreamName,
                     const std::type_info& Value);

}  // namespace detail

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
  /// Takes the stream's GUID for S, or raises cp::EInvalidOperation when another stream has it.
  IPXValueSink() { detail::ClaimStreamGuid(S::IID, S::StreamName, typeid(TValue)); }
  ~IPXValueSink() = default;
};

namespace detail {

// "Base<StreamName>", the class name of a value pin.
std::string ValuePinClassName(std::string_view Base, std::string_view StreamName);
// Run by the value source's constructor: takes IID (ClaimStreamGuid), then gives the stream its
// own name for display unless it has one.
void NoteStreamName(const cp::TGUID& IID, std::string_view StreamName,
                    const std::type_info& Value);
// Whether Sink, which supports IID, may be handed values as Interface, the caller's cross-cast
// of Sink to the stream's IPXValueSink: not when that found none and the class's tables answer
// IID with an interface of their own.
bool AnswersAs(TPXPin& Sink, const cp::TGUID& IID, const void* Interface);

// A sink's interface of one stream type, kept per class of sink. A class whose information says
// that it keeps TPXPin's QueryInterface (TPXSinkPin::ctKeepsQuery) answers queries from its
// class's interface tables, alike for every object of it: the entry found is kept for the class,
// and the next value to a sink of that class asks nothing. A class with a QueryInterface of its
// own is asked every time. Classes are told apart by their type_info, the one their class
// information names.
class TSinkClasses {
 public:
  // Whether a value is on its way (Serve(true)) and Sink is of the class last found to answer
  // with the entry Usual of Find: one comparison for both.
  bool IsServing(const TPXPin& Sink) const { return &typeid(Sink) == FServing; }
  void Serve(bool On) {
    FOn = On;
    FServing = On ? FUsual : nullptr;
  }
  // Sink's interface IID, or nil; nil as well when the query freed Source or Sink. Usual: an
  // entry whose classes the caller serves itself once IsServing says so.
  void* Find(TPXPin& Sink, const cp::TGUID& IID, const cp::TInterfaceEntry* Usual,
             TPXPin* Source);

 private:
  struct TClass {
    const std::type_info* Type = nullptr;
    bool Asks = false;  // a QueryInterface of its own: asked for every value
    const cp::TInterfaceEntry* Interface = nullptr;  // nil: the class lacks the stream
  };
  static constexpr std::size_t Size = 4;
  TClass FClasses[Size];
  const std::type_info* FUsual = nullptr;
  const std::type_info* FServing = nullptr;  // FUsual while FOn, else nil
  bool FOn = false;
};

}  // namespace detail

/// A sink pin of the value stream S: it hands each value to OnValue and each announcement of a
/// new link to OnLinked. A derived class may override ReceiveValue instead, to answer the source
/// (hrPushBack) or to skip the event.
template <PXValueStream S>
class TPXValueSinkPin : public TPXSinkPin, public IPXValueSink<S> {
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

/// A source pin of the value stream S.
template <PXValueStream S>
class TPXValueSourcePin : public TPXSourcePin {
  CP_CLASS(TPXValueSourcePin, TPXSourcePin)

 public:
  using TValue = typename S::TValue;  ///< the type of the values

  /// A source pin of AOwner serving S. Raises cp::EInvalidOperation when another value stream
  /// has taken S's GUID.
  explicit TPXValueSourcePin(cp::TComponent* AOwner) : TPXSourcePin(AOwner) {
    detail::NoteStreamName(S::IID, S::StreamName, typeid(TValue));
    AddStreamType(S::IID, TPXStreamHandler::Bind<&TPXValueSourcePin::HandleValueStream>(this));
  }

  /// Hands Value, by reference, to every linked sink: one pass of SendData. A handler may send
  /// again meanwhile; the inner pass carries its own value.
  void Send(const TValue& Value) {
    TPinDestroyWatch Watch(LifeWatch);
    const TValue* Outer = std::exchange(FSending, &Value);
    FSinks.Serve(true);
    struct TRestore {
      TPXValueSourcePin& Pin;
      const TPinDestroyWatch& Watch;
      const TValue* Outer;
      ~TRestore() {
        if (!Watch.Alive()) return;
        Pin.FSending = Outer;
        Pin.FSinks.Serve(Outer != nullptr);
      }
    } Restore{*this, Watch, Outer};
    SendData(0, 0);
  }

  /// Whether Pin supports one of the source's stream types; not a sink that answers S's GUID
  /// with another interface than its IPXValueSink. Asked when a link is tested, never per value.
  bool MatchesStreamType(TPXPin* Pin) override {
    if (!TPXSourcePin::MatchesStreamType(Pin)) return false;
    return detail::AnswersAs(*Pin, S::IID, dynamic_cast<IPXValueSink<S>*>(Pin));
  }

  /// The value that Send is handing out, or nil outside Send.
  const TValue* Sending() const { return FSending; }

  /// The handler of the stream. A pass of SendData that Send did not start has no value to
  /// hand out: it calls no sink, but an announcement of a new link always reaches the sink.
  TPXHandlerResult HandleValueStream(IPXPin* Pin, int32_t, int32_t, TPXDispatchFlags Flags) {
    TPXPin& Sink = static_cast<TPXPin&>(*Pin);  // handlers are handed pins
    if (!FSinks.IsServing(Sink) || Flags.Contains(dfLinked)) [[unlikely]]
      return HandleOther(Sink, Flags);
    // The usual case, with no frame of its own: a value on its way to a value sink pin of a
    // class met before, whose interface is its TPXValueSinkPin's.
    return static_cast<TPXValueSinkPin<S>&>(static_cast<TPXSinkPin&>(Sink))
        .ReceiveValue(S{}, *FSending, Flags);
  }

 private:
  [[gnu::noinline]] TPXHandlerResult HandleOther(TPXPin& Pin, TPXDispatchFlags Flags) {
    const cp::TInterfaceEntry* Usual = &TPXValueSinkPin<S>::StaticClass().Interfaces.front();
    auto* Sink = static_cast<IPXValueSink<S>*>(FSinks.Find(Pin, S::IID, Usual, this));
    if (!Sink) return {};
    if (Flags.Contains(dfLinked)) {
      Sink->ReceiveLinked(S{}, this);
      return {};
    }
    if (!FSending) return {};
    return Sink->ReceiveValue(S{}, *FSending, Flags);
  }

  const TValue* FSending = nullptr;
  detail::TSinkClasses FSinks;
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
