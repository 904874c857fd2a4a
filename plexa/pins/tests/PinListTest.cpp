// Pin lists in descriptions: the stored Pins value, reading it into names that wait for their
// positions, and a list whose stored Count creates its pins, written and read back.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <plexa/pins/tests/DemoForm.h>
#include <plexa/platform/streaming/Reader.h>
#include <plexa/platform/streaming/Writer.h>

namespace plexa::test {
namespace {

std::vector<uint8_t> Ident(const std::string& S) {
  std::vector<uint8_t> R(S.size() + 2);
  R[0] = 0x07;
  R[1] = static_cast<uint8_t>(S.size());
  std::copy(S.begin(), S.end(), R.begin() + 2);
  return R;
}

void Append(std::vector<uint8_t>& To, const std::vector<uint8_t>& Bytes) {
  To.insert(To.end(), Bytes.begin(), Bytes.end());
}

// A form with the demonstration's three components, linked to nothing, and a bank of Count pins
// whose Pins value is Pins.
std::string BankForm(int Count, const std::string& Pins) {
  return FormHead() + LabelObject("") + BarObject("") + ClockObject("") + BankObject(Count, Pins) +
         "end\n";
}

std::string Strings(const cp::TStringList& L) {
  std::string R;
  for (int32_t I = 0; I < L.Count(); ++I) R += (I ? "|" : "") + L.Strings(I);
  return R;
}

class PinListTest : public DescriptionFixture {
 protected:
  static TPinBankComponent* BankOf(TPinDemoForm* F) {
    return dynamic_cast<TPinBankComponent*>(F->FindComponent("Bank1"));
  }
  // Checks the three-pin example's links: nothing at 0, the label and the progress bar served by
  // the source at 1, the sink at 2 linked to the clock.
  static void ExpectExampleLinks(TPinDemoForm* F) {
    TPinBankComponent* Bank = BankOf(F);
    ASSERT_EQ(Bank->Pins()->Count(), 3);
    EXPECT_FALSE(Bank->SinkAt(0)->IsConnected());
    TTestSourcePin* S1 = Bank->SourceAt(1);
    ASSERT_EQ(S1->SinkCount(), 2);
    EXPECT_EQ(S1->SinkAt(0), F->STestLabelComponent1->Input());
    EXPECT_EQ(S1->SinkAt(1), F->STestProgressComponent1->Input());
    EXPECT_EQ(Bank->SinkAt(2)->GetSourcePin(), F->STestClockComponent1->Output());
    EXPECT_EQ(F->STestClockComponent1->Output()->SinkCount(), 1);
  }
};

const std::string ExampleText = std::string(
                                    "    Pins.Pins = (\n"
                                    "      nil\n"
                                    "      Sinks\n"
                                    "      (\n"
                                    "        ") +
                                LabelInput + "\n        " + BarInput + ")\n      " + ClockOutput +
                                ")\n";

TEST_F(PinListTest, TheThreePinExampleIsStoredAsNilSinksAndASourceNameAndReadsBack) {
  TPinDemoForm* F = Read(BankForm(3, ""));
  TPinBankComponent* Bank = BankOf(F);
  ASSERT_EQ(Bank->Pins()->Count(), 3);  // the stored Count made the pins
  ASSERT_TRUE(F->STestLabelComponent1->Input()->Connect(Bank->SourceAt(1)));
  ASSERT_TRUE(F->STestProgressComponent1->Input()->Connect(Bank->SourceAt(1)));
  ASSERT_TRUE(Bank->SinkAt(2)->Connect(F->STestClockComponent1->Output()));
  EXPECT_EQ(PinPathName(Bank->SourceAt(1), ".", false, true), "Bank1.Pins._Pin1");

  std::vector<uint8_t> Expected{0x01, 0x0D};
  Append(Expected, Ident("Sinks"));
  Expected.push_back(0x01);
  Append(Expected, Ident(LabelInput));
  Append(Expected, Ident(BarInput));
  Expected.push_back(0x00);
  Append(Expected, Ident(ClockOutput));
  Expected.push_back(0x00);
  cp::TMemoryStream M;
  cp::TWriter W(M);
  Bank->Pins()->WritePins(W);
  EXPECT_EQ(M.Bytes(), Expected);

  const std::vector<uint8_t> Stored = cp::WriteComponentToBytes(F);
  const std::string Stored_ = Text(Stored);
  EXPECT_NE(Stored_.find("    Pins.Count = 3\n" + ExampleText), std::string::npos) << Stored_;
  EXPECT_NE(Stored_.find("Input.SourcePin = Bank1.Pins._Pin1"), std::string::npos) << Stored_;
  EXPECT_NE(Stored_.find("Output.SinkPins = (\n      Bank1.Pins._Pin2)"), std::string::npos)
      << Stored_;
  Drop(F);

  // Read back, the links come together once the bank's pins exist, each made once.
  F = Read(Stored_);
  ExpectExampleLinks(F);
  EXPECT_TRUE(PendingPinLists->Empty());
  EXPECT_EQ(cp::WriteComponentToBytes(F), Stored);
}

TEST_F(PinListTest, LinksStoredOnlyInThePinListAreHandedToItsPinsByTheNextPass) {
  TPinDemoForm* F = Read(BankForm(3, ExampleText.substr(ExampleText.find('('))));
  TPXPinList* List = BankOf(F)->Pins();
  ASSERT_EQ(PendingPinLists->Count(), 1);
  EXPECT_EQ((*PendingPinLists)[0], List);
  ASSERT_NE(List->PendingSourceNames, nullptr);
  EXPECT_EQ(Strings(*List->PendingSourceNames), std::string("||") + ClockOutput);
  ASSERT_EQ(List->PendingSinkNameLists->Count(), 3);
  EXPECT_EQ(Strings(*(*List->PendingSinkNameLists)[1]), std::string(LabelInput) + "|" + BarInput);
  EXPECT_EQ(F->STestLabelComponent1->Input()->SourcePin, nullptr);  // nothing resolved yet

  ExpectExampleLinks(F);
  EXPECT_TRUE(PendingPinLists->Empty());
  EXPECT_EQ(List->PendingSourceNames, nullptr);
  EXPECT_EQ(List->PendingSinkNameLists, nullptr);
  EXPECT_TRUE(AllResolved);
  // Written again, the links are stored on both sides.
  const std::string Stored = Text(cp::WriteComponentToBytes(F));
  EXPECT_NE(Stored.find(ExampleText), std::string::npos) << Stored;
  EXPECT_NE(Stored.find("Input.SourcePin = Bank1.Pins._Pin1"), std::string::npos) << Stored;
}

TEST_F(PinListTest, AnElementWaitsUntilItsPositionHoldsAPinOfTheRightKind) {
  // Position 1 holds a source pin, which takes no source name; position 5 does not exist yet.
  const std::string Pins = std::string("(\n      nil\n      ") + ClockOutput +
                           "\n      nil\n      nil\n      nil\n      " + ClockOutput + ")";
  TPinDemoForm* F = Read(BankForm(3, Pins));
  TTestPinList* List = BankOf(F)->Pins();
  TTestSourcePin* Clock = F->STestClockComponent1->Output();
  ResolvePendingLinks(nullptr);
  EXPECT_EQ(PendingPinLists->Count(), 1);
  EXPECT_EQ(Strings(*List->PendingSourceNames),
            std::string("|") + ClockOutput + "||||" + ClockOutput);
  EXPECT_EQ(List->PendingSinkNameLists, nullptr);  // no element held sink names

  List->SetCount(5);
  ResolvePendingLinks(nullptr);
  EXPECT_EQ(Clock->SinkCount(), 0);
  List->SetCount(6);
  ResolvePendingLinks(nullptr);
  ASSERT_EQ(Clock->SinkCount(), 1);
  EXPECT_EQ(Clock->SinkAt(0), List->PinAt(5));
  EXPECT_EQ(Strings(*List->PendingSourceNames), std::string("|") + ClockOutput + "||||");
  EXPECT_EQ(PendingPinLists->Count(), 1);  // position 1 still waits for a sink pin
  // Destroying the list with the form takes it out of the registry (checked after the test).
}

TEST_F(PinListTest, ThePinsValueIsStoredOnlyWhileAPinIsConnected) {
  TPinDemoForm* F = Read(BankForm(0, ""));
  EXPECT_FALSE(BankOf(F)->Pins()->HasConnectedPins());
  std::string Stored = Text(cp::WriteComponentToBytes(F));
  EXPECT_NE(Stored.find("Pins.Count = 0"), std::string::npos);
  EXPECT_EQ(Stored.find("Pins.Pins"), std::string::npos);
  Drop(F);

  F = Read(BankForm(3, ""));
  TPinBankComponent* Bank = BankOf(F);
  EXPECT_FALSE(Bank->SinkAt(0)->ConnectByName(nullptr, "Nowhere.Output", true, true));
  EXPECT_FALSE(Bank->Pins()->HasConnectedPins());  // a pending name is no link
  Stored = Text(cp::WriteComponentToBytes(F));
  EXPECT_EQ(Stored.find("Pins.Pins"), std::string::npos) << Stored;

  // Once a pin is linked, a pending sink among the others is stored as no pin at all.
  ASSERT_TRUE(F->STestLabelComponent1->Input()->Connect(Bank->SourceAt(1)));
  Stored = Text(cp::WriteComponentToBytes(F));
  EXPECT_NE(Stored.find(std::string("Pins.Pins = (\n      i'(Disconnected)'\n      Sinks\n      (\n"
                                    "        ") +
                        LabelInput + ")\n      nil)"),
            std::string::npos)
      << Stored;
}

// Reading a Pins value straight from its bytes, into a list with no pins.
class PinsValueTest : public PinTest {
 protected:
  void ReadValue(const std::vector<uint8_t>& Bytes) {
    cp::TMemoryStream M(Bytes);
    cp::TReader R(M);
    List.ReadPins(R);
  }
  void TearDown() override {
    Owned.reset();  // leaves the registry
    PinTest::TearDown();
  }
  std::unique_ptr<TPXPinList> Owned = std::make_unique<TPXPinList>();
  TPXPinList& List = *Owned;
};

TEST_F(PinsValueTest, TwoNilsWaitForNothingAndAreFreedByTheNextRetry) {
  ReadValue({0x01, 0x0D, 0x0D, 0x00});
  ASSERT_NE(List.PendingSourceNames, nullptr);
  EXPECT_EQ(Strings(*List.PendingSourceNames), "|");
  ASSERT_EQ(List.PendingSinkNameLists->Count(), 2);
  EXPECT_TRUE((*List.PendingSinkNameLists)[0]->Empty());
  EXPECT_EQ(PendingPinLists->Count(), 1);
  EXPECT_FALSE(AllResolved);
  EXPECT_TRUE(List.ResolvePending());
  EXPECT_EQ(List.PendingSourceNames, nullptr);
  EXPECT_EQ(List.PendingSinkNameLists, nullptr);
  ResolvePendingLinks(nullptr);
  EXPECT_TRUE(PendingPinLists->Empty());
}

TEST_F(PinsValueTest, ALaterValueReplacesTheNamesAnEarlierOneLeftWaiting) {
  std::vector<uint8_t> First{0x01, 0x0D};
  Append(First, Ident("A.Output"));
  First.push_back(0x00);
  ReadValue(First);
  ASSERT_FALSE(List.ResolvePending());  // no pins: position 1 waits
  std::vector<uint8_t> Second{0x01};
  Append(Second, Ident("B.Output"));
  Second.push_back(0x00);
  ReadValue(Second);
  EXPECT_EQ(Strings(*List.PendingSourceNames), "B.Output");  // at position 0, not 2
  EXPECT_EQ(List.PendingSinkNameLists->Count(), 1);
  EXPECT_EQ(PendingPinLists->Count(), 1);
}

TEST_F(PinsValueTest, AValueThatFailsToReadLeavesTheListAsItWas) {
  std::vector<uint8_t> Good{0x01};
  Append(Good, Ident("A.Output"));
  Good.push_back(0x00);
  std::vector<uint8_t> SinksWithANumber{0x01};
  Append(SinksWithANumber, Ident("Sinks"));
  Append(SinksWithANumber, {0x01, 0x02, 0x05, 0x00, 0x00});
  const std::vector<std::vector<uint8_t>> Cases = {
      {0x01, 0x0D, 0x02, 0x05, 0x00},                           // a number where an element belongs
      {0x01, 0x07, 0x05, 'S', 'i', 'n', 'k', 's', 0x0D, 0x00},  // Sinks without its list
      SinksWithANumber,
      {0x01, 0x0D},  // the end is missing
      {0x0D},        // not a list
  };
  for (bool Waiting : {false, true}) {
    if (Waiting) ReadValue(Good);
    for (const auto& Bytes : Cases) {
      EXPECT_THROW(ReadValue(Bytes), cp::EReadError);
      if (Waiting) {
        ASSERT_NE(List.PendingSourceNames, nullptr);
        EXPECT_EQ(Strings(*List.PendingSourceNames), "A.Output");
        EXPECT_EQ(List.PendingSinkNameLists->Count(), 1);
        EXPECT_EQ(PendingPinLists->Count(), 1);
      } else {
        EXPECT_EQ(List.PendingSourceNames, nullptr);
        EXPECT_EQ(List.PendingSinkNameLists, nullptr);
        EXPECT_TRUE(PendingPinLists->Empty());
      }
    }
  }
}

// The guide's pin list, which creates and frees its pins in SetCount as it stands, and has room
// for Room pins: one more runs out of memory.
class TGuideInputs : public TPXPinList {
  CP_CLASS(TGuideInputs, TPXPinList)

