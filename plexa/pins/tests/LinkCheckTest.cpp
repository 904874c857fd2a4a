// Why a link can or cannot be made, in words, and that the answer is what Connect does.
#include <plexa/pins/tests/TestPins.h>

#include <plexa/pins/LinkCheck.h>
#include <plexa/testcomponents/STestComponent.h>

namespace plexa::test {
namespace {

// A sink that refuses every source, for a reason of its own class.
class TPickySink : public TValueSink {
  CP_CLASS(TPickySink, TValueSink)
 public:
  using TValueSink::TValueSink;
  // Refuses whatever it is offered. The stream types still come from TValueSink, so a source that
  // serves Values passes the type test and the refusal is put down to this class, not to the
  // streams.
  bool AcceptsPin(TPXPin*) override { return false; }
};

// Publishes the picky sink as "Input". Without that, a check against it would be answered with
// NotPublished before its own refusal could show.
class TPickyHost : public cp::TComponent {
  CP_CLASS(TPickyHost, cp::TComponent)
 public:
  explicit TPickyHost(cp::TComponent* AOwner) : TComponent(AOwner), Input(new TPickySink(this)) {}
  ~TPickyHost() override { cp::FreeAndNil(Input); }
  TPickySink* Input;
};

const cp::TClassInfo& TPickySink::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TPickySink>("TPickySink").Build();
  return Info;
}
const cp::TClassInfo& TPickyHost::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TPickyHost>("TPickyHost").Class("Input", &TPickyHost::Input).Build();
  return Info;
}

// Builds two forms of named components: Form1 holds nearly all of them and Form2 only Host9, so a
// pair can lie within one form or across two. The forms own the components; a test sets up the
// links it needs itself.
class LinkCheckTest : public PinTest {
 protected:
  void SetUp() override {
    RegisterStreamName(IIntegerStream::IID, "IIntegerStream");
    RegisterStreamName(IFloatStream::IID, "IFloatStream");
    // The registered name differs from the identifier on purpose of the check: "Values" in a
    // message can only have come from this list.
    RegisterStreamName(IValueStream::IID, "Values");
    Form = cp::TCustomForm::CreateNew<cp::TForm>(cp::Application);
    Form->SetName("Form1");
    Other = cp::TCustomForm::CreateNew<cp::TForm>(cp::Application);
    Other->SetName("Form2");
    Clock1 = Make<TSTestClockComponent>(Form, "Clock1");
    Clock2 = Make<TSTestClockComponent>(Form, "Clock2");
    Label1 = Make<TSTestLabelComponent>(Form, "Label1");
    Bar1 = Make<TSTestProgressComponent>(Form, "Bar1");
    Host1 = THost::Make(Form, "Host1", true, true);
    Host2 = THost::Make(Form, "Host2", true, true);
    Host9 = THost::Make(Other, "Host9", true, false);
    Picky = cp::TComponent::Create<TPickyHost>(Form);
    Picky->SetName("Picky1");
    // Each host's output depends on its input, as a component that passes values on does.
    for (THost* H : {Host1, Host2}) {
      // Records that the output depends on the input. The dependency test follows these entries
      // and the links between pins, which is how a chain through both hosts is found.
      H->Output->Upstream.Add(H->Input);
      H->Input->Dependents.Add(H->Output);  // each forgets the other when it goes
      H->Output->Dependents.Add(H->Input);
    }
  }
  void TearDown() override {
    // Goes before Form, because its owner Bar1 lives there and must still exist when the pin is
    // destroyed. It stays null in tests that make no such pin.
    cp::FreeAndNil(Loose);
    cp::FreeAndNil(Form);
    cp::FreeAndNil(Other);
    // The list is shared by the whole program, so names left in it would reach the tests that run
    // next.
    StreamTypeNames.Clear();
    PinTest::TearDown();
  }
  template <class T>
  static T* Make(cp::TComponent* Owner, const std::string& Name) {
    T* C = cp::TComponent::Create<T>(Owner);
    C->SetName(Name);
    return C;
  }

