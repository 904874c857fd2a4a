/// @file
/// The pin base class. A pin belongs to a component, which creates it, publishes it as a property
/// and frees it; the pin is not a component itself. Pins answer interface queries from their
/// class's interface tables and count no references, since only the owner decides when a pin
/// dies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include <plexa/pins/StreamTypes.h>
#include <plexa/platform/core/Component.h>
#include <plexa/platform/core/List.h>
#include <plexa/platform/core/Persistent.h>

namespace plexa {

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// The watch hands the pin the address of its own flag and takes it back when it ends.
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
namespace detail {
// What a watch keeps: the pin's watch variable, the watch it replaced, and the flag the pin's
// destructor clears. A slot that watches no pin stays alive.
struct TWatchSlot {
  int32_t** Watched = nullptr;
  int32_t* Previous = nullptr;
  int32_t Alive = 1;
  void Watch(int32_t*& W) {
    Watched = &W;
    Previous = W;
    W = &Alive;
  }
  // Gives the pin back the watch it had, or tells that one of its death.
  void Release() {
    if (!Watched) return;
    if (Alive)
      *Watched = Previous;  // the pin lives: give it back the watch it had
    else if (Previous)
      *Previous = 0;
  }
};
}  // namespace detail

/// Tells a loop that runs on a pin whether the pin is still alive after calling out. The pin's
/// destructor writes 0 into the variable its DestroyWatch points to; a nested watch keeps the one
/// it replaced and passes the news on when it ends, so every loop up the stack learns of it.
class TPinDestroyWatch {
 public:
  /// Watches the pin whose DestroyWatch (or LifeWatch) Watch is, from now on.
  explicit TPinDestroyWatch(int32_t*& Watch) { FSlot.Watch(Watch); }
  /// Gives the pin back the watch it had, or tells that one of its death.
  ~TPinDestroyWatch() { FSlot.Release(); }
  TPinDestroyWatch(const TPinDestroyWatch&) = delete;
  TPinDestroyWatch& operator=(const TPinDestroyWatch&) = delete;

  /// Whether the pin is still alive: false once its destructor has run.
  bool Alive() const { return FSlot.Alive != 0; }

 private:
  detail::TWatchSlot FSlot;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

/// How ConnectByName looks a name up (TPXSinkPin::ConnectByName, TPXSourcePin::ConnectByName),
/// with the defaults that stored links use: `Sink->ConnectByName("Sensor1.Output")`. The
/// system's own signature, `ConnectByName(Root, Name, AddPending, UseIndexNames)`, takes the same
/// three as its other arguments.
struct TPXConnectOptions {
  /// The root to look the name up in: nil (or the pin's own root) for the pin's own, where names
  /// read `Component.Property`; another root for that one, where they read
  /// `Root.Component.Property` and a root without a name offers nothing.
  cp::TComponent* Root = nullptr;
  /// True: a name that matches nothing now waits, pending, and is retried (also among the other
  /// forms and data modules) whenever a change could make it match; the answer is false until
  /// then. False: a name that matches nothing is dropped.
  bool AddPending = true;
  /// True: pin-list entries are named by position (`Inputs._Pin0`), as stored links name them.
  /// False: by the list's entry names (TPXPinList::PinName), which no stored link uses.
  bool UseIndexNames = true;
};

/// The base of every pin: a source pin (TPXSourcePin) or a sink pin (TPXSinkPin), and the
/// classes derived from them. A pin belongs to the component passed to its constructor, which
/// publishes it as a class-type property (TClassDef::Class) and frees it in its destructor,
/// clearing its own reference first (cp::FreeAndNil). Pins are used from the GUI thread only.
class TPXPin : public cp::TPersistent, public IPXPin {
  CP_CLASS(TPXPin, cp::TPersistent, IPXPin)

 public:
  /// A pin of AOwner, without stream types. Derived classes register theirs in their
  /// constructors (AddStreamType).
  explicit TPXPin(cp::TComponent* AOwner);
  /// Takes the pin out of the pending registries and tells its dependents to forget it.
  ~TPXPin() override;

  /// @name Virtual operations, in their fixed order
  /// @{

