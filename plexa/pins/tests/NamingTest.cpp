// Path names, candidate collection, linking by name and the hand-over of a pin list's waiting
// names: the parts the resolution pass retries.
#include <random>
#include <utility>

#include <plexa/pins/tests/TestPins.h>

namespace plexa::test {
namespace {

// Objects that bear pin class names without being pins.
class TNamedLikeAPin : public cp::TPersistent {
  CP_CLASS(TNamedLikeAPin, cp::TPersistent)
};
// Carries its own registered name and gets the pin's name through its parent alone, so a match on
// it shows that the ancestor chain is climbed.
class TDerivedFromNamed : public TNamedLikeAPin {
  CP_CLASS(TDerivedFromNamed, TNamedLikeAPin)
};
// Registered as "TPxPin", which differs from "TPXPin" in the case of one letter, so a comparison
// that ignores case would wrongly accept it.
class TOtherCase : public cp::TPersistent {
  CP_CLASS(TOtherCase, cp::TPersistent)
};

// A form that publishes a pin of its own.
class TPinForm : public cp::TForm {
  CP_CLASS(TPinForm, cp::TForm)

 public:
  using TForm::TForm;
  // The form has no destructor that frees this pin, so the test that sets it must free it and
  // clear the pointer before the form goes.
  TValueSink* Extra = nullptr;
};

// A component publishing a pin list and an object that only bears a pin's class name.
class TListHost : public cp::TComponent {
  CP_CLASS(TListHost, cp::TComponent)

 public:
  explicit TListHost(cp::TComponent* AOwner) : cp::TComponent(AOwner) {}
  // Not freed by this class: whoever assigns a list deletes it before the host dies, as TearDown
  // and the random-tree test do.
  TPXPinList* Pins = nullptr;
  // Borrowed, not owned: in the fixture it points at a member of the test object.
  TNamedLikeAPin* Fake = nullptr;
};

}  // namespace

const cp::TClassInfo& TNamedLikeAPin::StaticClass() {
  // The registered name, not the C++ one, is what InheritsFromClassName compares, so this class
  // passes for a pin by name while having none of a pin's behaviour.
  static const cp::TClassInfo Info = cp::TClassDef<TNamedLikeAPin>("TPXPin").Build();
  return Info;
}
const cp::TClassInfo& TDerivedFromNamed::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TDerivedFromNamed>("TDerivedFromNamed").Build();
  return Info;
}
const cp::TClassInfo& TOtherCase::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TOtherCase>("TPxPin").Build();
  return Info;
}
const cp::TClassInfo& TPinForm::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TPinForm>("TPinForm").Class("Extra", &TPinForm::Extra).Build();
  return Info;
}
const cp::TClassInfo& TListHost::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TListHost>("TListHost")
                                         .Class("Fake", &TListHost::Fake)
                                         .Class("Pins", &TListHost::Pins)
                                         .Build();
  return Info;
}

namespace {

// Joins the entries with single spaces. An entry such as "Pins.Pin [1]" holds a space itself, so
// the text suits comparison but cannot be split back into entries.
std::string Names(const cp::TStringList& L) {
  std::string R;
  for (int32_t I = 0; I < L.Count(); ++I) R += (I ? " " : "") + L.Strings(I);
  return R;
}

// Builds the tree that the expected strings below rely on: Form1 owns HA (source and sink) and HL
// (a list of source, sink, sink), and HA owns HB (sink only). Changing the order of creation
// changes the candidate order, and with it most expectations.
class NamingTest : public PinTest {
 protected:
  void SetUp() override {
    Form = cp::TComponent::Create<cp::TForm>(cp::Application);
    Form->SetName("Form1");
    HA = THost::Make(Form, "HA", true, true);
    HB = THost::Make(HA, "HB", false, true);  // owned by HA: listed right after HA's pins
    HL = cp::TComponent::Create<TListHost>(Form);
    HL->SetName("HL");
    HL->Pins = new TPXPinList(true);
    HL->Pins->AddPin(new TLogSource(HL), "Left");
    // Left unnamed on purpose of the listing test: an entry without a name is shown by its
    // position, here "Pin [1]".
    HL->Pins->AddPin(new TValueSink(HL, 'l'));
    HL->Pins->AddPin(new TValueSink(HL, 'm'), "Right");
    HL->Fake = &Fake;
  }
  void TearDown() override {
    // The list owns its pins, so this frees them too. It must come before the form is freed, since
    // HL dies with the form, and the pointer is cleared so that the published property does not
    // dangle meanwhile.
    delete HL->Pins;
    HL->Pins = nullptr;
    cp::Free(Form);
    PinTest::TearDown();
  }

