// Small pins and components for the pin framework's own tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>

namespace plexa::test {

struct IValueStream : virtual cp::IUnknown {
  static constexpr cp::TGUID IID = cp::MakeGUID("{5A1E0001-0000-4000-8000-000000000001}");
  virtual void Put(int32_t Value) = 0;
};
struct IOtherStream : virtual cp::IUnknown {
  static constexpr cp::TGUID IID = cp::MakeGUID("{5A1E0002-0000-4000-8000-000000000002}");
};

struct TCall {
  IPXPin* Pin;
  int32_t Value;
  int32_t Extra;
  TPXDispatchFlags Flags;
  int Handler;  // which of the source's handlers ran: 1 or 2
};

// A source pin that registers its stream types with logging handlers. The handlers answer what
// Answers holds for the pin they are called with, and run OnCall first when it is set.
class TLogSource : public TPXSourcePin {
  CP_CLASS(TLogSource, TPXSourcePin)

 public:
  // Types: the stream types to register, in order; handler 1 serves the first, 2 the others.
  explicit TLogSource(cp::TComponent* AOwner, std::vector<cp::TGUID> Types = {IValueStream::IID});

  TPXHandlerResult Handle1(IPXPin* Pin, int32_t Value, int32_t Extra, TPXDispatchFlags Flags);
  TPXHandlerResult Handle2(IPXPin* Pin, int32_t Value, int32_t Extra, TPXDispatchFlags Flags);
  TPXStreamHandler Handler1() { return TPXStreamHandler::Bind<&TLogSource::Handle1>(this); }
  TPXStreamHandler Handler2() { return TPXStreamHandler::Bind<&TLogSource::Handle2>(this); }

  std::vector<TCall> Calls;
  std::map<IPXPin*, TPXHandlerResult> Answers;
  std::function<void(IPXPin* Pin, TPXDispatchFlags Flags)> OnCall;

 private:
  TPXHandlerResult Log(int Which, IPXPin* Pin, int32_t Value, int32_t Extra,
                       TPXDispatchFlags Flags);
};

// A source that also implements the value stream, so that a sink with stream types of its own
// can send to it upstream.
class TValueSource : public TLogSource, public IValueStream {
  CP_CLASS(TValueSource, TLogSource, IValueStream)

 public:
  using TLogSource::TLogSource;
  void Put(int32_t Value) override { Received.push_back(Value); }
  std::vector<int32_t> Received;
};

// A sink that supports the value stream; Label names it in orders.
class TValueSink : public TPXSinkPin, public IValueStream {
  CP_CLASS(TValueSink, TPXSinkPin, IValueStream)

 public:
  explicit TValueSink(cp::TComponent* AOwner, char ALabel = '?')
      : TPXSinkPin(AOwner), Label(ALabel) {}
  void Put(int32_t Value) override { Received.push_back(Value); }
  char Label;
  std::vector<int32_t> Received;
};

// A sink that supports no stream interface.
class TPlainSink : public TPXSinkPin {
  CP_CLASS(TPlainSink, TPXSinkPin)

 public:
  using TPXSinkPin::TPXSinkPin;
};

// A sink that supports the other stream only.
class TOtherSink : public TPXSinkPin, public IOtherStream {
  CP_CLASS(TOtherSink, TPXSinkPin, IOtherStream)

 public:
  using TPXSinkPin::TPXSinkPin;
};

// A sink with a stream type of its own, for sending upstream.
class TUpstreamSink : public TValueSink {
  CP_CLASS(TUpstreamSink, TValueSink)

 public:
  explicit TUpstreamSink(cp::TComponent* AOwner);
  TPXHandlerResult HandleUp(IPXPin* Pin, int32_t Value, int32_t Extra, TPXDispatchFlags Flags);
  std::vector<TCall> Calls;
  TPXHandlerResult Answer;
};

// A component publishing a source pin "Output" and a sink pin "Input"; either may be nil. It
// frees its pins in its destructor.
class THost : public cp::TComponent {
  CP_CLASS(THost, cp::TComponent)

 public:
  explicit THost(cp::TComponent* AOwner) : cp::TComponent(AOwner) {}
  ~THost() override;
  TLogSource* Output = nullptr;
  TValueSink* Input = nullptr;

  // A host named Name owned by Owner, with the pins asked for.
  static THost* Make(cp::TComponent* Owner, const std::string& Name, bool WithOutput,
                     bool WithInput);
};

// The sinks of S in link order, by label.
std::string Order(TPXSourcePin& S);
std::string Penalties(TPXSourcePin& S);

// Checks after every test that nothing is left pending or running.
class PinTest : public ::testing::Test {
 protected:
  void TearDown() override;
};

// A PinTest with a form Form1 on the screen, freed at the end.
class FormPinTest : public PinTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A host in Form whose sink waits for the source named Name.
  TValueSink* PendingSink(const std::string& Host, const std::string& Name);

  cp::TForm* Form = nullptr;
};

}  // namespace plexa::test
