/*
 * Exercises an application object's life: creating forms, running, closing and ending. Fixture
 * tests drive closing from a timer bound to TCloser and collect events in a vector through Log.
 * The ProgramTest cases run whole programs through RunProgramWith. Where the order reaches into
 * static destruction, they run in a child process and write to stderr, since a vector could not be
 * inspected after that process has exited. A test that sets Log must clear it before its vector
 * goes, because witnesses note from their destructors.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/forms/Program.h>
#include <plexa/platform/forms/Resources.h>
#include <plexa/platform/forms/Timer.h>
#include <plexa/platform/forms/tests/FormsFixture.h>

namespace cp {
namespace {

std::vector<std::string>* Log = nullptr;
// Does nothing while Log is null, so a witness destroyed outside a recording test has no effect.
void Note(const std::string& S) {
  if (Log) Log->push_back(S);
}

// Sees, while it is constructed, whether the caller's variable already points at it.
class TProbe : public TComponent {
  CP_CLASS(TProbe, TComponent)
 public:
  explicit TProbe(TComponent* AOwner);
  bool ReferenceSetInConstructor = false;
};
// Lives at namespace scope so that the constructor can compare the caller's variable with its own
// address while CreateForm is still working.
TProbe* ProbeRef = nullptr;
bool FailProbe = false;
TProbe::TProbe(TComponent* AOwner) : TComponent(AOwner) {
  // True only when CreateForm stored the new object's address in the variable before running this
  // constructor.
  ReferenceSetInConstructor = ProbeRef == this;
  // By now the TComponent part is complete and has its owner, so the throw also unwinds that part;
  // the test then checks that the owner's count is unchanged.
  if (FailProbe) throw EInvalidOperation("probe failed");
}

// A form class the program carries no description for.
class TNoResourceForm : public TForm {
  CP_CLASS(TNoResourceForm, TForm)
 public:
  using TForm::TForm;
};

// Notes its destruction, and whether its form was still listed by the screen then.
class TWitness : public TComponent {
  CP_CLASS(TWitness, TComponent)
 public:
  using TComponent::TComponent;
  // Runs before the TComponent destructor, so Name still answers. A count of -1 means Screen
  // itself was gone, which differs from 0, an empty list.
  ~TWitness() override {
    Note(Name() +
         " destroyed, forms listed: " + std::to_string(Screen ? Screen->CustomFormCount() : -1) +
         ", modules listed: " + std::to_string(Screen ? Screen->DataModuleCount() : -1));
  }
};

class TCloser : public TObject {
 public:
  // Closes Target on the Ticks-th tick.
  void Tick(TObject*) {
    // Tests for equality, so Close is called once even when the timer goes on ticking. With Ticks
    // left at 0 the first tick already counts 1, and the timer ticks without closing anything.
    if (++Count == Ticks) Target->Close();
  }
  void OnClose(TObject*, TCloseAction& Action) {
    Note("OnClose");
    // The answer goes back through the reference, so a test picks the form's fate by setting
    // NextAction before it calls Close.
    Action = NextAction;
  }
  TCustomForm* Target = nullptr;
  int Ticks = 0;
  int Count = 0;
  TCloseAction NextAction = caHide;
};

}  // namespace

// The definitions stand outside the unnamed namespace but in cp, which encloses it. The local
// static is built on the first call, so no order of static initialisation between files matters.
const TClassInfo& TProbe::StaticClass() {
  static const TClassInfo Info = TClassDef<TProbe>("TProbe").Build();
  return Info;
}
const TClassInfo& TNoResourceForm::StaticClass() {
  static const TClassInfo Info = TClassDef<TNoResourceForm>("TNoResourceForm").Build();
  return Info;
}
const TClassInfo& TWitness::StaticClass() {
  static const TClassInfo Info = TClassDef<TWitness>("TWitness").Build();
  return Info;
}

namespace {

class ApplicationTest : public FormsFixture {
 protected:
  std::vector<std::string> Notes;
  TCloser Closer;
  void SetUp() override { Log = &Notes; }
  // Runs before Notes is destroyed, so anything freed after this finds no log rather than a dead
  // vector.
  void TearDown() override { Log = nullptr; }

  // The Closer parameter hides the fixture's member, so the caller says which closer is used.
  // Application owns the timer; at 20 ms a tick, Ticks = 3 closes the form at 60 ms.
  TTimer* CloseAfter(TCustomForm* Form, TCloser& Closer, int Ticks) {
    Closer.Target = Form;
    Closer.Ticks = Ticks;
    auto* T = TComponent::Create<TTimer>(Application);
    T->SetInterval(20);
    T->SetOnTimer(TNotifyEvent::Bind<&TCloser::Tick>(&Closer));
    return T;
  }
};

TEST_F(ApplicationTest, CreateFormSetsTheVariableBeforeTheConstructorRuns) {
  Application->CreateForm(ProbeRef);
  ASSERT_NE(ProbeRef, nullptr);
  EXPECT_TRUE(ProbeRef->ReferenceSetInConstructor);
  EXPECT_EQ(ProbeRef->Owner(), Application);
  EXPECT_EQ(Application->MainForm(), nullptr);  // not a form

  TForm* First = nullptr;
  TForm* Second = nullptr;
  Application->CreateForm(First);
  Application->CreateForm(Second);
  // The probe was created first but is not a form, so the first real form becomes the main form
  // and the second leaves it in place.
  EXPECT_EQ(Application->MainForm(), First);
  EXPECT_EQ(Screen->CustomFormCount(), 2);
  EXPECT_EQ(Screen->CustomForms(1), Second);

  FailProbe = true;
  TProbe* Kept = ProbeRef;
  // The variable still points at the first probe here. A failed creation sets it to null instead
  // of restoring the old value, which is why Kept holds the earlier address.
  EXPECT_THROW(Application->CreateForm(ProbeRef), EInvalidOperation);
  FailProbe = false;
  EXPECT_EQ(ProbeRef, nullptr);
  // The three are Kept, First and Second; the failed probe has left its owner's list.
  EXPECT_EQ(Application->ComponentCount(), 3);
  EXPECT_EQ(Application->Components(0), Kept);
}

TEST_F(ApplicationTest, FormWithoutDescriptionRaisesAClearErrorAndLeavesNothing) {
  TNoResourceForm* Form = nullptr;
  // Caught by hand because the message is checked too: it carries the class name in upper case.
  try {
    Application->CreateForm(Form);
    FAIL() << "no error";
  } catch (const EResNotFound& E) {
    EXPECT_STREQ(E.what(), "Resource TNORESOURCEFORM not found");
  }
  EXPECT_EQ(Form, nullptr);
  EXPECT_EQ(Screen->CustomFormCount(), 0);
  EXPECT_EQ(Application->ComponentCount(), 0);
  EXPECT_EQ(Application->MainForm(), nullptr);
  // Looking the resource up directly raises the same error type, so CreateForm's error matches
  // that of the plain lookup.
  EXPECT_THROW(LoadResource("TNoResourceForm"), EResNotFound);

  // Built in code instead, the same class needs no description.
  auto* Built = TCustomForm::CreateNew<TNoResourceForm>(Application);
  EXPECT_EQ(Screen->CustomForms(0), Built);
}

TEST_F(ApplicationTest, ScreenListsFormsAndModulesUntilTheirComponentsAreFreed) {
  auto* A = TComponent::Create<TForm>(Application);
  auto* M = TComponent::Create<TDataModule>(Application);
  auto* B = TComponent::Create<TForm>(A);  // a form owned by a form is listed too
  EXPECT_EQ(Screen->CustomFormCount(), 2);
  EXPECT_EQ(Screen->CustomForms(0), A);
  EXPECT_EQ(Screen->CustomForms(1), B);
  ASSERT_EQ(Screen->DataModuleCount(), 1);
  EXPECT_EQ(Screen->DataModules(0), M);
  EXPECT_THROW(Screen->DataModules(1), EListError);

  TComponent::Create<TWitness>(M)->SetName("InModule");
  TComponent::Create<TWitness>(B)->SetName("InB");
  // The module leaves the screen's list before its components are destroyed, while both forms are
  // still listed: forms 2, modules 0.
  M->Free();
  // Freeing A frees B as well, since A owns it. Both have left the list by the time B's witness is
  // destroyed, hence forms 0.
  A->Free();
  EXPECT_EQ(Notes,
            (std::vector<std::string>{"InModule destroyed, forms listed: 2, modules listed: 0",
                                      "InB destroyed, forms listed: 0, modules listed: 0"}));
}

TEST_F(ApplicationTest, ClosingTheMainFormEndsRun) {
  TForm* Main = nullptr;
  Application->CreateForm(Main);
  Main->SetOnClose(TCloseEvent::Bind<&TCloser::OnClose>(&Closer));
  CloseAfter(Main, Closer, 3);
  EXPECT_FALSE(Main->Visible());
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Closer.Count, 3);
  // Three ticks of 20 ms each: the loop ended on the tick that closed the form and did not run on
  // to a fourth.
  EXPECT_EQ(WS.Now(), 60);
  EXPECT_TRUE(Main->Visible());  // shown by Run, still there until the exit step
  EXPECT_TRUE(Main->HandleAllocated());
  EXPECT_EQ(Notes, (std::vector<std::string>{"OnClose"}));
  // Runs the exit step by hand. It frees what Application owns, the timer from CloseAfter
  // included, so both counts drop to 0.
  DoneApplication();
  EXPECT_EQ(Screen->CustomFormCount(), 0);
  EXPECT_EQ(Application->ComponentCount(), 0);
}

TEST_F(ApplicationTest, CloseActionsOfOtherFormsAndOfAMainFormKeptOpen) {
  TForm* Main = nullptr;
  TForm* Other = nullptr;
  Application->CreateForm(Main);
  Application->CreateForm(Other);
  TCloser OtherCloser;
  Other->SetOnClose(TCloseEvent::Bind<&TCloser::OnClose>(&OtherCloser));
  Other->Show();
  OtherCloser.NextAction = caHide;
  // Hiding a form that is not the main form leaves the program running.
  Other->Close();
  EXPECT_FALSE(Other->Visible());
  EXPECT_FALSE(Application->Terminated());
  OtherCloser.NextAction = caFree;
  // The form is already hidden, yet Close still asks OnClose and acts on caFree.
  Other->Close();
  EXPECT_EQ(Screen->CustomFormCount(), 2);  // freed from the loop, not at once
  // Runs the waiting round of posted work, in which the form is freed. That also ends its binding
  // to OtherCloser, a local of this test.
  Application->ProcessMessages();
  EXPECT_EQ(Screen->CustomFormCount(), 1);

  // caNone refuses the close, so even the main form does not end the program; the same form closed
  // with caHide does.
  Closer.NextAction = caNone;
  Main->SetOnClose(TCloseEvent::Bind<&TCloser::OnClose>(&Closer));
  Main->Close();
  EXPECT_FALSE(Application->Terminated());
  Closer.NextAction = caHide;
  Main->Close();
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(ApplicationTest, RunWithoutWidgetSetRaises) {
  SetWidgetSet(nullptr);
  EXPECT_THROW(Application->Run(), EInvalidOperation);
}

TEST_F(ApplicationTest, HandleExceptionReportsWithoutRaising) {
  testing::internal::CaptureStderr();
  try {
    throw std::runtime_error("plain failure");
  } catch (...) {
    Application->HandleException(nullptr);
  }
  try {
    throw 42;
  } catch (...) {
    // An int carries no message, so the report falls back to a fixed text.
    HandleException(nullptr);
  }
  Application->HandleException(nullptr);  // nothing being handled: nothing to say
  // Two lines for three calls: the last call, made outside a handler, adds nothing.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "plain failure\nUnknown error\n");
}

// The program's order from start to end, up to static teardown.
struct TStaticWitness {
  // Runs during std::exit, when objects of static storage are destroyed, and so marks the end of
  // the sequence the tests compare.
  ~TStaticWitness() { std::fputs("static teardown\n", stderr); }
};

const TUnit ProbeUnit{"Probe", [] { std::fputs("unit initialised\n", stderr); },
                      [] { std::fputs("unit finalised\n", stderr); }};

class TLoud : public TObject {
 public:
  void Destroyed(TObject*) { std::fputs("form destroyed\n", stderr); }
};

int RunClosingProgram() {
  // Constructed before the statics in the body, and therefore destroyed after them.
  static TStaticWitness Witness;
  return RunProgramWith({&HeadlessWidgetSetUnit}, {&ProbeUnit}, [] {
    // Static because the form outlives the body: it is destroyed in the exit step, after this
    // lambda has returned, and its OnDestroy then still calls Loud.
    static TCloser Closer;
    static TLoud Loud;
    Application->Initialize();
    TForm* Form = nullptr;
    Application->CreateForm(Form);
    Form->SetOnDestroy(TNotifyEvent::Bind<&TLoud::Destroyed>(&Loud));
    auto* Timer = TComponent::Create<TTimer>(Form);
    Closer.Target = Form;
    Closer.Ticks = 5;
    Timer->SetInterval(20);
    Timer->SetOnTimer(TNotifyEvent::Bind<&TCloser::Tick>(&Closer));
    Application->Run();
    std::fputs("run returned\n", stderr);
  });
}

TEST(ProgramTest, ExitStepDestroysFormsBeforeUnitsAndStaticTeardown) {
  // The program runs in a child process, so std::exit does not end the test run. The pattern is
  // anchored at both ends, so an additional or misplaced line fails the test.
  EXPECT_EXIT(
      std::exit(RunClosingProgram()), testing::ExitedWithCode(0),
      "^unit initialised\nrun returned\nform destroyed\nunit finalised\nstatic teardown\n$");
}

// A unit whose initialisation is interrupted by a request to terminate.
const TUnit SignalledUnit{"Signalled",
                          [] {
                            // raise returns only after the handler has run in this thread. The
                            // line printed next therefore shows that the signal did not end the
                            // process on the spot.
                            raise(SIGTERM);
                            std::fputs("signalled\n", stderr);
                          },
                          nullptr};

int RunSignalledProgram() {
  static TStaticWitness Witness;
  // SignalledUnit comes first, so the request arrives while ProbeUnit has yet to be initialised;
  // the expected output shows that start-up still completes.
  int Code = RunProgramWith({&HeadlessWidgetSetUnit}, {&SignalledUnit, &ProbeUnit}, [] {
    static TLoud Loud;
    TForm* Form = nullptr;
    Application->CreateForm(Form);
    Form->SetOnDestroy(TNotifyEvent::Bind<&TLoud::Destroyed>(&Loud));
    // Ticks until something ends the program.
    static TCloser Ticking;
    // Ticks stays 0, so this closer never closes the form and Run can return only because of the
    // signal received earlier.
    Ticking.Target = Form;
    TComponent::Create<TTimer>(Form)->SetOnTimer(TNotifyEvent::Bind<&TCloser::Tick>(&Ticking));
    Application->Run();
    std::fputs("run returned\n", stderr);
  });
  // The struct keyword is needed because the function sigaction hides the type of the same name.
  struct sigaction Now {};
  // With a null new action the call only reads the current one, here after the program has ended.
  sigaction(SIGTERM, nullptr, &Now);
  if (Now.sa_handler == SIG_DFL) std::fputs("handler put back\n", stderr);
  return Code;
}

TEST(ProgramTest, ASignalDuringStartUpEndsTheProgramInOrderOnceItsLoopRuns) {
  EXPECT_EXIT(std::exit(RunSignalledProgram()), testing::ExitedWithCode(0),
              "^signalled\nunit initialised\nrun returned\nform destroyed\nunit "
              "finalised\nhandler put back\nstatic teardown\n$");
}

TEST(ProgramTest, ExitStepDestroysTheFormsComponentsWhileUnitsStand) {
  std::vector<std::string> Notes;
  // There is no fixture here, so the log is set by hand and cleared again before Notes goes out of
  // scope.
  Log = &Notes;
  int Code = RunProgramWith({&HeadlessWidgetSetUnit}, {}, [] {
    TForm* Form = nullptr;
    Application->CreateForm(Form);
    TComponent::Create<TWitness>(Form)->SetName("OnForm");
    EXPECT_TRUE(WidgetSet() && WidgetSet() == HeadlessWidgetSet());
    // The body returns without calling Run; the exit step must still destroy the form, and the
    // exit code is 0.
    Note("body done");
  });
  Log = nullptr;
  EXPECT_EQ(Code, 0);
  // The counts are 0 and not -1, so Screen still existed when the form's component was destroyed,
  // although the form had already left its list.
  EXPECT_EQ(Notes, (std::vector<std::string>{
                       "body done", "OnForm destroyed, forms listed: 0, modules listed: 0"}));
  EXPECT_EQ(Application, nullptr);
  EXPECT_EQ(WidgetSet(), nullptr);
  EXPECT_EQ(HeadlessWidgetSet(), nullptr);
}

TEST(ProgramTest, ErrorEscapingTheBodyIsReportedAndTheProgramStillEnds) {
  testing::internal::CaptureStderr();
  int Code = RunProgramWith({&HeadlessWidgetSetUnit}, {&ProbeUnit}, [] {
    TNoResourceForm* Form = nullptr;
    // TNoResourceForm has no description, so this raises and the error leaves the body.
    Application->CreateForm(Form);
  });
  EXPECT_EQ(Code, 1);
  // The message comes before the unit's last line: the error is reported first and the units are
  // still finalised.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "unit initialised\nResource TNORESOURCEFORM not found\nunit finalised\n");
}

}  // namespace
}  // namespace cp
