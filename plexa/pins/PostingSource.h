/// @file
/// A value source that other threads can give values to. Post, from any thread, hands a value to
/// the pin; the pin delivers it on the GUI thread, through the posting queue of the widget set
/// that was installed when the pin was made, with Send: so every linked sink receives it as from
/// any value source. Everything but Post belongs to the GUI thread, as for any pin.
///
/// Two policies, chosen at construction:
/// - ppEveryValue: every value is delivered, each thread's in the order it posted them. At most
///   Capacity values wait for delivery; a producer that finds the pin full waits until the GUI
///   thread has taken the waiting values (the GUI thread itself never waits: there it delivers
///   what waits first). While one batch is delivered the next can fill, so at most twice Capacity
///   values are held.
/// - ppLatestOnly: a value posted while an earlier one still waits replaces it, so only the last
///   of each burst is delivered (a sensor sampled at 100 kHz feeding a display drawn at 50 Hz).
///   One value is held and a producer never waits.
/// Values still waiting when the pin is destroyed are dropped with it, and Post answers false
/// from then on (also to a producer that was waiting).
#pragma once

#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <plexa/pins/ValueStreams.h>

namespace cp {
class TWidgetSet;
}

namespace plexa {

/// What a posting source delivers of the values posted to it.
enum TPXPostPolicy : uint8_t {
  ppEveryValue,  ///< deliver every value; producers wait when Capacity values wait
  ppLatestOnly,  ///< deliver only the last value of each burst
};

/// How many values may wait in an every-value posting source unless its constructor says.
inline constexpr size_t DefaultPostCapacity = 16384;

namespace detail {

// What a posting source shares with the procedures it posts and with the producers: the lock,
// the waiting room for producers and the scheduling of deliveries. The values are the typed
// part's (TPostBox).
class TPostState : public std::enable_shared_from_this<TPostState> {
 public:
  TPostState(TPXPostPolicy APolicy, size_t ACapacity);
  virtual ~TPostState() = default;
  TPostState(const TPostState&) = delete;
  TPostState& operator=(const TPostState&) = delete;

  // GUI thread, from the pin's destructor: drops what waits, lets waiting producers go and
  // refuses later posts.
  void Close();

  const TPXPostPolicy Policy;
  const size_t Capacity;

 protected:
  // Under Lock, before a post adds its value: false when the value cannot be delivered (the
  // pin is gone, or there is no widget set). An every-value post waits while Count() has
  // reached Capacity; on the GUI thread it delivers the waiting values instead.
  bool MakeRoom(std::unique_lock<std::mutex>& Lock);
  // Under Lock, after a value was added: posts a delivery unless one is on its way. Unlocks.
  void Schedule(std::unique_lock<std::mutex>& Lock);
  // Under Lock, on the GUI thread: the waiting values have been taken for delivery.
  void Taken();

  // The typed part. Under Lock: the values posted and not taken yet, and (on the GUI thread)
  // whether any value is left to deliver. On the GUI thread, under no lock: Deliver delivers
  // the values waiting (an every-value batch under way first), DropAll drops them.
  virtual size_t Count() const = 0;
  virtual bool Undelivered() const = 0;
  virtual void Deliver() = 0;
  virtual void DropAll() = 0;

  std::mutex Lock;
  bool Closed = false;
  int32_t Delivering = 0;  // GUI thread: deliveries under way (a handler may post)

 private:
  // The posted procedure: one delivery, then another posted when values came meanwhile.
  void Run();
  void AfterRun() noexcept;

  cp::TWidgetSet* FTarget;  // the widget set installed when the pin was made
  std::condition_variable FRoom;
  int32_t FWaiters = 0;  // producers waiting for room
  bool FPosted = false;  // a delivery is posted or running
};

template <class T>
class TPostBox final : public TPostState {
 public:
  using TSend = void (*)(void* Pin, const T& Value);

  TPostBox(TPXPostPolicy APolicy, size_t ACapacity, void* APin, TSend ASend)
      : TPostState(APolicy, ACapacity), FPin(APin), FSend(ASend) {}

  bool Post(T&& Value) {
    std::unique_lock<std::mutex> L(Lock);
    if (!MakeRoom(L)) return false;
    if (Policy == ppEveryValue) {
      FIn.push_back(std::move(Value));
      Schedule(L);
      return true;
    }
    std::optional<T> Incoming(std::move(Value));
    FLatest.swap(Incoming);
    Schedule(L);  // the value replaced, if any, goes after the lock
    return true;
  }

  // GUI thread, from the pin's destructor.
  void Forget() {
    FPin = nullptr;
    Close();
  }

 private:
  size_t Count() const override { return Policy == ppEveryValue ? FIn.size() : FLatest ? 1 : 0; }
  bool Undelivered() const override { return Count() > 0 || FNext < FOut.size(); }

