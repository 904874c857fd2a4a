// The pin base class. A pin belongs to a component, which creates it, publishes it as a property
// and frees it; the pin is not a component itself. Pins answer interface queries from their
// class's interface tables and count no references, since only the owner decides when a pin
// dies.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <plexa/pins/StreamTypes.h>
#include <plexa/platform/core/Component.h>
#include <plexa/platform/core/List.h>
#include <plexa/platform/core/Persistent.h>

namespace plexa {

// Tells a loop that runs on a pin whether the pin is still alive after calling out. The pin's
// destructor writes 0 into the variable its DestroyWatch points to; a nested watch keeps the one
// it replaced and passes the news on when it ends, so every loop up the stack learns of it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// The watch hands the pin the address of its own flag and takes it back when it ends.
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
class TPinDestroyWatch {
 public:
  explicit TPinDestroyWatch(int32_t*& Watch) : FSlot(Watch), FPrevious(Watch) { Watch = &FAlive; }
  ~TPinDestroyWatch() {
    if (FAlive)
      FSlot = FPrevious;  // the pin lives: give it back the watch it had
    else if (FPrevious)
      *FPrevious = 0;
  }
  TPinDestroyWatch(const TPinDestroyWatch&) = delete;
  TPinDestroyWatch& operator=(const TPinDestroyWatch&) = delete;

  bool Alive() const { return FAlive != 0; }

 private:
  int32_t*& FSlot;
  int32_t* FPrevious;
  int32_t FAlive = 1;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

class TPXPin : public cp::TPersistent, public IPXPin {
  CP_CLASS(TPXPin, cp::TPersistent, IPXPin)

 public:
  explicit TPXPin(cp::TComponent* AOwner);
  ~TPXPin() override;

  // Virtual operations, in their fixed order.
  cp::HRESULT QueryInterface(const cp::TGUID& IID, void** Obj) override;
  virtual void ForgetPin(TPXPin* Pin);
  virtual bool IsCompatibleWith(TPXPin* Pin);
  virtual bool MatchesStreamType(TPXPin* Pin);
  virtual bool Connect(TPXPin* Pin) = 0;
  virtual void Disconnect() = 0;
  virtual TPXHandlerResult SendData(int32_t Value, int32_t Extra) = 0;
  virtual TPXHandlerResult HandleData(IPXPin* Pin, int32_t Value, int32_t Extra,
                                      TPXDispatchFlags Flags);
  virtual bool CanLinkWith(TPXPin* Pin) = 0;
  virtual bool CanConnectTo(TPXPin* Pin);
  virtual bool DependsOn(TPXPin* Pin) = 0;
  virtual bool IsConnected() = 0;
  virtual bool AcceptsPin(TPXPin* Pin);

  // No reference counting: a pin lives until its owner frees it.
  int32_t AddRef() final { return 1; }
  int32_t Release() final { return 1; }

  // Registers a stream type; the order of registration is the order of preference.
  void AddStreamType(const cp::TGUID& StreamType, TPXStreamHandler Handler);
  // The handler of the first own stream type that Other supports, or the absent handler.
  TPXStreamHandler FindHandlerFor(TPXPin* Other);
  // The registered name of the first own stream type that Other supports; "Unregistered stream"
  // when there is none; the empty string when this pin has no stream types.
  std::string StreamNameFor(TPXPin* Other);
  // The place in StreamTypes of the first own stream type that Other supports (-1: none, or
  // Other is nil); Alive is cleared when a query freed either pin, and then nothing is read.
  int32_t FirstTypeSupportedBy(TPXPin* Other, bool& Alive);
  // What FindHandlerFor and StreamNameFor answer for that place.
  TPXStreamHandler HandlerAt(int32_t At) const;
  std::string StreamNameAt(int32_t At) const;
  // Takes this pin out of the three pending registries.
  void UnregisterPending();

  // Whether Other answers the interface query for StreamType.
  static bool Supports(TPXPin* Other, const cp::TGUID& StreamType);

  cp::TComponent* OwnerComponent;         // not owned; set once
  std::unique_ptr<TPinType> StreamTypes;  // owned
  cp::TList<TPXPin*> Dependents;          // pins told to forget this one when it dies
  // The watch of TPinWatch: the base destructor writes 0 where it points, whatever the class.
  int32_t* LifeWatch = nullptr;
};

// Watches one or two pins (either may be nil) across a call into code that pin classes may
// override (a query, a type test, a handler), which may free either of them: once one is gone,
// neither is touched again. A watch learns of a death only once the watches made after it on
// the same pin have ended, so a function asks the last watch it made.
class TPinWatch {
 public:
  explicit TPinWatch(TPXPin* A, TPXPin* B = nullptr) {
    if (A) FA.emplace(A->LifeWatch);
    if (B && B != A) FB.emplace(B->LifeWatch);
  }
  bool Alive() const { return FirstAlive() && (!FB || FB->Alive()); }
  bool FirstAlive() const { return !FA || FA->Alive(); }

 private:
  std::optional<TPinDestroyWatch> FA, FB;
};

}  // namespace plexa