  cp::TForm* Form = nullptr;
  cp::TForm* Other = nullptr;
  // Set afresh by SetUp for each test and owned by the forms, so TearDown frees none of them
  // itself; they dangle once the forms are gone.
  TSTestClockComponent *Clock1, *Clock2;
  TSTestLabelComponent* Label1;
  TSTestProgressComponent* Bar1;
  THost *Host1, *Host2, *Host9;
  TPickyHost* Picky;
  TPXPin* Loose = nullptr;
};

TEST_F(LinkCheckTest, EachRefusalIsSaidInWordsWithBothEnds) {
  // This link joins the two hosts' chains: Host1.Output, Host1.Input, Host2.Output, Host2.Input.
  // The last loop case in the table needs it.
  ASSERT_TRUE(Host1->Input->Connect(Host2->Output));
  ASSERT_TRUE(Label1->Input()->Connect(Clock1->Output()));
  Loose = new TTestSinkPin(Bar1, {}, {});  // Bar1 owns it but publishes another pin
  // A and B are passed in the order given. The first two rows swap the same pair and expect the
  // same words, since the message names the source first either way.
  struct TCase {
    TPXPin* A;
    TPXPin* B;
    TPXLinkProblem Problem;
    const char* Message;
  };
  using P = TPXLinkProblem;
  // Some pairs have several problems, and the rows fix which is reported. Label1.Input already has
  // a source, yet with Host2.Output the streams are named, not the replacement; Host1.Input has
  // one too, yet the loop is named. Names carry the form only when the ends lie in different
  // forms, as with Host9.
  const TCase Cases[] = {
      {Clock2->Output(), Bar1->Input(), P::None, "Clock2.Output can be linked to Bar1.Input"},
      {Bar1->Input(), Clock2->Output(), P::None, "Clock2.Output can be linked to Bar1.Input"},
      {Clock1->Output(), Label1->Input(), P::AlreadyLinked,
       "Clock1.Output and Label1.Input are linked already"},
      {Label1->Input(), Clock2->Output(), P::ReplacesSource,
       "Label1.Input already has a source, Clock1.Output: linking it to Clock2.Output replaces "
       "that link"},
      {Host1->Output, Bar1->Input(), P::IncompatibleStreams,
       "Host1.Output and Bar1.Input have no stream type in common: Host1.Output serves Values, "
       "Bar1.Input takes IIntegerStream"},
      {Label1->Input(), Host2->Output, P::IncompatibleStreams,
       "Host2.Output and Label1.Input have no stream type in common: Host2.Output serves Values, "
       "Label1.Input takes IIntegerStream, IFloatStream"},
      {Host9->Output, Bar1->Input(), P::IncompatibleStreams,
       "Form2.Host9.Output and Form1.Bar1.Input have no stream type in common: "
       "Form2.Host9.Output serves Values, Form1.Bar1.Input takes IIntegerStream"},
      {Clock1->Output(), Clock2->Output(), P::NotSourceAndSink,
       "Clock1.Output and Clock2.Output are both source pins: a link joins a source pin to a "
       "sink pin"},
      {Label1->Input(), Bar1->Input(), P::NotSourceAndSink,
       "Label1.Input and Bar1.Input are both sink pins: a link joins a source pin to a sink pin"},
      {Label1->Input(), Label1->Input(), P::SamePin, "Label1.Input cannot be linked with itself"},
      {nullptr, Label1->Input(), P::NoPin, "a link needs a pin at each end"},
      {Clock1->Output(), Loose, P::NotPublished,
       "Clock1.Output cannot be linked to a pin that Bar1 does not publish: the link could not "
       "be stored"},
      {Picky->Input, Host1->Output, P::RefusedByPin,
       "Picky1.Input refuses Host1.Output (its class TPickySink does not accept it)"},
      // Host1's output depends on its input; Host1's input on Host2's output, which depends on
      // Host2's input.
      {Host1->Output, Host1->Input, P::DependencyLoop,
       "linking Host1.Output to Host1.Input would close a dependency loop: Host1.Output already "
       "depends on Host1.Input"},
      {Host2->Input, Host1->Output, P::DependencyLoop,
       "linking Host1.Output to Host2.Input would close a dependency loop: Host1.Output already "
       "depends on Host2.Input"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Message);
    const TPXLinkCheck V = CheckLink(C.A, C.B);
    EXPECT_EQ(V.Problem, C.Problem);
    EXPECT_EQ(V.Message, C.Message);
  }

  const TPXLinkCheck Replace = CheckLink(Clock2->Output(), Label1->Input());
  EXPECT_EQ(Replace.Source, Clock2->Output());
  EXPECT_EQ(Replace.Sink, Label1->Input());
  EXPECT_EQ(Replace.ReplacedSource, Clock1->Output());
  // Replacing a source is a warning, not a refusal: the link can still be made.
  EXPECT_TRUE(Replace.CanLink());
  // The sink is passed first here, yet each list must belong to its own end.
  const TPXLinkCheck Types = CheckLink(Label1->Input(), Host2->Output);
  EXPECT_EQ(Types.SourceStreams, std::vector<std::string>{"Values"});
  EXPECT_EQ(Types.SinkStreams, (std::vector<std::string>{"IIntegerStream", "IFloatStream"}));
  EXPECT_FALSE(Types.CanLink());
  // Checking changed nothing.
  EXPECT_EQ(Label1->Input()->SourcePin, Clock1->Output());
  EXPECT_EQ(Clock2->Output()->SinkCount(), 0);
}

