// Value streams of several kinds of type and components that publish their pins, for the tests
// of value streams and of posting.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/core/Component.h>

namespace plexa::test {

// Equality goes member by member, so a NaN in Celsius would make a reading differ even from
// itself.
struct TReading {
  double Celsius = 0;
  std::string Where;
  friend bool operator==(const TReading&, const TReading&) = default;
};

PLX_VALUE_STREAM(TIntValues, "{7C1A0001-3B5E-4F00-9A10-000000000001}", int);
PLX_VALUE_STREAM(TDoubleValues, "{7C1A0002-3B5E-4F00-9A10-000000000002}", double);
PLX_VALUE_STREAM(TStringValues, "{7C1A0003-3B5E-4F00-9A10-000000000003}", std::string);
PLX_VALUE_STREAM(TReadingValues, "{7C1A0004-3B5E-4F00-9A10-000000000004}", TReading);
PLX_VALUE_STREAM(TVectorValues, "{7C1A0005-3B5E-4F00-9A10-000000000005}", std::vector<int>);
// A unique_ptr cannot be copied, so this stream carries a move-only value.
PLX_VALUE_STREAM(TOwnedValues, "{7C1A0006-3B5E-4F00-9A10-000000000006}", std::unique_ptr<int>);

// A type that counts its copies and moves (from any thread).
struct TCounted {
  // Shared by all instances and not reset by the struct, so a test must zero the counters or
  // compare differences.
  static inline std::atomic<int> Copies{0};
  static inline std::atomic<int> Moves{0};
  int Payload = 0;
  explicit TCounted(int P) : Payload(P) {}
  TCounted(const TCounted& O) : Payload(O.Payload) { ++Copies; }
  // Leaves the source's Payload intact. Being noexcept lets std::vector move elements instead of
  // copying them when it grows.
  TCounted(TCounted&& O) noexcept : Payload(O.Payload) { ++Moves; }
  TCounted& operator=(const TCounted& O) {
    Payload = O.Payload;
    ++Copies;
    return *this;
  }
  TCounted& operator=(TCounted&& O) noexcept {
    Payload = O.Payload;
    ++Moves;
    return *this;
  }
  friend bool operator==(const TCounted& A, const TCounted& B) { return A.Payload == B.Payload; }
};
PLX_VALUE_STREAM(TCountedValues, "{7C1A0010-3B5E-4F00-9A10-000000000010}", TCounted);

template <class T>
bool SameValue(const T& A, const T& B) {
  return A == B;
}
// Preferred for unique_ptr as the more specialised template. Separate ints that both hold 5 are
// the same; if either side is null the pointers themselves are compared, so null matches only
// null.
template <class T>
bool SameValue(const std::unique_ptr<T>& A, const std::unique_ptr<T>& B) {
  return A && B ? *A == *B : A == B;
}

// A component publishing a value source pin as Output.
template <class S>
class TValueSender : public cp::TComponent {
  CP_CLASS(TValueSender, cp::TComponent)

 public:
  explicit TValueSender(cp::TComponent* AOwner)
      : cp::TComponent(AOwner), FOutput(new TPXValueSourcePin<S>(this)) {}
  // The pin goes first, while the TComponent part it was constructed with still exists.
  ~TValueSender() override { cp::FreeAndNil(FOutput); }

  TPXValueSourcePin<S>* Output() const { return FOutput; }
  void SetOutput(TPXValueSourcePin<S>* Value) { FOutput = Value; }

 private:
  TPXValueSourcePin<S>* FOutput;
};

// A component publishing a value sink pin as Input; it notes what reaches it through the pin's
// events.
template <class S>
class TValueReceiver : public cp::TComponent {
  CP_CLASS(TValueReceiver, cp::TComponent)

 public:
  using TValue = typename S::TValue;
  using TPin = TPXValueSinkPin<S>;

  // Both events are bound to this object, so the pin must not outlive it. FInput is declared last,
  // so the counters and pointers are already initialised when the pin is created.
  explicit TValueReceiver(cp::TComponent* AOwner)
      : cp::TComponent(AOwner),
        FInput(new TPin(this, TPin::TValueEvent::template Bind<&TValueReceiver::Take>(this),
                        TPin::TLinkedEvent::template Bind<&TValueReceiver::Linked>(this))) {}
  ~TValueReceiver() override { cp::FreeAndNil(FInput); }

  TPin* Input() const { return FInput; }
  void SetInput(TPin* Value) { FInput = Value; }

  // Keeps the address, not a copy, so Seen may be dereferenced only while the delivered value
  // lives. With Expected pointing at 5, receiving 5, 5 and 7 gives Values 3 and Wrong 1; with
  // Expected null nothing is compared.
  void Take(const TValue& Value) {
    ++Values;
    Seen = &Value;
    if (Expected && !SameValue(Value, *Expected)) ++Wrong;
  }
  void Linked(TPXSourcePin* Source) {
    ++Announcements;
    LinkedFrom = Source;
  }

  int Values = 0;
  int Wrong = 0;
  int Announcements = 0;
  const TValue* Seen = nullptr;      // the address of the last value received
  const TValue* Expected = nullptr;  // what the values received should equal
  TPXSourcePin* LinkedFrom = nullptr;

 private:
  TPin* FInput;
};

// Built once per S, on the first call. The stream name is part of the class name because
// RegisterClass refuses two different classes under one name.
template <class S>
const cp::TClassInfo& TValueSender<S>::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TValueSender>(std::string(S::StreamName) + "Sender")
          .Class("Output", &TValueSender::Output, &TValueSender::SetOutput)
          .Build();
  return Info;
}

template <class S>
const cp::TClassInfo& TValueReceiver<S>::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TValueReceiver>(std::string(S::StreamName) + "Receiver")
          .Class("Input", &TValueReceiver::Input, &TValueReceiver::SetInput)
          .Build();
  return Info;
}

}  // namespace plexa::test
