// A stored link names its other end by a path that a read of the description resolves; a link
// that no read could resolve is refused when written, naming both ends and why, rather than
// stored as a name that is lost on the next read.
#include <functional>
#include <string>
#include <vector>

#include <plexa/pins/tests/DemoForm.h>
#include <plexa/pins/tests/TestPins.h>

namespace plexa::test {
namespace {

class LinkWritingTest : public DescriptionFixture {
 public:  // the cases below reach the fixture through a reference
  // A form on the screen, named Name (none when empty), with a label named as in the demo.
  TPinDemoForm* NewForm(const std::string& Name, bool WithLabel) {
    auto* F = cp::TCustomForm::CreateNew<TPinDemoForm>(cp::Application);
    Forms.push_back(F);
    if (!Name.empty()) F->SetName(Name);
    if (WithLabel) {
      auto* L = cp::TComponent::Create<TSTestLabelComponent>(F);
      L->SetName("STestLabelComponent1");
      L->SetParent(F);
    }
    return F;
  }
  TPXPin* Hidden = nullptr;         // a pin that no component frees
  THost* OtherRoot = nullptr;       // a root of its own, not on the screen

  static TLoggedClock* NewClock(cp::TComponent* Owner, const std::string& Name) {
    auto* C = cp::TComponent::Create<TLoggedClock>(Owner);
    if (!Name.empty()) C->SetName(Name);
    return C;
  }
  // The message of the EWriteError that writing F raises, or "" when it writes.
  static std::string WriteError(TPinDemoForm* F) {
    try {
      cp::WriteComponentToBytes(F);
    } catch (const cp::EWriteError& E) {
      return E.what();
    }
    return {};
  }
};

TEST_F(LinkWritingTest, ALinkThatNoReadCouldResolveIsRefused) {
  struct TCase {
    const char* Name;
    // Links the label of Form1 (or another pin of it) to a pin that Form1's description
    // cannot name.
    std::function<void(LinkWritingTest&, TPinDemoForm*)> Link;
    std::string Message;
  };
  const TCase Cases[] = {
      {"a source on a root without a name",
       [](LinkWritingTest& T, TPinDemoForm* F) {
         TPinDemoForm* Other = T.NewForm("", false);
         F->STestLabelComponent1->Input()->Connect(NewClock(Other, "Clock1")->Output());
       },
       "The link of STestLabelComponent1.Input to Clock1.Output cannot be stored: its "
       "component's root has no name"},
      {"a source whose component has no name",
       [](LinkWritingTest&, TPinDemoForm* F) {
         F->STestLabelComponent1->Input()->Connect(NewClock(F, "")->Output());
       },
       "The link of STestLabelComponent1.Input to .Output cannot be stored: its component has "
       "no name"},
      {"a source that its component does not publish",
       [](LinkWritingTest& T, TPinDemoForm* F) {
         auto* Plain = cp::TComponent::Create<cp::TComponent>(F);
         Plain->SetName("Plain1");
         T.Hidden = new TLogSource(Plain, {IIntegerStream::IID});
         F->STestLabelComponent1->Input()->Connect(T.Hidden);
       },
       "The link of STestLabelComponent1.Input to a pin of Plain1 cannot be stored: its component "
       "does not publish it"},
      {"a sink that a root publishes",
       [](LinkWritingTest& T, TPinDemoForm* F) {
         T.OtherRoot = THost::Make(nullptr, "Host1", false, true);
         T.OtherRoot->Input->AcceptAnyStream = true;
         NewClock(F, "STestClockComponent1")->Output()->Connect(T.OtherRoot->Input);
       },
       "The link of STestClockComponent1.Output to Host1.Input cannot be stored: its component "
       "is a root, whose own pins a read never looks among"},
      {"a clock's sink on a root without a name",
       [](LinkWritingTest& T, TPinDemoForm* F) {
         TPinDemoForm* Other = T.NewForm("", true);
         NewClock(F, "STestClockComponent1")->Output()->Connect(Other->STestLabelComponent1->Input());
       },
       "The link of STestClockComponent1.Output to STestLabelComponent1.Input cannot be stored: "
       "its component's root has no name"},
      {"a pin list's sink on a root without a name",
       [](LinkWritingTest& T, TPinDemoForm* F) {
         auto* Bank = cp::TComponent::Create<TPinBankComponent>(F);
         Bank->SetName("Bank1");
         Bank->Pins()->SetCount(1);
         TPinDemoForm* Other = T.NewForm("", false);
         Bank->SinkAt(0)->Connect(NewClock(Other, "Clock1")->Output());
       },
       "The link of Bank1.Pins._Pin0 to Clock1.Output cannot be stored: its component's root has "
       "no name"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPinDemoForm* F = NewForm("Form1", true);
    C.Link(*this, F);
    EXPECT_EQ(WriteError(F), C.Message);
    cp::FreeAndNil(Hidden);
    cp::FreeAndNil(OtherRoot);
    while (!Forms.empty()) Drop(Forms.back());
  }
}

TEST_F(LinkWritingTest, ALinkToAnotherRootIsStoredUnderThatRootsNameAndReadsBack) {
  TPinDemoForm* Form2 = NewForm("Form2", false);
  TLoggedClock* Clock = NewClock(Form2, "STestClockComponent1");
  TPinDemoForm* F = NewForm("Form1", true);
  F->STestLabelComponent1->Input()->Connect(Clock->Output());
  const std::string Text = cp::ObjectBinaryToText(cp::WriteComponentToBytes(F));
  EXPECT_NE(Text.find("Input.SourcePin = Form2.STestClockComponent1.Output\n"), std::string::npos)
      << Text;
  Drop(F);
  TPinDemoForm* Again = Read(Text);
  EXPECT_EQ(Again->STestLabelComponent1->Input()->GetSourcePin(), Clock->Output());
}

// A component that the form owns but that its description does not hold (a control placed on
// nothing): a link naming it is either refused or written with the component, so that it reads
// back; it is never written alone.
TEST_F(LinkWritingTest, ALinkToAComponentLeftOutOfTheDescriptionIsNotWrittenAlone) {
  TPinDemoForm* F = NewForm("Form1", false);
  auto* Loose = cp::TComponent::Create<TSTestLabelComponent>(F);
  Loose->SetName("STestLabelComponent1");  // no parent
  NewClock(F, "STestClockComponent1")->Output()->Connect(Loose->Input());
  std::vector<uint8_t> Bytes;
  try {
    Bytes = cp::WriteComponentToBytes(F);
  } catch (const cp::EWriteError& E) {
    EXPECT_NE(std::string(E.what()).find("STestLabelComponent1"), std::string::npos) << E.what();
    return;
  }
  const std::string Text = cp::ObjectBinaryToText(Bytes);
  EXPECT_NE(Text.find("object STestLabelComponent1"), std::string::npos) << Text;
  Drop(F);
  TPinDemoForm* Again = Read(Text);
  EXPECT_EQ(Again->STestClockComponent1->Output()->SinkCount(), 1);
}

}  // namespace
}  // namespace plexa::test