 public:
  explicit TGuideInputs(cp::TComponent* AOwner) : TPXPinList(true), FOwner(AOwner) {}
  void SetCount(int32_t Value) override {
    while (Count() > Value) {
      TPXPin* Last = PinAt(Count() - 1);
      Items.Delete(Count() - 1);
      cp::Free(Last);
    }
    while (Count() < Value) {
      if (Count() == Room) throw std::bad_alloc();
      AddPin(new TTestSinkPin(FOwner, nullptr, nullptr));
    }
  }
  static inline int32_t Room = 100;

 private:
  cp::TComponent* FOwner;
};

class TGuideMixer : public cp::TComponent {
  CP_CLASS(TGuideMixer, cp::TComponent)

 public:
  explicit TGuideMixer(cp::TComponent* AOwner) : TComponent(AOwner), FInputs(new TGuideInputs(this)) {}
  ~TGuideMixer() override { cp::FreeAndNil(FInputs); }
  TGuideInputs* Inputs() const { return FInputs; }
  void SetInputs(TGuideInputs* Value) { FInputs = Value; }

 private:
  TGuideInputs* FInputs;
};

}  // namespace

const cp::TClassInfo& TGuideInputs::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TGuideInputs>("TGuideInputs").Build();
  return Info;
}
const cp::TClassInfo& TGuideMixer::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TGuideMixer>("TGuideMixer")
                                         .Class("Inputs", &TGuideMixer::Inputs, &TGuideMixer::SetInputs)
                                         .Build();
  return Info;
}

