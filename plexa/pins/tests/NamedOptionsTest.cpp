// The overloads that name their options (TPXPathOptions, TPXCandidateOptions, TPXConnectOptions)
// answer what the system's own signatures answer for the same arguments, and their defaults are
// the arguments of a stored link.
#include <string>
#include <vector>

#include <plexa/pins/tests/TestPins.h>

namespace plexa::test {
namespace {

// A component publishing, as Pins, a list of a value sink, a logging source and a value sink:
// pins that THost's pins can be linked with.
class TValueBank : public cp::TComponent {
  CP_CLASS(TValueBank, cp::TComponent)

 public:
  explicit TValueBank(cp::TComponent* AOwner)
      : cp::TComponent(AOwner), FPins(new TPXPinList(/*AOwnsPins=*/true)) {
    FPins->AddPin(new TValueSink(this));
    FPins->AddPin(new TLogSource(this));
    FPins->AddPin(new TValueSink(this));
  }
  ~TValueBank() override { cp::FreeAndNil(FPins); }
  TPXPinList* Pins() const { return FPins; }
  void SetPins(TPXPinList* Value) { FPins = Value; }

 private:
  TPXPinList* FPins;
};

// Form1 holds Host1 (a source and a sink) and Bank1 (a pin list: sink, source, sink); the data
// module Module1 holds Host2 (a source and a sink). Host1's source depends on Host1's sink, so
// that linking them would close a loop: the two type tests of the candidate walk differ there.
class NamedOptionsTest : public FormPinTest {
 protected:
  void SetUp() override {
    FormPinTest::SetUp();
    Module = cp::TDataModule::CreateNew<cp::TDataModule>(cp::Application);
    Module->SetName("Module1");
    Host1 = THost::Make(Form, "Host1", true, true);
    Bank1 = cp::TComponent::Create<TValueBank>(Form);
    Bank1->SetName("Bank1");
    Host2 = THost::Make(Module, "Host2", true, true);
    Host1->Output->Upstream.Add(Host1->Input);
  }
  void TearDown() override {
    Host1->Output->Upstream.Clear();
    cp::Free(Module);
    FormPinTest::TearDown();
  }

  std::vector<TPXPin*> Pins() const {
    return {Host1->Output, Host1->Input, Bank1->Pins()->PinAt(0), Bank1->Pins()->PinAt(1),
            Bank1->Pins()->PinAt(2), Host2->Output, Host2->Input};
  }

  cp::TDataModule* Module = nullptr;
  THost* Host1 = nullptr;
  TValueBank* Bank1 = nullptr;
  THost* Host2 = nullptr;
};

}  // namespace

const cp::TClassInfo& TValueBank::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TValueBank>("TValueBank")
                                         .Class("Pins", &TValueBank::Pins, &TValueBank::SetPins)
                                         .Build();
  return Info;
}

