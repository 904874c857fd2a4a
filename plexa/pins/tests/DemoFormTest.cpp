// Links stored in descriptions of a form like the demonstration's: the names of its pins, what
// is pending after each component while it is read, the stored bytes, writing and reading back,
// and the names that do not resolve.
#include <cstring>
#include <string>
#include <vector>

#include <plexa/pins/tests/DemoForm.h>
#include <plexa/platform/streaming/Reader.h>
#include <plexa/platform/streaming/Writer.h>

namespace plexa::test {
namespace {

using Log = std::vector<std::string>;

std::string Names(const cp::TStringList& L) {
  std::string R;
  for (int32_t I = 0; I < L.Count(); ++I) R += (I ? " " : "") + L.Strings(I);
  return R;
}

std::vector<uint8_t> Ident(const std::string& S) {
  std::vector<uint8_t> R(S.size() + 2);
  R[0] = 0x07;
  R[1] = static_cast<uint8_t>(S.size());
  std::copy(S.begin(), S.end(), R.begin() + 2);
  return R;
}

template <class F>
std::vector<uint8_t> Written(F Write) {
  cp::TMemoryStream M;
  cp::TWriter W(M);
  Write(W);
  return M.Bytes();
}

bool Contains(const std::vector<uint8_t>& Hay, const std::vector<uint8_t>& Needle) {
  return std::search(Hay.begin(), Hay.end(), Needle.begin(), Needle.end()) != Hay.end();
}

class DemoFormTest : public DescriptionFixture {
 protected:
  // Checks the demonstration's links: the clock serves the label, then the progress bar.
  static void ExpectDemoLinks(TPinDemoForm* F) {
    TTestSourcePin* Out = F->STestClockComponent1->Output();
    ASSERT_EQ(Out->SinkCount(), 2);
    EXPECT_EQ(Out->SinkAt(0), F->STestLabelComponent1->Input());
    EXPECT_EQ(Out->SinkAt(1), F->STestProgressComponent1->Input());
    EXPECT_EQ(F->STestLabelComponent1->Input()->GetSourcePin(), Out);
    EXPECT_EQ(F->STestProgressComponent1->Input()->GetSourcePin(), Out);
  }
};

TEST_F(DemoFormTest, PathNamesAndCandidatesOfTheDemoForm) {
  auto* F = cp::TCustomForm::CreateNew<TPinDemoForm>(cp::Application);
  Forms.push_back(F);
  F->SetName("Form1");
  auto* Label = cp::TComponent::Create<TSTestLabelComponent>(F);
  Label->SetName("STestLabelComponent1");
  auto* Bar = cp::TComponent::Create<TSTestProgressComponent>(F);
  Bar->SetName("STestProgressComponent1");
  cp::TStringList L;
  CollectPinsInRoot(L, Label->Input(), ".", true, true);
  EXPECT_EQ(L.Count(), 0);  // no clock yet

  auto* Clock = cp::TComponent::Create<TLoggedClock>(F);
  Clock->SetName("STestClockComponent1");
  EXPECT_EQ(PinPathName(Label->Input(), ".", false, true), LabelInput);
  EXPECT_EQ(PinPathName(Clock->Output(), ".", false, true), ClockOutput);
  EXPECT_EQ(PinPathName(nullptr, ".", false, true), "(Disconnected)");

  ListPinProperties(Clock, "TPXPin", L, true);
  EXPECT_EQ(Names(L), "Output");  // listed, but refused below: a source links only with sinks
  L.Clear();
  CollectPinsInRoot(L, Clock->Output(), ".", true, true);
  EXPECT_EQ(Names(L), std::string(LabelInput) + " " + BarInput);
  EXPECT_EQ(L.Objects(0), Label->Input());
  EXPECT_EQ(L.Objects(1), Bar->Input());
  L.Clear();
  CollectPinsInRoot(L, Label->Input(), ".", true, true);
  EXPECT_EQ(Names(L), ClockOutput);
  L.Clear();
  CollectPinsFrom(L, F, Label->Input(), ".", true, "Form1", true);
  EXPECT_EQ(Names(L), std::string("Form1.") + ClockOutput);
  EXPECT_EQ(L.Objects(0), Clock->Output());
}

// Probes between the components note what is pending; the clock notes what it sends.
struct TReadCase {
  const char* Name;
  std::string Text;
  Log WhileReading;
  Log OnFirstAccess;  // what the first look at the links after reading adds
};

TEST_F(DemoFormTest, ReadingLinksEachPairOnceWhicheverSideIsReadFirst) {
  const std::string LP = std::string("STestLabelComponent1(") + ClockOutput + ")";
  const std::string BP = std::string("STestProgressComponent1(") + ClockOutput + ")";
  const std::string Linked = "clock: STestLabelComponent1 STestProgressComponent1";
  const std::string Sent[] = {"send 0 to STestLabelComponent1",
                              "send 0 to STestProgressComponent1"};
  const TReadCase Cases[] = {
      {"stored on both sides, sinks first (the demonstration)",
       FormHead() + LabelObject(ClockOutput) + ProbeObject(1) + BarObject(ClockOutput) +
           ProbeObject(2) + ClockObject(BothSinks) + ProbeObject(3) + "end\n",
       {"step 1: sinks: " + LP + "; sources:; clock: none",
        "step 2: sinks: " + LP + " " + BP + "; sources:; clock: none", Sent[0], Sent[1],
        "step 3: sinks:; sources:; " + Linked},
       {}},
      {"stored by the sinks only",
       FormHead() + LabelObject(ClockOutput) + ProbeObject(1) + BarObject(ClockOutput) +
           ProbeObject(2) + ClockObject("") + ProbeObject(3) + "end\n",
       {"step 1: sinks: " + LP + "; sources:; clock: none",
        "step 2: sinks: " + LP + " " + BP + "; sources:; clock: none",
        "step 3: sinks: " + LP + " " + BP + "; sources:; clock: -"},
       {Sent[0], Sent[1]}},
      {"stored by the clock only",
       FormHead() + LabelObject("") + ProbeObject(1) + BarObject("") + ProbeObject(2) +
           ClockObject(BothSinks) + ProbeObject(3) + "end\n",
       {"step 1: sinks:; sources:; clock: none", "step 2: sinks:; sources:; clock: none", Sent[0],
        Sent[1], "step 3: sinks:; sources:; " + Linked},
       {}},
      {"stored on both sides, clock first",
       FormHead() + ClockObject(BothSinks) + ProbeObject(1) + LabelObject(ClockOutput) +
           ProbeObject(2) + BarObject(ClockOutput) + ProbeObject(3) + "end\n",
       {"step 1: sinks:; sources: STestClockComponent1(" + std::string(LabelInput) + " " +
            BarInput + "); clock: -",
        Sent[0],
        "step 2: sinks:; sources: STestClockComponent1(" + std::string(BarInput) +
            "); clock: STestLabelComponent1",
        Sent[1], "step 3: sinks:; sources:; " + Linked},
       {}},
  };
  for (const TReadCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TStateProbe::Log.clear();
    TPinDemoForm* F = Read(C.Text);
    EXPECT_EQ(TStateProbe::Log, C.WhileReading);
    TStateProbe::Log.clear();
    ExpectDemoLinks(F);
    EXPECT_EQ(TStateProbe::Log, C.OnFirstAccess);
    EXPECT_TRUE(AllResolved);
    EXPECT_EQ(F->STestLabelComponent1->Caption(), "0");
    EXPECT_TRUE(F->STestClockComponent1->Running());  // started by Loaded
    Drop(F);
  }
}

TEST_F(DemoFormTest, TheDemoFormsStoredValuesAndTheirRoundTrip) {
  TPinDemoForm* F = Read(DemoText);
  ExpectDemoLinks(F);
  const std::vector<uint8_t> Source = Ident(ClockOutput);
  ASSERT_EQ(Source.size(), 2u + 27u);
  EXPECT_EQ(Source[1], 0x1B);
  EXPECT_EQ(Written([&](cp::TWriter& W) { F->STestLabelComponent1->Input()->WriteSourcePin(W); }),
            Source);
  EXPECT_EQ(
      Written([&](cp::TWriter& W) { F->STestProgressComponent1->Input()->WriteSourcePin(W); }),
      Source);
  std::vector<uint8_t> Sinks{0x01};
  for (const char* S : {LabelInput, BarInput})
    for (uint8_t B : Ident(S)) Sinks.push_back(B);
  Sinks.push_back(0x00);
  EXPECT_EQ(Sinks[2], 0x1A);
  EXPECT_EQ(Sinks[2 + 1 + 26 + 1], 0x1D);
  EXPECT_EQ(Written([&](cp::TWriter& W) { F->STestClockComponent1->Output()->WriteSinkPins(W); }),
            Sinks);

  // The whole form is written as it was read, and reads back with the same links.
  const std::vector<uint8_t> Stored = cp::WriteComponentToBytes(F);
  EXPECT_EQ(Text(Stored), DemoText);
  EXPECT_EQ(Stored, Bytes(DemoText));
  Drop(F);
  TStateProbe::Log.clear();
  F = Read(Text(Stored));
  ExpectDemoLinks(F);
  EXPECT_EQ(TStateProbe::Log.size(), 2u);  // one announcement per link
  EXPECT_EQ(cp::WriteComponentToBytes(F), Stored);
}

TEST_F(DemoFormTest, ASinkStillPendingIsStoredAsDisconnectedAndReadsBackPending) {
  TPinDemoForm* F = Read(FormHead() + LabelObject(ClockOutput) + "end\n");
  TTestComboSinkPin* In = F->STestLabelComponent1->Input();
  EXPECT_EQ(In->PendingSourceName, ClockOutput);
  EXPECT_TRUE(In->HasSourcePinToStore());
  EXPECT_EQ(Written([&](cp::TWriter& W) { In->WriteSourcePin(W); }), Ident("(Disconnected)"));
  const std::vector<uint8_t> Stored = cp::WriteComponentToBytes(F);
  Drop(F);

  F = Read(Text(Stored));
  In = F->STestLabelComponent1->Input();
  EXPECT_EQ(In->PendingSourceName, "(Disconnected)");
  ASSERT_EQ(PendingSinks->Count(), 1);
  EXPECT_EQ((*PendingSinks)[0], In);
  // No candidate bears that name, not even once a clock exists.
  auto* Clock = cp::TComponent::Create<TLoggedClock>(F);
  Clock->SetName("STestClockComponent1");
  EXPECT_FALSE(In->IsConnected());
  EXPECT_EQ(In->PendingSourceName, "(Disconnected)");
}

TEST_F(DemoFormTest, APathTooLongForAnIdentifierIsRefusedWhenWritten) {
  TPinDemoForm* F = Read(FormHead() + ClockObject("") + "end\n");
  auto* Label = cp::TComponent::Create<TSTestLabelComponent>(F);
  Label->SetName(std::string(250, 'L'));  // its pin's path has 256 bytes
  ASSERT_TRUE(Label->Input()->Connect(F->STestClockComponent1->Output()));
  EXPECT_THROW(cp::WriteComponentToBytes(F), cp::EWriteError);
}

struct TIdentCase {
  const char* Name;
  std::string Text;
  bool LabelLinked;
  std::string Pending;  // PendingState() after reading and a look at the links
  std::string Stored;   // the clock's stored SinkPins, as text ("" when not stored)
};

TEST_F(DemoFormTest, NilAndEmptyIdentifiersOnBothKinds) {
  const std::string Clock = ClockObject(std::string("(\n      ") + LabelInput + ")");
  const TIdentCase Cases[] = {
      // The clock links the label before the label's own value is read.
      {"a sink reading nil keeps its link", FormHead() + Clock + LabelObject("nil") + "end\n", true,
       "sinks:; sources:", "(\n      STestLabelComponent1.Input)"},
      {"a sink reading an empty name drops its link",
       FormHead() + Clock + LabelObject("i''") + "end\n", false, "sinks:; sources:", ""},
      {"an empty list of sinks reads as no links",
       FormHead() + LabelObject("") + ClockObject("()") + "end\n", false, "sinks:; sources:", ""},
      {"a source reading an empty name changes nothing",
       FormHead() + LabelObject("") + ClockObject("(\n      i'')") + "end\n", false,
       "sinks:; sources:", ""},
      // nil names no pin: no candidate matches it, so it stays pending, and pending names are
      // not written.
      {"a source reading nil keeps it pending",
       FormHead() + LabelObject("") + ClockObject("(\n      nil)") + "end\n", false,
       "sinks:; sources: STestClockComponent1(nil)", "()"},
  };
  for (const TIdentCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPinDemoForm* F = Read(C.Text);
    TTestSourcePin* Out = F->STestClockComponent1->Output();
    EXPECT_EQ(F->STestLabelComponent1->Input()->IsConnected(), C.LabelLinked);
    EXPECT_EQ(Out->SinkCount(), C.LabelLinked ? 1 : 0);
    EXPECT_EQ(F->STestLabelComponent1->Input()->PendingSourceName, "");
    EXPECT_EQ(PendingState(), C.Pending);
    const std::string Written = Text(cp::WriteComponentToBytes(F));
    const size_t At = Written.find("Output.SinkPins = ");
    if (C.Stored.empty()) {
      EXPECT_EQ(At, std::string::npos) << Written;
    } else {
      ASSERT_NE(At, std::string::npos) << Written;
      EXPECT_EQ(Written.substr(At + 18, C.Stored.size()), C.Stored) << Written;
    }
    Drop(F);
  }
}

TEST_F(DemoFormTest, PendingSinkNamesThatDifferInLetterCaseAreHeldOnceInTheFormReadFirst) {
  const std::string Lower = "stestlabelcomponent1.INPUT";
  const std::pair<std::string, bool> Cases[] = {{LabelInput + ("\n      " + Lower), true},
                                                {Lower + "\n      " + LabelInput, false}};
  for (const auto& [Names, Links] : Cases) {
    SCOPED_TRACE(Names);
    TPinDemoForm* F = Read(FormHead() + ClockObject("(\n      " + Names + ")") + ProbeObject(1) +
                           LabelObject("") + "end\n");
    const std::string Held = Links ? LabelInput : Lower;
    EXPECT_EQ(TStateProbe::Log.at(0),
              "step 1: sinks:; sources: STestClockComponent1(" + Held + "); clock: -");
    // Only the exact name finds the label.
    EXPECT_EQ(F->STestLabelComponent1->Input()->IsConnected(), Links);
    EXPECT_EQ(PendingSources->Count(), Links ? 0 : 1);
    Drop(F);
    TStateProbe::Log.clear();
  }
}

TEST_F(DemoFormTest, ANameWithARootsNameMatchesOnlyInThatRootsPass) {
  TPinDemoForm* F1 = Read(FormHead() + ClockObject("") + "end\n");
  cp::Screen->RemoveForm(F1);  // passes do not search it for now
  const std::string Qualified = std::string("Form1.") + ClockOutput;
  TPinDemoForm* F2 = Read(FormHead("Form2") + LabelObject(Qualified) + "end\n");
  TTestComboSinkPin* In = F2->STestLabelComponent1->Input();
  EXPECT_FALSE(In->IsConnected());
  EXPECT_EQ(In->PendingSourceName, Qualified);

  cp::Screen->AddForm(F1);
  EXPECT_TRUE(In->IsConnected());
  EXPECT_EQ(In->SourcePin, F1->STestClockComponent1->Output());
  // Across roots both ends are stored with the other root's name.
  EXPECT_EQ(In->SourcePathName(true), Qualified);
  EXPECT_EQ(F1->STestClockComponent1->Output()->SinkPathName(0, true),
            std::string("Form2.") + LabelInput);
  const std::vector<uint8_t> Stored = cp::WriteComponentToBytes(F2);
  EXPECT_TRUE(Contains(Stored, Ident(Qualified)));
  Drop(F2);
  F2 = Read(Text(Stored));
  EXPECT_EQ(F2->STestLabelComponent1->Input()->GetSourcePin(), F1->STestClockComponent1->Output());

  // A name without a root's name is looked up in the pin's own root only.
  TPinDemoForm* F3 = Read(FormHead("Form3") + LabelObject(ClockOutput) + "end\n");
  EXPECT_FALSE(F3->STestLabelComponent1->Input()->IsConnected());
  EXPECT_EQ(F3->STestLabelComponent1->Input()->PendingSourceName, ClockOutput);
}

// A heating control for a thermometer (the demonstration's clock) to feed, as a data module
// holds them: it notes every value its sink pin receives.
class TThermostat : public cp::TComponent {
  CP_CLASS(TThermostat, cp::TComponent)