namespace {

class StoredCountTest : public DescriptionFixture {
 protected:
  void SetUp() override {
    DescriptionFixture::SetUp();
    cp::RegisterClass(TGuideMixer::StaticClass());
  }
  void TearDown() override {
    TGuideInputs::Room = 100;
    DescriptionFixture::TearDown();
    cp::UnRegisterClass(TGuideMixer::StaticClass());
  }
  static std::string MixerForm(const std::string& Count) {
    return FormHead() + "  object Mixer1: TGuideMixer\n    Inputs.Count = " + Count + "\n  end\nend\n";
  }
};

// A stored count that a pin list cannot have is refused with its value, before the list's own
// SetCount sees it; a fitting one makes the pins.
TEST_F(StoredCountTest, ANegativeCountReadFromAFormIsRefusedByName) {
  const struct {
    const char* Count;
    const char* Error;  // nullptr: read
    int32_t Pins;
  } Cases[] = {
      {"-5", "Invalid pin list Count -5: a pin list cannot hold fewer than 0 pins (object Mixer1: "
             "TGuideMixer, property Inputs.Count, at byte 274)", 0},
      {"-1", "Invalid pin list Count -1: a pin list cannot hold fewer than 0 pins (object Mixer1: "
             "TGuideMixer, property Inputs.Count, at byte 274)", 0},
      {"0", nullptr, 0},
      {"3", nullptr, 3},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Count);
    try {
      TPinDemoForm* F = Read(MixerForm(C.Count));
      EXPECT_EQ(C.Error, nullptr);
      auto* M = dynamic_cast<TGuideMixer*>(F->FindComponent("Mixer1"));
      ASSERT_NE(M, nullptr);
      EXPECT_EQ(M->Inputs()->Count(), C.Pins);
      Drop(F);
    } catch (const cp::Exception& E) {
      ASSERT_NE(C.Error, nullptr) << E.what();
      EXPECT_EQ(std::string(E.what()), C.Error);
    }
    while (!Forms.empty()) Drop(Forms.back());
  }
}