namespace {

// A candidate list as text: "name=pin-address" per entry.
std::string Listed(const cp::TStrings& List) {
  std::string R;
  for (int32_t I = 0; I < List.Count(); ++I)
    R += List.Strings(I) + "=" + std::to_string(reinterpret_cast<uintptr_t>(List.Objects(I))) + ";";
  return R;
}

TEST_F(NamedOptionsTest, PathNamesAndCandidatesAreThoseOfTheSystemsSignatures) {
  std::vector<TPXPin*> All = Pins();
  All.push_back(nullptr);
  for (TPXPin* P : All) {
    SCOPED_TRACE(PinPathName(P, ".", true, true));
    EXPECT_EQ(PinPathName(P), PinPathName(P, ".", false, true));
    for (bool Qualify : {false, true})
      for (bool Index : {false, true})
        EXPECT_EQ(PinPathName(P, {.QualifyWithRoot = Qualify, .UseIndexNames = Index}),
                  PinPathName(P, ".", Qualify, Index));
    if (!P) continue;
    cp::TStringList Named, Own;
    CollectPinsInRoot(Named, P);
    CollectPinsInRoot(Own, P, ".", true, true);
    EXPECT_EQ(Listed(Named), Listed(Own));
    for (bool TypeTest : {false, true})
      for (bool Index : {false, true}) {
        cp::TStringList A, B;
        CollectPinsInRoot(A, P, {.TypeTestOnly = TypeTest, .UseIndexNames = Index});
        CollectPinsInRoot(B, P, ".", TypeTest, Index);
        EXPECT_EQ(Listed(A), Listed(B));
      }
  }
  // The cases tell the options apart: each changes the answer somewhere.
  EXPECT_EQ(PinPathName(Host2->Input, {.QualifyWithRoot = true}), "Module1.Host2.Input");
  EXPECT_EQ(PinPathName(Bank1->Pins()->PinAt(1)), "Bank1.Pins._Pin1");
  EXPECT_EQ(PinPathName(Bank1->Pins()->PinAt(1), {.UseIndexNames = false}), "Bank1.Pins.Pin [1]");
  cp::TStringList Loose, Strict;
  CollectPinsInRoot(Loose, Host1->Input);
  CollectPinsInRoot(Strict, Host1->Input, {.TypeTestOnly = false});
  EXPECT_EQ(Loose.IndexOf("Host1.Output"), 0);
  EXPECT_EQ(Strict.IndexOf("Host1.Output"), -1);
  EXPECT_EQ(Strict.IndexOf("Bank1.Pins._Pin1"), 0);
}

// What a ConnectByName call leaves: its answer, the links and the names that wait.
struct TOutcome {
  bool Answer;
  std::string Links;
  std::string Pending;
  bool operator==(const TOutcome&) const = default;
};

void PrintTo(const TOutcome& O, std::ostream* Out) {
  *Out << O.Answer << " [" << O.Links << "] [" << O.Pending << "]";
}

struct TByNameCase {
  bool FromSink;  // the sink Host1.Input looks for a source, else Host1.Output for a sink
  const char* Name;
  bool OtherRoot;  // Root is Module1, else nil
  bool AddPending;
  bool UseIndexNames;
};

TEST_F(NamedOptionsTest, ConnectByNameDoesWhatTheSystemsSignatureDoes) {
  const TByNameCase Cases[] = {
      {true, "Host1.Output", false, true, true},      {true, "Bank1.Pins._Pin1", false, true, true},
      {true, "Bank1.Pins.Pin [1]", false, true, false}, {true, "Bank1.Pins._Pin1", false, true, false},
      {true, "Module1.Host2.Output", true, true, true}, {true, "Nothing.Output", false, true, true},
      {true, "Nothing.Output", false, false, true},   {true, "", false, true, true},
      {true, "nil", false, true, true},               {false, "Bank1.Pins._Pin0", false, true, true},
      {false, "Module1.Host2.Input", true, false, true}, {false, "Nothing.Input", false, true, true},
      {false, "Nothing.Input", false, false, true},   {false, "", false, true, false},
  };
  for (const TByNameCase& C : Cases) {
    SCOPED_TRACE(std::string(C.FromSink ? "sink " : "source ") + C.Name);
    TOutcome Outcomes[2];
    for (int Way = 0; Way < 2; ++Way) {
      // Each way starts from the same links: Fresh's sink fed by Host2's source, Fresh's source
      // feeding Host2's sink.
      THost* Fresh = THost::Make(Form, "Fresh", true, true);
      Fresh->Input->Connect(Host2->Output);
      Host2->Input->Connect(Fresh->Output);
      cp::TComponent* Root = C.OtherRoot ? Module : nullptr;
      TPXConnectOptions Options{.Root = Root, .AddPending = C.AddPending,
                                .UseIndexNames = C.UseIndexNames};
      TOutcome& O = Outcomes[Way];
      if (C.FromSink) {
        O.Answer = Way == 0 ? Fresh->Input->ConnectByName(Root, C.Name, C.AddPending,
                                                          C.UseIndexNames)
                            : Fresh->Input->ConnectByName(C.Name, Options);
        O.Links = Fresh->Input->SourcePathName(true);
        O.Pending = Fresh->Input->PendingSourceName;
      } else {
        O.Answer = Way == 0 ? Fresh->Output->ConnectByName(Root, C.Name, C.AddPending,
                                                           C.UseIndexNames)
                            : Fresh->Output->ConnectByName(C.Name, Options);
        for (int32_t I = 0; I < Fresh->Output->SinkCount(); ++I)
          O.Links += Fresh->Output->SinkPathName(I, true) + ";";
        if (Fresh->Output->PendingSinkNames)
          for (const auto& [Key, Name] : *Fresh->Output->PendingSinkNames) O.Pending += Name + ";";
      }
      cp::Free(Fresh);
    }
    EXPECT_EQ(Outcomes[1], Outcomes[0]);
  }
  // The defaults are a stored link's: the name waits, and pin-list entries go by position.
  THost* Late = THost::Make(Form, "Late", false, true);
  EXPECT_FALSE(Late->Input->ConnectByName("Later.Output"));
  EXPECT_EQ(Late->Input->PendingSourceName, "Later.Output");
  THost* Later = THost::Make(Form, "Later", true, false);
  EXPECT_EQ(Late->Input->GetSourcePin(), Later->Output);
  EXPECT_TRUE(Late->Input->ConnectByName("Bank1.Pins._Pin1"));
  cp::Free(Late);
  cp::Free(Later);
}

}  // namespace
}  // namespace plexa::test
