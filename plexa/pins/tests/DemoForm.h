// A form like the demonstration's, read from descriptions built in the tests, and a component
// that publishes a pin list, for the tests of stored links.
#pragma once

#include <string>
#include <vector>

#include <plexa/pins/tests/TestPins.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/widgetsets/headless/HeadlessWidgetSet.h>
#include <plexa/testcomponents/STestComponent.h>

namespace plexa::test {

// The demonstration's clock, noting every value its pin hands to a sink in TStateProbe::Log.
// It bears the clock's class name, so descriptions read it where they name the clock.
class TLoggedClock : public TSTestClockComponent {
  CP_CLASS(TLoggedClock, TSTestClockComponent)

 public:
  explicit TLoggedClock(cp::TComponent* AOwner);

 private:
  TPXHandlerResult LogSendData(IPXPin* Pin, int32_t Value, int32_t Extra);
};

// Its published fields name the demonstration's component classes, so that descriptions
// naming them can be read into it.
class TPinDemoForm : public cp::TForm {
  CP_CLASS(TPinDemoForm, cp::TForm)

 public:
  using TForm::TForm;
  TLoggedClock* STestClockComponent1 = nullptr;
  TSTestLabelComponent* STestLabelComponent1 = nullptr;
  TSTestProgressComponent* STestProgressComponent1 = nullptr;
};

// A pin list that makes itself hold as many pins as its stored Count says. The pin at position
// k is a test sink pin or a test source pin as Kinds[k % Kinds.size()] is 'K' or 'S'.
class TTestPinList : public TPXPinList {
  CP_CLASS(TTestPinList, TPXPinList)

 public:
  TTestPinList(cp::TComponent* AOwner, std::string AKinds);
  void SetCount(int32_t Value) override;

  cp::TComponent* PinOwner;
  std::string Kinds;
};

// A component publishing a pin list as Pins (kinds "KSK": sink, source, sink, sink, ...).
class TPinBankComponent : public cp::TComponent {
  CP_CLASS(TPinBankComponent, cp::TComponent)

 public:
  explicit TPinBankComponent(cp::TComponent* AOwner);
  ~TPinBankComponent() override;

  TTestPinList* Pins() const { return FPins; }
  void SetPins(TTestPinList* Value) { FPins = Value; }
  TTestSinkPin* SinkAt(int32_t Index) const;
  TTestSourcePin* SourceAt(int32_t Index) const;

 private:
  TTestPinList* FPins;
};

// Placed between the components of a description: setting Step notes in Log what is pending
// at that moment of reading and what the clock is linked to, without running a pass.
class TStateProbe : public cp::TComponent {
  CP_CLASS(TStateProbe, cp::TComponent)

 public:
  using TComponent::TComponent;
  int32_t Step() const { return 0; }
  void SetStep(int32_t Value);

  static std::vector<std::string> Log;
};

// The registries' members by their owners' names, without running a pass:
// "sinks: A(name) B(name); sources: C(name name)".
std::string PendingState();
// The sinks of S in link order, by their owners' names, without running a pass.
std::string LinkOwners(const TPXSourcePin& S);

// Pieces of descriptions like the demonstration form's, in their text form. An empty value
// leaves the link out.
std::string FormHead(const std::string& Name = "Form1");
std::string LabelObject(const std::string& SourcePin);
std::string BarObject(const std::string& SourcePin);
std::string ClockObject(const std::string& SinkPins);
std::string ProbeObject(int Step);
std::string BankObject(int Count, const std::string& Pins);

inline constexpr const char* ClockOutput = "STestClockComponent1.Output";
inline constexpr const char* LabelInput = "STestLabelComponent1.Input";
inline constexpr const char* BarInput = "STestProgressComponent1.Input";
// The clock's stored list of its two sinks.
extern const std::string BothSinks;
// The demonstration form's stored content.
extern const std::string DemoText;

// Reads descriptions into forms on a headless widget set; the forms go at the end of the test.
class DescriptionFixture : public PinTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Reads Text into a new TPinDemoForm owned by the application.
  TPinDemoForm* Read(const std::string& Text);
  // Frees a form that Read made.
  void Drop(cp::TCustomForm* Form);
  static std::vector<uint8_t> Bytes(const std::string& Text) {
    return cp::ObjectTextToBinary(Text);
  }
  static std::string Text(const std::vector<uint8_t>& Bytes) {
    return cp::ObjectBinaryToText(Bytes);
  }

  cp::THeadlessWidgetSet WS;
  cp::TWidgetSetScope Installed{WS};
  std::vector<cp::TCustomForm*> Forms;
};

}  // namespace plexa::test
