/*
 * Checks the clock, the progress bar and the label joined by their pins, without waiting for real
 * time. A typical test links the pins, starts the clock through Loaded or by assigning a handler,
 * advances the widget set one timer interval per tick, and reads the result from the caption, the
 * position and the counter. Other cases send straight into the sink pins, free linked components
 * one after the other, or create the components through the class registry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/widgetsets/headless/HeadlessWidgetSet.h>
#include <plexa/testcomponents/STestComponent.h>

namespace plexa {
namespace {

// A form built in code holding one clock, one progress bar and one label, on a headless widget
// set whose clock the tests advance.
class ComponentsTest : public ::testing::Test {
 protected:
  ComponentsTest() {
    Clock = cp::TComponent::Create<TSTestClockComponent>(Form);
    Bar = cp::TComponent::Create<TSTestProgressComponent>(Form);
    Label = cp::TComponent::Create<TSTestLabelComponent>(Form);
    Bar->SetParent(Form);
    Label->SetParent(Form);
    Clock->SetInterval(20);
  }
  // Runs before the members are destroyed, so the form goes while its widget set is still
  // installed.
  ~ComponentsTest() override { cp::Free(Form); }

  // Connecting makes the clock's pin send 0 at once, so captions and positions set before this
  // call are overwritten. The label is linked first and is therefore sink 0.
  void Link() {
    ASSERT_TRUE(Label->Input()->Connect(Clock->Output()));
    ASSERT_TRUE(Bar->Input()->Connect(Clock->Output()));
  }
  // Matches the interval set in the constructor, so one call is one firing of the timer.
  void Tick() { WS.Advance(20); }

  // Declaration order matters: the widget set has to exist and be installed before Form is
  // created.
  cp::THeadlessWidgetSet WS;
  cp::TWidgetSetScope Installed{WS};
  cp::TForm* Form = cp::TCustomForm::CreateNew<cp::TForm>(cp::Application);
  TSTestClockComponent* Clock;
  TSTestProgressComponent* Bar;
  TSTestLabelComponent* Label;
};

// Records the label's caption each time the clock's own tick handler runs.
class TTickRecorder : public cp::TObject {
 public:
  void OnTimer(cp::TObject*) { Captions.push_back(Label->Caption()); }
  cp::TNotifyEvent Event() { return cp::TNotifyEvent::Bind<&TTickRecorder::OnTimer>(this); }
  TSTestLabelComponent* Label = nullptr;
  std::vector<std::string> Captions;
};

TEST_F(ComponentsTest, LinkedClockDrivesLabelAndBarThroughFullCycles) {
  // Neither start value is 0, so the checks after Link can only pass if the announcement arrived.
  Label->SetCaption("x");
  Bar->SetPosition(50);
  Link();
  EXPECT_EQ(Label->Caption(), "0");  // the link announcement sends 0
  EXPECT_EQ(Bar->Position(), 0);

  Clock->Loaded();  // as after reading a description: installs the empty handler and starts
  ASSERT_TRUE(Clock->Running());
  std::vector<int32_t> Sent;
  // Makes 205 ticks: two full cycles of 0 to 100, then 0, 1 and 2, which leaves the counter at 3.
  for (int I = 0; I < 2 * 101 + 3; ++I) {
    Tick();
    ASSERT_EQ(Label->Caption(), std::to_string(Bar->Position())) << "tick " << I;
    Sent.push_back(Bar->Position());
  }
  for (size_t I = 0; I < Sent.size(); ++I) EXPECT_EQ(Sent[I], static_cast<int32_t>(I % 101)) << I;
  EXPECT_EQ(Clock->Counter, static_cast<int32_t>(Sent.size() % 101));
}

TEST_F(ComponentsTest, ClockCreatedByCodeWithoutAHandlerDoesNotTick) {
  Link();
  Label->SetCaption("idle");
  // Long enough for 50 ticks if the timer were running.
  WS.Advance(1000);
  EXPECT_FALSE(Clock->Running());
  EXPECT_EQ(Clock->Counter, 0);
  EXPECT_EQ(Label->Caption(), "idle");
}

TEST_F(ComponentsTest, AHandlerSetBeforeLoadedStaysAndRunsAfterTheValueWasSent) {
  Link();
  TTickRecorder Recorder;
  Recorder.Label = Label;
  Clock->SetOnTimer(Recorder.Event());
  Clock->Loaded();
  EXPECT_EQ(Clock->OnTimer(), Recorder.Event());
  for (int I = 0; I < 3; ++I) Tick();
  // Each caption already shows the value of its own tick, which proves that sending comes before
  // the handler.
  EXPECT_EQ(Recorder.Captions, (std::vector<std::string>{"0", "1", "2"}));
}

TEST_F(ComponentsTest, InDesignModeEveryTickSendsZeroWhileTheCounterAdvances) {
  Link();
  Form->SetDesigning(true);
  Clock->Loaded();
  EXPECT_FALSE(Clock->OnTimer());  // no handler installed at design time
  EXPECT_FALSE(Clock->Running());

  TTickRecorder Recorder;
  Recorder.Label = Label;
  // Loaded installed nothing in design mode, so this assignment is what makes the clock tick.
  Clock->SetOnTimer(Recorder.Event());
  for (int I = 0; I < 5; ++I) {
    // Reset before every tick, so that a 0 left from the tick before cannot pass for a new one.
    Label->SetCaption("x");
    Tick();
    EXPECT_EQ(Label->Caption(), "0");
  }
  EXPECT_EQ(Clock->Counter, 5);
}

TEST_F(ComponentsTest, AnUnlinkedClockStillAdvances) {
  Clock->Loaded();
  // The first 101 ticks send 0 to 100 and bring the counter back to 0; the other two leave it at
  // 2.
  for (int I = 0; I < 103; ++I) Tick();
  EXPECT_EQ(Clock->Counter, 2);
}

// Fails once when it receives Poison.
class TFailingSinkOwner : public cp::TComponent {
 public:
  using cp::TComponent::TComponent;
  // The value is recorded before the throw, so a failed delivery shows in Received too. Failed
  // lets the second attempt with the same value through.
  void Receive(int32_t Value) {
    Received.push_back(Value);
    if (Value == Poison && !Failed) {
      Failed = true;
      throw cp::EInvalidOperation("cannot take " + std::to_string(Value));
    }
  }
  int32_t Poison = 2;
  bool Failed = false;
  std::vector<int32_t> Received;
};

TEST_F(ComponentsTest, AnErrorWhileSendingIsReportedAndTheNextTickSendsTheSameValue) {
  auto* Owner = new TFailingSinkOwner(Form);
  // Sink is a local, so it is destroyed at the end of the test body, before the fixture frees the
  // form.
  TTestSinkPin Sink(Owner, TTestIntegerEvent::Bind<&TFailingSinkOwner::Receive>(Owner), nullptr);
  ASSERT_TRUE(Sink.Connect(Clock->Output()));
  Clock->Loaded();
  testing::internal::CaptureStderr();
  for (int I = 0; I < 4; ++I) Tick();
  std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_NE(Err.find("cannot take 2"), std::string::npos) << Err;
  // The third tick throws out of SendData before the counter moves, so the fourth sends 2 again.
  EXPECT_EQ(Owner->Received, (std::vector<int32_t>{0, 0, 1, 2, 2}));  // link, ticks 0 1 2(fails) 2
  EXPECT_TRUE(Clock->Running());
}

TEST_F(ComponentsTest, LabelTexts) {
  struct TCase {
    bool IsFloat;
    double Value;
    const char* Text;
  };
  // A double holds every 32-bit integer exactly, so one Value field serves both kinds and
  // 2147483647 survives the cast back.
  const TCase Cases[] = {
      {false, -5, "-5"},
      {false, 2147483647, "2147483647"},
      {false, 0, "0"},
      {true, 0.5, "0.5"},
      {true, 0.1, "0.100000001490116"},  // the single nearest 0.1, widened exactly
      {true, -1e20, "-1.00000002004088E20"},
  };
  for (const TCase& C : Cases) {
    if (C.IsFloat)
      Label->Input()->SendFloat(static_cast<float>(C.Value));
    else
      Label->Input()->SendInteger(static_cast<int32_t>(C.Value));
    EXPECT_EQ(Label->Caption(), C.Text);
  }
}

TEST_F(ComponentsTest, ProgressBarTakesEveryValueAndClampsToItsRange) {
  Bar->Input()->SendInteger(37);
  EXPECT_EQ(Bar->Position(), 37);
  Bar->Input()->SendInteger(250);
  EXPECT_EQ(Bar->Position(), 100);
  Bar->Input()->SendInteger(-3);
  EXPECT_EQ(Bar->Position(), 0);
}

TEST_F(ComponentsTest, FreeingEitherEndLeavesNoLinkToAFreedPin) {
  Link();
  Bar->Free();  // a sink first
  // Only the bar's link is gone; the label is still connected and receives the 9 below.
  ASSERT_EQ(Clock->Output()->SinkCount(), 1);
  EXPECT_EQ(Clock->Output()->SinkAt(0), Label->Input());
  Clock->Output()->SendData(9, 0);
  EXPECT_EQ(Label->Caption(), "9");

  Clock->Free();  // then the source
  EXPECT_FALSE(Label->Input()->IsConnected());
  EXPECT_EQ(Label->Input()->GetSourcePin(), nullptr);
  // Sending through a sink that has lost its source does nothing and answers with an empty result.
  EXPECT_TRUE(Label->Input()->SendData(1, 0).Empty());
}

TEST(TestComponentClassesTest, RegisteredClassesCreateComponentsWithTheirPins) {
  RegisterTestComponents();
  cp::TComponent Owner(nullptr);
  for (const char* Name :
       {"TSTestClockComponent", "TSTestProgressComponent", "TSTestLabelComponent"}) {
    const cp::TClassInfo& C = cp::FindClass(Name);
    ASSERT_NE(C.Create, nullptr) << Name;
    cp::TComponent* Made = C.Create(&Owner);
    EXPECT_EQ(Made->ClassName(), Name);
    const cp::TPropInfo* Pin =
        cp::GetPropInfo(C, Made->Is<TSTestClockComponent>() ? "Output" : "Input");
    ASSERT_NE(Pin, nullptr) << Name;
    EXPECT_EQ(Pin->Kind, cp::tkClass);
    auto* P = dynamic_cast<TPXPin*>(cp::GetObjectProp(*Made, *Pin));
    ASSERT_NE(P, nullptr) << Name;
    // The owner check shows that a component made through the registry ran the constructor that
    // builds its pin.
    EXPECT_EQ(P->OwnerComponent, Made);
  }
}

}  // namespace
}  // namespace plexa
