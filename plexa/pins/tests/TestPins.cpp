/*
 * Supplies the working parts behind the pin tests: class records, recording handlers, a host
 * component and fixture checks. A source's two handlers both end in Log, which records the call,
 * picks the answer preset for that pin and runs the test's hook. Order and Penalties turn a
 * source's links into short strings that tests can compare. The fixtures check shared registries
 * after each test, so pins still waiting for a link must be gone by then.
 */
#include <plexa/pins/tests/TestPins.h>

namespace plexa::test {

const cp::TClassInfo& TLogSource::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TLogSource>("TLogSource").Build();
  return Info;
}
const cp::TClassInfo& TValueSource::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TValueSource>("TValueSource").Build();
  return Info;
}
const cp::TClassInfo& TValueSink::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TValueSink>("TValueSink").Build();
  return Info;
}
const cp::TClassInfo& TPlainSink::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TPlainSink>("TPlainSink").Build();
  return Info;
}
const cp::TClassInfo& TOtherSink::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TOtherSink>("TOtherSink").Build();
  return Info;
}
const cp::TClassInfo& TUpstreamSink::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TUpstreamSink>("TUpstreamSink").Build();
  return Info;
}
const cp::TClassInfo& THost::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<THost>("THost")
                                         .Class("Output", &THost::Output)
                                         .Class("Input", &THost::Input)
                                         .Build();
  return Info;
}

// An empty list leaves the source without stream types. The handlers are bound to this object, so
// they are valid only while it lives.
TLogSource::TLogSource(cp::TComponent* AOwner, std::vector<cp::TGUID> Types)
    : TPXSourcePin(AOwner) {
  for (size_t I = 0; I < Types.size(); ++I)
    AddStreamType(Types[I], I == 0 ? Handler1() : Handler2());
}

TPXHandlerResult TLogSource::Log(int Which, IPXPin* Pin, int32_t Value, int32_t Extra,
                                 TPXDispatchFlags Flags) {
  Calls.push_back({Pin, Value, Extra, Flags, Which});
  auto It = Answers.find(Pin);
  // The answer is copied to a local before the hook runs, so the return below touches no member of
  // a pin the hook may have destroyed. A pin without an entry gets the empty result.
  const TPXHandlerResult Answer = It == Answers.end() ? TPXHandlerResult{} : It->second;
  if (OnCall) {
    auto Hook = OnCall;  // the hook may destroy this pin, and with it OnCall
    Hook(Pin, Flags);
  }
  return Answer;
}

TPXHandlerResult TLogSource::Handle1(IPXPin* Pin, int32_t Value, int32_t Extra,
                                     TPXDispatchFlags Flags) {
  return Log(1, Pin, Value, Extra, Flags);
}
TPXHandlerResult TLogSource::Handle2(IPXPin* Pin, int32_t Value, int32_t Extra,
                                     TPXDispatchFlags Flags) {
  return Log(2, Pin, Value, Extra, Flags);
}

// Having a stream type of its own, this sink is compatible only with a source that implements
// IValueStream, as TValueSource does; a plain TLogSource does not.
TUpstreamSink::TUpstreamSink(cp::TComponent* AOwner) : TValueSink(AOwner, 'U') {
  AddStreamType(IValueStream::IID, TPXStreamHandler::Bind<&TUpstreamSink::HandleUp>(this));
}

TPXHandlerResult TUpstreamSink::HandleUp(IPXPin* Pin, int32_t Value, int32_t Extra,
                                         TPXDispatchFlags Flags) {
  Calls.push_back({Pin, Value, Extra, Flags, 1});
  // A pin without the value stream is still logged above but gets no value.
  if (auto* Stream = cp::Supports<IValueStream>(Pin)) Stream->Put(Value);
  return Answer;
}

THost::~THost() {
  // Each pin is still published while it dies, but never after.
  cp::Free(Output);
  Output = nullptr;
  cp::Free(Input);
  Input = nullptr;
}

THost* THost::Make(cp::TComponent* Owner, const std::string& Name, bool WithOutput,
                   bool WithInput) {
  auto* H = cp::TComponent::Create<THost>(Owner);
  H->SetName(Name);
  if (WithOutput) H->Output = new TLogSource(H);
  // The label is the last character of the name, so "Sink3" gives '3'. The test for an empty name
  // is needed because back() on an empty string is undefined.
  if (WithInput) H->Input = new TValueSink(H, Name.empty() ? '?' : Name.back());
  return H;
}

std::string Order(TPXSourcePin& S) {
  std::string R;
  for (const TSinkLink& L : S.Links) {
    auto* V = dynamic_cast<TValueSink*>(L.Sink);
    // A sink that is not a TValueSink shows as '-', so each link takes one character: A, a plain
    // sink, then B give "A-B".
    R += V ? V->Label : '-';
  }
  return R;
}

std::string Penalties(TPXSourcePin& S) {
  std::string R;
  for (const TSinkLink& L : S.Links) {
    if (!R.empty()) R += ' ';
    R += std::to_string(L.Penalty);
  }
  return R;
}

void PinTest::TearDown() {
  EXPECT_FALSE(Resolving);
  // The registries are reached through pointers, so this check must be fatal: it returns before
  // the lines below dereference them.
  ASSERT_TRUE(RegistriesCreated);
  EXPECT_TRUE(PendingSinks->Empty());
  EXPECT_TRUE(PendingSources->Empty());
  EXPECT_TRUE(PendingPinLists->Empty());
}

void FormPinTest::SetUp() {
  ASSERT_EQ(cp::Screen->CustomFormCount(), 0);
  Form = cp::TComponent::Create<cp::TForm>(cp::Application);
  Form->SetName("Form1");
}

void FormPinTest::TearDown() {
  // The form goes first, taking its hosts and their pins along. In the other order, a sink from
  // PendingSink that still waits would fail the base check for pending sinks.
  cp::Free(Form);
  PinTest::TearDown();
}

TValueSink* FormPinTest::PendingSink(const std::string& Host, const std::string& Name) {
  THost* H = THost::Make(Form, Host, false, true);
  // False is the expected answer here, since the named source is not there yet. EXPECT is used
  // because a fatal ASSERT cannot return from a function with a result.
  EXPECT_FALSE(H->Input->ConnectByName(nullptr, Name, true, true));
  return H->Input;
}

}  // namespace plexa::test