  /// Answers the interfaces of the pin's class tables (IPXPin, and the stream interfaces a
  /// sink pin names in CP_CLASS): S_OK and the interface, or E_NOINTERFACE and nullptr. An
  /// override decides for itself which stream types the pin supports.
  cp::HRESULT QueryInterface(const cp::TGUID& IID, void** Obj) override;
  /// Drops every reference this pin keeps to Pin, which is being destroyed.
  virtual void ForgetPin(TPXPin* Pin);
  /// Whether each of the two pins matches the other's stream types (MatchesStreamType both
  /// ways); false for nil.
  virtual bool IsCompatibleWith(TPXPin* Pin);
  /// Whether Pin supports one of this pin's stream types; true when this pin has none (even for
  /// nil), false for nil otherwise.
  virtual bool MatchesStreamType(TPXPin* Pin);
  /// Links this pin with Pin (a sink with a source, either way round); answers whether that link
  /// exists afterwards. Links are always made by the sink (TPXSinkPin::Connect).
  virtual bool Connect(TPXPin* Pin) = 0;
  /// Drops every link of this pin, calling no handler.
  virtual void Disconnect() = 0;
  /// Sends Value and Extra over the pin's links: a source to every linked sink, a sink upstream
  /// to its source.
  virtual TPXHandlerResult SendData(int32_t Value, int32_t Extra) = 0;
  /// A method of the stream handler's shape, for a pin class to register; the base answers {}.
  virtual TPXHandlerResult HandleData(IPXPin* Pin, int32_t Value, int32_t Extra,
                                      TPXDispatchFlags Flags);
  /// Whether a link with Pin is acceptable by pin kind and stream types, loops not considered.
  /// The name lookups use it as their type test.
  virtual bool CanLinkWith(TPXPin* Pin) = 0;
  /// Whether this pin may be linked with Pin now: the acceptance test and, in the source's and
  /// sink's overrides, no nil pin, not itself and no dependency loop. The base asks AcceptsPin.
  virtual bool CanConnectTo(TPXPin* Pin);
  /// Whether Pin feeds this pin, directly or through other pins.
  virtual bool DependsOn(TPXPin* Pin) = 0;
  /// Whether the pin has at least one link (after pending names have been retried).
  virtual bool IsConnected() = 0;
  /// The acceptance test of CanConnectTo; the base asks CanLinkWith.
  virtual bool AcceptsPin(TPXPin* Pin);
  /// @}

  /// No reference counting: a pin lives until its owner frees it. Answers 1.
  int32_t AddRef() final { return 1; }
  /// Answers 1 and frees nothing.
  int32_t Release() final { return 1; }

  /// Registers a stream type with the handler that serves it; the order of registration is the
  /// order of preference. Call it in the pin class's constructor: links are negotiated when they
  /// are made, and a type added later counts for links made afterwards (pending names are
  /// retried for it).
  void AddStreamType(const cp::TGUID& StreamType, TPXStreamHandler Handler);
  /// The handler of the first own stream type that Other supports, or the absent handler (also
  /// for nil).
  TPXStreamHandler FindHandlerFor(TPXPin* Other);
  /// The registered name of the first own stream type that Other supports (the empty string when
  /// that type has no registered name); "Unregistered stream" when Other is nil or supports none;
  /// the empty string when this pin has no stream types.
  std::string StreamNameFor(TPXPin* Other);
  /// The place in StreamTypes of the first own stream type that Other supports (-1: none, or
  /// Other is nil); Alive is cleared when a query freed either pin, and then nothing is read.
  /// When Other is a sink whose class answers queries from its tables (TPXSinkPin::KeepsQuery),
  /// which runs nothing and answers alike every time, the answer is kept for that class until a
  /// stream type is added, and asked again it is not searched for.
  int32_t FirstTypeSupportedBy(TPXPin* Other, bool& Alive);
  /// What FindHandlerFor answers for that place.
  TPXStreamHandler HandlerAt(int32_t At) const;
  /// What StreamNameFor answers for that place.
  std::string StreamNameAt(int32_t At) const;
  /// Takes this pin out of the three pending registries.
  void UnregisterPending();

  /// Whether Other answers the interface query for StreamType.
  static bool Supports(TPXPin* Other, const cp::TGUID& StreamType);

  cp::TComponent* OwnerComponent;         ///< the owner; not owned; set once
  std::unique_ptr<TPinType> StreamTypes;  ///< the pin's stream types; owned
  cp::TList<TPXPin*> Dependents;          ///< pins told to forget this one when it dies
  /// The watch of TPinWatch: the base destructor writes 0 where it points, whatever the class.
  int32_t* LifeWatch = nullptr;

 private:
  // FirstTypeSupportedBy's search; keeps its answer for Class unless Class is nil.
  int32_t WalkStreamTypes(TPXPin* Other, bool& Alive, const std::type_info* Class);

 protected:
  /// Set while the pin is a TPXSinkPin (from its constructor to its destructor), so that the
  /// searches of stream types tell a sink from other pins without a cast.
  bool FSinkPin = false;
};

/// Watches one or two pins (either may be nil) across a call into code that pin classes may
/// override (a query, a type test, a handler), which may free either of them: once one is gone,
/// neither is touched again. A watch learns of a death only once the watches made after it on
/// the same pin have ended, so a function asks the last watch it made.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"  // as TPinDestroyWatch
#endif
class TPinWatch {
 public:
  /// Watches A and B (each may be nil).
  explicit TPinWatch(TPXPin* A, TPXPin* B = nullptr) {
    if (A) FA.Watch(A->LifeWatch);
    if (B && B != A) FB.Watch(B->LifeWatch);
  }
  ~TPinWatch() {
    FB.Release();
    FA.Release();
  }
  TPinWatch(const TPinWatch&) = delete;
  TPinWatch& operator=(const TPinWatch&) = delete;
  /// Whether both pins are still alive.
  bool Alive() const { return FA.Alive && FB.Alive; }
  /// Whether A is still alive.
  bool FirstAlive() const { return FA.Alive != 0; }

 private:
  detail::TWatchSlot FA, FB;  // as TPinDestroyWatch keeps its one
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace plexa