// A count whose pins cannot all be made gives a clear error, and the list keeps the pins it had
// (and their links): the pins made before memory ran out go again.
TEST_F(StoredCountTest, ACountThatRunsOutOfMemoryLeavesTheListAsItWas) {
  TPinDemoForm* F = Read(MixerForm("2"));
  auto* M = dynamic_cast<TGuideMixer*>(F->FindComponent("Mixer1"));
  ASSERT_NE(M, nullptr);
  TPXPin* First = M->Inputs()->PinAt(0);
  TGuideInputs::Room = 50;
  const cp::TPropInfo* Count = M->Inputs()->ClassType().FindProperty("Count");
  ASSERT_NE(Count, nullptr);
  try {
    cp::SetOrdProp(*M->Inputs(), *Count, 2000000000);
    ADD_FAILURE() << "no error";
  } catch (const cp::Exception& E) {
    EXPECT_EQ(std::string(E.what()),
              "Not enough memory for a pin list Count of 2000000000: the list keeps its 2 pins");
  }
  EXPECT_EQ(M->Inputs()->Count(), 2);
  EXPECT_EQ(M->Inputs()->PinAt(0), First);
  cp::SetOrdProp(*M->Inputs(), *Count, 4);  // and it goes on working
  EXPECT_EQ(M->Inputs()->Count(), 4);
}

}  // namespace
}  // namespace plexa::test