  // Held by value, so it outlives the form: TearDown frees the form while this object still
  // exists.
  TDerivedFromNamed Fake;
  cp::TForm* Form = nullptr;
  THost *HA = nullptr, *HB = nullptr;
  TListHost* HL = nullptr;
};

TEST_F(NamingTest, ClassNamesAreComparedExactlyUpTheChain) {
  TOtherCase OtherCase;
  EXPECT_TRUE(InheritsFromClassName(HA->Input, "TPXPin"));
  EXPECT_TRUE(InheritsFromClassName(HA->Input, "TPXSinkPin"));
  EXPECT_FALSE(InheritsFromClassName(HA->Input, "TPXSourcePin"));
  EXPECT_FALSE(InheritsFromClassName(HA->Input, "tpxpin"));
  EXPECT_TRUE(InheritsFromClassName(&Fake, "TPXPin"));
  EXPECT_FALSE(InheritsFromClassName(&OtherCase, "TPXPin"));
  EXPECT_FALSE(InheritsFromClassName(nullptr, "TPXPin"));
}

TEST_F(NamingTest, PinsArePublishedPropertiesAndPinListEntries) {
  cp::TStringList L;
  // The match is by class name, so Fake is listed beside the real pins. The last argument picks
  // the style of list entries: true gives "_Pin0" by position, false gives the entry's name.
  ListPinProperties(HL, "TPXPin", L, true);
  EXPECT_EQ(Names(L), "Fake Pins._Pin0 Pins._Pin1 Pins._Pin2");
  L.Clear();
  ListPinProperties(HL, "TPXPin", L, false);
  EXPECT_EQ(Names(L), "Fake Pins.Left Pins.Pin [1] Pins.Right");

  EXPECT_EQ(PinPathName(HA->Input, ".", false, true), "HA.Input");
  // HB is owned by HA, yet HA is absent from the path: a path holds the root's name if asked for,
  // the owning component's name and the property, not the owners in between.
  EXPECT_EQ(PinPathName(HB->Input, ".", true, true), "Form1.HB.Input");
  EXPECT_EQ(PinPathName(HL->Pins->PinAt(2), ".", false, true), "HL.Pins._Pin2");
  EXPECT_EQ(PinPathName(nullptr, ".", false, true), "(Disconnected)");
  TValueSink Unpublished(HA, 'u');
  // A pin that its owner does not publish has an empty path, which keeps it distinct from the
  // "(Disconnected)" of a null pin.
  EXPECT_EQ(PinPathName(&Unpublished, ".", false, true), "");
}

TEST_F(NamingTest, CandidatesFollowTheWalkOrderAndTheTypeTest) {
  cp::TStringList L;
  CollectPinsInRoot(L, HA->Output, ".", true, true);
  // The object that merely bears a pin's class name is no candidate.
  EXPECT_EQ(Names(L), "HA.Input HB.Input HL.Pins._Pin1 HL.Pins._Pin2");
  L.Clear();
  CollectPinsInRoot(L, HB->Input, ".", true, true);
  EXPECT_EQ(Names(L), "HA.Output HL.Pins._Pin0");
  L.Clear();
  // Starting at HB still yields pins of HA and HL, so the walk begins at the root above the given
  // component. The text "Form1" is put in front of each name with the separator.
  CollectPinsFrom(L, HB, HB->Input, ".", true, "Form1", true);
  EXPECT_EQ(Names(L), "Form1.HA.Output Form1.HL.Pins._Pin0");
  EXPECT_EQ(L.Objects(1), HL->Pins->PinAt(0));
}

TEST_F(NamingTest, EqualNamesAtDifferentDepthsComeInWalkOrder) {
  THost* Deep = THost::Make(HB, "HQ", false, true);  // under HA and HB, before HL
  // Two components may both be called HQ because they have different owners, HB and the form.
  // Their pins then share the name "HQ.Input".
  THost* Top = THost::Make(Form, "HQ", false, true);
  cp::TStringList L;
  CollectPinsInRoot(L, HA->Output, ".", true, true);
  EXPECT_EQ(Names(L), "HA.Input HB.Input HQ.Input HL.Pins._Pin1 HL.Pins._Pin2 HQ.Input");
  EXPECT_EQ(L.Objects(2), Deep->Input);
  EXPECT_EQ(L.Objects(5), Top->Input);
  // The first of them in walk order is the one a name finds.
  EXPECT_TRUE(HA->Output->ConnectByName(nullptr, "HQ.Input", false, true));
  EXPECT_EQ(Deep->Input->SourcePin, HA->Output);
  EXPECT_EQ(Top->Input->SourcePin, nullptr);
}

TEST_F(NamingTest, APinOfTheRootItselfHasAPathButIsNeverACandidate) {
  auto* Root = cp::TCustomForm::CreateNew<TPinForm>(cp::Application);
  Root->SetName("Form2");
  Root->Extra = new TValueSink(Root, 'E');
  THost* H = THost::Make(Root, "HS", true, false);
  EXPECT_EQ(PinPathName(Root->Extra, ".", false, true), "Form2.Extra");
  // The root is here both the qualifier and the owning component, so its name appears twice.
  EXPECT_EQ(PinPathName(Root->Extra, ".", true, true), "Form2.Form2.Extra");
  cp::TStringList L;
  CollectPinsInRoot(L, H->Output, ".", true, true);
  // H has just a source and the sink belongs to the form itself. The walk covers what the root
  // owns and not the root, so nothing is found.
  EXPECT_EQ(L.Count(), 0);
  EXPECT_FALSE(H->Output->ConnectByName(nullptr, "Form2.Extra", false, true));
  EXPECT_TRUE(H->Output->CanLinkWith(Root->Extra));  // refused by the walk, not the type test
  cp::FreeAndNil(Root->Extra);
  Root->Free();
}

TEST_F(NamingTest, SinkNamesLinkKeepOrDropTheLink) {
  TValueSink* K = HB->Input;
  EXPECT_TRUE(K->ConnectByName(nullptr, "HA.Output", true, true));
  EXPECT_EQ(K->SourcePin, HA->Output);
  EXPECT_TRUE(K->ConnectByName(nullptr, "nil", true, true));  // keeps the link
  EXPECT_EQ(K->SourcePin, HA->Output);
  EXPECT_EQ(K->PendingSourceName, "");
  // The name differs from "HA.Output" in one letter's case, and AddPending is false, so the call
  // fails without leaving a name to wait.
  EXPECT_FALSE(K->ConnectByName(nullptr, "HA.output", false, true));  // exact names only
  EXPECT_EQ(K->PendingSourceName, "");
  EXPECT_TRUE(PendingSinks->Empty());
  EXPECT_TRUE(K->ConnectByName(nullptr, "", true, true));  // drops it
  EXPECT_EQ(K->SourcePin, nullptr);

  // Another root's pins are named with that root's name in front.
  auto* Other = cp::TComponent::Create<cp::TForm>(cp::Application);
  Other->SetName("Form2");
  THost* HX = THost::Make(Other, "HX", false, true);
  // With a nil root the names searched are those of the sink's own root, without a prefix, so
  // "Form1.HA.Output" matches nothing there. Passing Form in the next call searches Form1 with its
  // name in front.
  EXPECT_FALSE(HX->Input->ConnectByName(nullptr, "Form1.HA.Output", true, true));
  EXPECT_TRUE(HX->Input->ConnectByName(Form, "Form1.HA.Output", true, true));
  EXPECT_EQ(HX->Input->SourcePin, HA->Output);
  EXPECT_EQ(HX->Input->SourcePathName(true), "Form1.HA.Output");
  EXPECT_EQ(HA->Output->SinkPathName(0, true), "Form2.HX.Input");
  Other->Free();
}

TEST_F(NamingTest, PendingSinkNamesIgnoreLetterCaseAndRetryInSortedOrder) {
  TLogSource* S = HA->Output;
  S->AddPendingSinkName("HZ.Input");
  S->AddPendingSinkName("hz.input");
  S->AddPendingSinkName("HY.Input");
  // Three additions leave two entries, because "HZ.Input" and "hz.input" fall under one key and
  // the later spelling is dropped.
  ASSERT_EQ(S->PendingSinkNames->size(), 2u);
  EXPECT_EQ(std::next(S->PendingSinkNames->begin())->second, "HZ.Input");  // the form added first
  EXPECT_EQ(PendingSources->Count(), 1);
  // No sink is linked yet, so names that wait count as something to store.
  EXPECT_TRUE(S->HasSinkPinsToStore());

  THost::Make(Form, "HZ", false, true);
  THost::Make(Form, "HY", false, true);
  EXPECT_EQ(S->SinkCount(), 2);
  // HZ was made before HY, but the sinks are linked in the order of the sorted names: "HY.Input",
  // then "HZ.Input".
  EXPECT_EQ(Order(*S), "YZ");
  // Once the last name is linked the map itself is released, and the source leaves the registry.
  EXPECT_EQ(S->PendingSinkNames, nullptr);
  EXPECT_TRUE(PendingSources->Empty());
}

TEST_F(NamingTest, APinListHandsNamesOverAsPinsOfTheRightKindAppear) {
  TPXPinList List(true);
  // Waiting names are kept by position, in two parallel lists: one source name per position and
  // one list of sink names per position. An empty entry means that nothing of that kind is awaited
  // there.
  List.PendingSourceNames = std::make_unique<cp::TStringList>();
  List.PendingSinkNameLists = std::make_unique<cp::TList<std::unique_ptr<cp::TStringList>>>();
  // Position 0: a source name; position 1: sink names; position 2: a source name.
  for (const char* Name : {"HA.Output", "", "HA.Output"}) List.PendingSourceNames->Add(Name);
  for (int I = 0; I < 3; ++I) List.PendingSinkNameLists->Add(std::make_unique<cp::TStringList>());
  (*List.PendingSinkNameLists)[1]->Add("HB.Input");
  // The names are set by hand here, so the list must also be registered by hand for
  // ResolvePendingLinks to visit it.
  AddToRegistry(PendingPinLists, &List);

  List.AddPin(new TLogSource(HL));  // a source where a sink is awaited: position 0 waits
  ResolvePendingLinks(nullptr);
  EXPECT_EQ(PendingPinLists->Count(), 1);
  // The pin at position 0 is a source, which cannot take a source name, so the name stays instead
  // of being dropped or passed to another position.
  EXPECT_EQ(List.PendingSourceNames->Strings(0), "HA.Output");

  List.AddPin(new TLogSource(HL));       // position 1 gets its sinks
  List.AddPin(new TValueSink(HL, 'c'));  // position 2 its source
  ResolvePendingLinks(nullptr);
  EXPECT_EQ(static_cast<TPXSinkPin*>(List.PinAt(2))->SourcePin, HA->Output);
  EXPECT_EQ(HB->Input->SourcePin, List.PinAt(1));
  EXPECT_NE(List.PendingSourceNames, nullptr);  // position 0 still waits
  // Position 1 was the one place with sink names, so these lists are released while the source
  // names stay for position 0. The two kinds finish independently.
  EXPECT_EQ(List.PendingSinkNameLists, nullptr);
  EXPECT_TRUE(List.HasConnectedPins());
  EXPECT_EQ(List.PinName(1), "Pin [1]");

  List.Clear();  // frees the pins, which leave no links behind
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(List.Marker, -1);
  EXPECT_EQ(HB->Input->SourcePin, nullptr);
  EXPECT_EQ(HA->Output->SinkCount(), 0);
  // Destroying the list takes it out of the registry.
}

// The lookup by name must find exactly what scanning the whole candidate list finds. Another
// root without a name offers no candidates.
cp::TStringList CandidatesFor(TPXPin* P, cp::TComponent* Root, bool Index) {
  cp::TStringList L;
  // A nil Root or the pin's own root gives names without a prefix; another Root gives names that
  // begin with Root's name.
  if (Root && Root != RootOwner(P->OwnerComponent)) {
    if (!Root->Name().empty()) CollectPinsFrom(L, Root, P, ".", true, Root->Name(), Index);
  } else
    CollectPinsInRoot(L, P, ".", true, Index);
  return L;
}

// Returns the first entry whose name is exactly equal, or null. With duplicates this fixes the
// answer to the earliest in walk order, which FindCandidate has to match.
TPXPin* FirstNamed(const cp::TStringList& L, const std::string& Name) {
  for (int32_t I = 0; I < L.Count(); ++I)
    if (L.Strings(I) == Name) return static_cast<TPXPin*>(L.Objects(I));
  return nullptr;
}

TEST(FindCandidateTest, FindsWhatScanningAllCandidatesFindsOnRandomTrees) {
  // The pool is small so that names repeat across owners. It also holds a pair differing in case,
  // the second form's name, and an empty name for unnamed components.
  const char* const Pool[] = {"HA", "HB", "hb", "HQ", "Form2", ""};
  for (unsigned Seed = 1; Seed <= 4; ++Seed) {
    SCOPED_TRACE(Seed);
    // A fixed seed with a plain modulo, in place of a standard distribution, draws the same
    // numbers with each standard library, so a failing seed can be rerun.
    std::mt19937 Rng(Seed);
    auto Pick = [&](size_t N) { return static_cast<size_t>(Rng() % N); };
    auto* F1 = cp::TComponent::Create<cp::TForm>(cp::Application);
    F1->SetName("Form1");
    auto* F2 = cp::TComponent::Create<cp::TForm>(cp::Application);
    F2->SetName("Form2");
    std::vector<cp::TComponent*> Owners{F1, F2};
    std::vector<TPXPin*> Pins;
    std::vector<TListHost*> ListHosts;
    for (int K = 0; K < 20; ++K) {
      cp::TComponent* Owner = Owners[Pick(Owners.size())];
      const std::string Name = Pool[Pick(std::size(Pool))];
      cp::TComponent* C;
      if (Pick(4) == 0) {
        auto* L = cp::TComponent::Create<TListHost>(Owner);
        L->Pins = new TPXPinList(true);
        ListHosts.push_back(L);
        for (size_t I = Pick(4); I > 0; --I) {
          TPXPin* P = Pick(2) ? static_cast<TPXPin*>(new TValueSink(L))
                              : static_cast<TPXPin*>(new TLogSource(L));
          // Several pins of one list may get the name "Named", which makes duplicate candidates
          // when entries go by name.
          L->Pins->AddPin(P, Pick(2) ? "Named" : "");
          Pins.push_back(P);
        }
        C = L;
      } else {
        auto* H = cp::TComponent::Create<THost>(Owner);
        if (Pick(3)) Pins.push_back(H->Input = new TValueSink(H));
        if (Pick(3)) {
          // Some sources serve another stream only: the type test refuses them.
          H->Output = Pick(3) ? new TLogSource(H) : new TLogSource(H, {IOtherStream::IID});
          Pins.push_back(H->Output);
        }
        C = H;
      }
      try {
        C->SetName(Name);  // names taken already stay empty
      } catch (const cp::EComponentError&) {
      }
      // Added whether or not it got its name, so later components can nest under it at any depth,
      // unnamed owners included.
      Owners.push_back(C);
    }
    // Two of the components just made serve as Root beside nil and the forms, to cover a Root that
    // is not at the top of its tree and may lack a name.
    const cp::TComponent* Roots[] = {nullptr, F1, F2, Owners[2], Owners[3]};
    for (bool Index : {true, false})
      for (TPXPin* P : Pins) {
        // Near misses that hold for each tree: an empty name, a bare separator, and names cut off
        // before or after it. This local list hides the Names function above.
        std::vector<std::string> Names{"", ".", "HA", "HA.", ".Input", "Form1.", "Form2.HA"};
        cp::TStringList All;
        // Gathers real names from both forms, without and with the form's name in front, so each
        // Root is also asked for names that belong under a different one.
        for (cp::TComponent* From : {F1, F2}) {
          CollectPinsFrom(All, From, P, ".", true, "", Index);
          CollectPinsFrom(All, From, P, ".", true, From->Name(), Index);
        }
        for (int32_t I = 0; I < All.Count(); ++I) {
          const std::string& N = All.Strings(I);
          // Each real name is tried with variants that break a careless split or prefix test:
          // "HA.Input" also gives "HA.Inputx", "HA.Inpu", ".HA.Input" and "hbHA.Input".
          Names.insert(Names.end(), {N, N + "x", N.substr(0, N.size() - 1), "." + N, "hb" + N});
        }
        for (const cp::TComponent* R : Roots) {
          auto* Root = const_cast<cp::TComponent*>(R);
          // The full list does not depend on the name sought, so it is built once per Root. Pins
          // are then compared by address, which tells equal names apart.
          const cp::TStringList Candidates = CandidatesFor(P, Root, Index);
          for (const std::string& N : Names)
            ASSERT_EQ(FindCandidate(P, Root, N, Index), FirstNamed(Candidates, N))
                << N << " from " << PinPathName(P, ".", true, Index) << " under "
                << (Root ? Root->Name() : "nil");
        }
      }
    // The exchange clears the host's pointer before the list is deleted. This has to precede
    // freeing the forms, which own the hosts that are read here.
    for (TListHost* L : ListHosts) delete std::exchange(L->Pins, nullptr);
    F1->Free();
    F2->Free();
  }
}

}  // namespace
}  // namespace plexa::test