  void Deliver() override {
    ++Delivering;
    struct TDone {
      int32_t& Delivering;
      ~TDone() { --Delivering; }
    } Done{Delivering};
    if (Policy == ppLatestOnly) {
      std::optional<T> Value;
      {
        std::unique_lock<std::mutex> L(Lock);
        Value.swap(FLatest);
      }
      if (Value && FPin) FSend(FPin, *Value);
      return;
    }
    // A delivery from a handler of this one goes on with the same batch.
    if (Delivering == 1 && FNext == FOut.size()) {
      FOut.clear();
      FNext = 0;
      std::unique_lock<std::mutex> L(Lock);
      FIn.swap(FOut);
      Taken();
    }
    while (FPin && FNext < FOut.size()) {
      const T& Value = FOut[FNext++];
      FSend(FPin, Value);
    }
    if (Delivering == 1 && FNext == FOut.size()) {
      FOut.clear();
      FNext = 0;
    }
  }

  void DropAll() override {
    std::vector<T> In;
    std::optional<T> Latest;
    {
      std::unique_lock<std::mutex> L(Lock);
      In.swap(FIn);
      Latest.swap(FLatest);
    }
    if (!Delivering) {
      FOut.clear();
      FNext = 0;
    }
  }

  void* FPin;  // GUI thread; nil once the pin is gone
  TSend FSend;
  std::vector<T> FIn;         // posted, not taken yet (under Lock)
  std::optional<T> FLatest;   // the latest-only value waiting (under Lock)
  std::vector<T> FOut;        // GUI thread: the batch being delivered
  size_t FNext = 0;           // GUI thread: the next value of FOut to deliver
};

}  // namespace detail

/// A handle on a posting source for producer threads: it posts as the pin's Post does, and stays
/// safe to use after the pin is gone (Post then answers false), so a producer that keeps one
/// needs no word from the GUI thread to stop. Copies share the pin.
template <PXValueStream S>
class TPXPoster {
 public:
  using TValue = typename S::TValue;  ///< the type of the values

  /// An empty handle, whose Post answers false.
  TPXPoster() = default;

  /// Any thread. False, and the value dropped, when it cannot be delivered: the pin is gone, no
  /// widget set was installed when it was made, or the handle is empty.
  bool Post(const TValue& Value) const
    requires std::copy_constructible<TValue>
  {
    return FBox && FBox->Post(TValue(Value));
  }
  /// The same, the value moved.
  bool Post(TValue&& Value) const { return FBox && FBox->Post(std::move(Value)); }

 private:
  template <PXValueStream>
  friend class TPXPostingSourcePin;
  explicit TPXPoster(std::shared_ptr<detail::TPostBox<TValue>> ABox) : FBox(std::move(ABox)) {}
  std::shared_ptr<detail::TPostBox<TValue>> FBox;
};

/// A value source of the stream S that other threads post values to (see the file's comment).
template <PXValueStream S>
class TPXPostingSourcePin : public TPXValueSourcePin<S> {
  CP_CLASS(TPXPostingSourcePin, TPXValueSourcePin<S>)

 public:
  using TValue = typename S::TValue;  ///< the type of the values

  /// A posting source of AOwner with APolicy. ACapacity: for ppEveryValue, how many values may
  /// wait before producers wait (at least 1). Make it while the widget set it delivers through
  /// is installed.
  explicit TPXPostingSourcePin(cp::TComponent* AOwner, TPXPostPolicy APolicy = ppEveryValue,
                               size_t ACapacity = DefaultPostCapacity)
      : TPXValueSourcePin<S>(AOwner),
        FBox(std::make_shared<detail::TPostBox<TValue>>(APolicy, ACapacity ? ACapacity : 1, this,
                                                        &SendValue)) {}
  /// Drops the values still waiting; later posts answer false.
  ~TPXPostingSourcePin() override { FBox->Forget(); }

  /// Any thread, while the pin lives: hands Value to the pin, to be delivered on the GUI thread.
  /// False, and the value dropped, when no widget set was installed when the pin was made. A
  /// producer that may outlive the pin posts through Poster() instead.
  bool Post(const TValue& Value)
    requires std::copy_constructible<TValue>
  {
    return FBox->Post(TValue(Value));
  }
  /// The same, the value moved.
  bool Post(TValue&& Value) { return FBox->Post(std::move(Value)); }

  /// A handle for producers, safe after the pin is gone.
  TPXPoster<S> Poster() const { return TPXPoster<S>(FBox); }

  /// The policy chosen at construction.
  TPXPostPolicy Policy() const { return FBox->Policy; }
  /// The capacity chosen at construction (at least 1).
  size_t Capacity() const { return FBox->Capacity; }

 private:
  static void SendValue(void* Pin, const TValue& Value) {
    static_cast<TPXPostingSourcePin*>(Pin)->Send(Value);
  }

  std::shared_ptr<detail::TPostBox<TValue>> FBox;
};

/// @cond
// The class information that CP_CLASS declares, which the reference leaves out.
template <PXValueStream S>
const cp::TClassInfo& TPXPostingSourcePin<S>::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TPXPostingSourcePin>(
          detail::ValuePinClassName("TPXPostingSourcePin", S::StreamName))
          .Build();
  return Info;
}

/// @endcond
}  // namespace plexa