 public:
  explicit TThermostat(cp::TComponent* AOwner)
      : cp::TComponent(AOwner),
        Input(new TTestSinkPin(this, TTestIntegerEvent::Bind<&TThermostat::Take>(this), {})) {}
  ~TThermostat() override { cp::FreeAndNil(Input); }
  void Take(int32_t Value) { Readings.push_back(Value); }
  TTestSinkPin* GetInput() const { return Input; }
  void SetInput(TTestSinkPin* Value) { Input->Assign(Value); }

  TTestSinkPin* Input;
  std::vector<int32_t> Readings;
};

}  // namespace

const cp::TClassInfo& TThermostat::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TThermostat>("TThermostat")
                                         .Class("Input", &TThermostat::GetInput, &TThermostat::SetInput)
                                         .Build();
  return Info;
}

namespace {

// A copy of a root, written and read into another root, links among its own components; the
// original keeps its links and its values, whether the roots have names or not. A root without
// a name offers no candidates to pins of other roots: their names could not tell it apart.
TEST_F(DemoFormTest, ACopyOfARootLinksWithinItselfAndLeavesTheOriginalAlone) {
  cp::RegisterClass(TThermostat::StaticClass());
  cp::RegisterClass(TLoggedClock::StaticClass());
  const struct {
    const char* What;
    const char* Original;
    const char* Copy;
  } Cases[] = {{"unnamed roots", "", ""}, {"named roots", "Module1", "Module2"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    auto* Original = cp::TDataModule::CreateNew<cp::TDataModule>(cp::Application);
    Original->SetName(C.Original);
    auto* Thermometer = cp::TComponent::Create<TLoggedClock>(Original);
    Thermometer->SetName("Thermometer1");
    auto* Thermostat = cp::TComponent::Create<TThermostat>(Original);
    Thermostat->SetName("Thermostat1");
    ASSERT_TRUE(Thermostat->Input->Connect(Thermometer->Output()));
    std::string Stored = Text(cp::WriteComponentToBytes(Original));
    EXPECT_NE(Stored.find("Thermostat1.Input"), std::string::npos) << Stored;
    if (*C.Original) Stored.replace(Stored.find(C.Original), strlen(C.Original), C.Copy);

    auto* Copy = cp::TDataModule::CreateNew<cp::TDataModule>(cp::Application);
    cp::ReadComponentFromText(Copy, Stored);
    EXPECT_EQ(Copy->Name(), C.Copy);
    auto* CopiedThermometer = dynamic_cast<TLoggedClock*>(Copy->FindComponent("Thermometer1"));
    auto* CopiedThermostat = dynamic_cast<TThermostat*>(Copy->FindComponent("Thermostat1"));
    ASSERT_NE(CopiedThermometer, nullptr);
    ASSERT_NE(CopiedThermostat, nullptr);
    ASSERT_EQ(Thermometer->Output()->SinkCount(), 1);
    EXPECT_EQ(Thermometer->Output()->SinkAt(0), Thermostat->Input);
    ASSERT_EQ(CopiedThermometer->Output()->SinkCount(), 1);
    EXPECT_EQ(CopiedThermometer->Output()->SinkAt(0), CopiedThermostat->Input);
    EXPECT_EQ(CopiedThermostat->Input->GetSourcePin(), CopiedThermometer->Output());

    Thermometer->Output()->SendData(21, 0);
    CopiedThermometer->Output()->SendData(35, 0);
    // Each shows 0 when linked, then its own thermometer's value.
    EXPECT_EQ(Thermostat->Readings, (std::vector<int32_t>{0, 21}));
    EXPECT_EQ(CopiedThermostat->Readings, (std::vector<int32_t>{0, 35}));
    Copy->Free();
    Original->Free();
  }
  cp::UnRegisterClass(TLoggedClock::StaticClass());
  cp::UnRegisterClass(TThermostat::StaticClass());
}

TEST_F(DemoFormTest, ValuesThatAreNotIdentifiersAreRefusedAndLeaveNothingBehind) {
  const std::string Cases[] = {
      LabelObject("5"),
      LabelObject("'STestClockComponent1.Output'"),
      LabelObject("(\n      STestClockComponent1.Output)"),
      ClockObject(LabelInput),
      ClockObject("(\n      5)"),
      ClockObject(std::string("(\n      ") + LabelInput + "\n      (\n        " + BarInput + "))"),
  };
  for (const std::string& Object : Cases) {
    SCOPED_TRACE(Object);
    auto* F = cp::TCustomForm::CreateNew<TPinDemoForm>(cp::Application);
    Forms.push_back(F);
    // The other side is read first, so that a pending name would be left if anything stayed.
    const std::string Other = Object.find("TSTestLabelComponent") != std::string::npos
                                  ? ClockObject(std::string("(\n      ") + LabelInput + ")")
                                  : LabelObject(ClockOutput);
    EXPECT_THROW(cp::ReadComponentFromBytes(F, Bytes(FormHead() + Other + Object + "end\n")),
                 cp::EReadError);
    EXPECT_EQ(F->ComponentCount(), 0);
    EXPECT_TRUE(PendingSinks->Empty());
    EXPECT_TRUE(PendingSources->Empty());
    Drop(F);
  }
}

// Makes the label's link announcements fail from the moment it is read.
class TFailingProbe : public cp::TComponent {
  CP_CLASS(TFailingProbe, cp::TComponent)

 public:
  using TComponent::TComponent;
  int32_t Armed() const { return 0; }
  void SetArmed(int32_t) {
    auto* Label =
        dynamic_cast<TSTestLabelComponent*>(Owner()->FindComponent("STestLabelComponent1"));
    Label->Input()->OnIntegerData = TTestIntegerEvent::Bind<&TFailingProbe::Refuse>(this);
  }
  void Refuse(int32_t) { throw cp::EInvalidOperation("refused"); }
};

}  // namespace

const cp::TClassInfo& TFailingProbe::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TFailingProbe>("TFailingProbe")
          .Int("Armed", &TFailingProbe::Armed, &TFailingProbe::SetArmed)
          .Build();
  return Info;
}

namespace {

TEST_F(DemoFormTest, AnErrorRaisedWhileALinkIsMadeReachesTheReadersCaller) {
  cp::RegisterClass(TFailingProbe::StaticClass());
  auto* F = cp::TCustomForm::CreateNew<TPinDemoForm>(cp::Application);
  Forms.push_back(F);
  // The clock's names wait; the progress bar's has-data pass retries them and links the label,
  // whose announcement fails inside the source's lookup, which lets errors pass.
  const std::string Text = FormHead() + ClockObject(BothSinks) + LabelObject("") +
                           "  object Failing1: TFailingProbe\n    Armed = 1\n  end\n" +
                           BarObject(ClockOutput) + "end\n";
  EXPECT_THROW(cp::ReadComponentFromBytes(F, Bytes(Text)), cp::EInvalidOperation);
  cp::UnRegisterClass(TFailingProbe::StaticClass());
  EXPECT_FALSE(Resolving);
  EXPECT_EQ(F->ComponentCount(), 0);
}

}  // namespace
}  // namespace plexa::test