TEST_F(LinkCheckTest, AStreamTypeWithoutANameIsShownByItsGuid) {
  // SetUp has registered the names, so they are dropped here to force the fallback to the GUID's
  // text.
  StreamTypeNames.Clear();
  const TPXLinkCheck V = CheckLink(Host1->Output, Bar1->Input());
  EXPECT_EQ(V.SourceStreams, std::vector<std::string>{IValueStream::IID.ToString()});
  EXPECT_EQ(V.SinkStreams, std::vector<std::string>{IIntegerStream::IID.ToString()});
}

// For every ordered pair of published pins, Connect links exactly when CheckLink says it can,
// and a pair it refuses keeps the links as they were.
TEST_F(LinkCheckTest, TheAnswerIsWhatConnectDoes) {
  ASSERT_TRUE(Host1->Input->Connect(Host2->Output));
  ASSERT_TRUE(Label1->Input()->Connect(Clock1->Output()));
  std::vector<TPXPin*> Pins = {Clock1->Output(), Clock2->Output(), Label1->Input(),
                               Bar1->Input(),    Host1->Output,   Host1->Input,
                               Host2->Output,    Host2->Input,    Host9->Output,
                               Picky->Input};
  int Linkable = 0, Refused = 0;
  // Ten pins give 100 ordered pairs, each pin with itself included.
  for (TPXPin* A : Pins)
    for (TPXPin* B : Pins) {
      const TPXLinkCheck V = CheckLink(A, B);
      // If the check names no sink, A is watched when it is one. For two sources Sink stays null
      // and there is no earlier link to compare.
      TPXSinkPin* Sink = V.Sink ? V.Sink : dynamic_cast<TPXSinkPin*>(A);
      // Must be read before Connect runs below, which may change it.
      TPXSourcePin* Before = Sink ? Sink->SourcePin : nullptr;
      // Connect stands first so that it has run by the time SourcePin is read. Its answer alone is
      // not enough: the sink must now point at the very source the check named.
      const bool Linked = A->Connect(B) && B != nullptr && V.Sink && V.Sink->SourcePin == V.Source;
      SCOPED_TRACE(V.Message);
      EXPECT_EQ(Linked, V.CanLink());
      if (V.CanLink()) {
        ++Linkable;
        // Later pairs are judged against the same starting links. Clock2.Output, for example,
        // takes Label1.Input from Clock1.Output, which gets it back here; for a sink that had no
        // source, Before is null.
        V.Sink->Connect(Before);  // back as it was
      } else {
        ++Refused;
        if (Sink) {
          EXPECT_EQ(Sink->SourcePin, Before);
        }
      }
    }
  // The table above has both kinds of pairs.
  EXPECT_GT(Linkable, 5);
  // Five sources and five sinks make 50 of the 100 pairs join two pins of one kind, so this floor
  // is low; it guards against a loop that tests hardly anything.
  EXPECT_GT(Refused, 20);
  // Both starting links must have survived every replacement and restoration in the loop.
  EXPECT_EQ(Label1->Input()->SourcePin, Clock1->Output());
  EXPECT_EQ(Host1->Input->SourcePin, Host2->Output);
}

}  // namespace
}  // namespace plexa::test
