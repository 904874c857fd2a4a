#include <plexa/platform/core/Component.h>
#include <plexa/platform/core/Text.h>

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace cp {
namespace {

// Records, as it dies, whether it was still in its former owner's list.
class TProbe : public TComponent {
  CP_CLASS(TProbe, TComponent)
 public:
  using TComponent::TComponent;
  ~TProbe() override {
    if (Log) Log->push_back(Name() + (Owner() ? " owned" : " free"));
  }
  void AfterConstruction() override { CreatedAs = ClassName(); }
  std::vector<std::string>* Log = nullptr;
  std::string CreatedAs;
};

class TSpecialProbe : public TProbe {
  CP_CLASS(TSpecialProbe, TProbe)
 public:
  using TProbe::TProbe;
};

class TFormLike : public TComponent {
  CP_CLASS(TFormLike, TComponent)
 public:
  using TComponent::TComponent;
  TSpecialProbe* Special = nullptr;
};

}  // namespace

const TClassInfo& TProbe::StaticClass() {
  static const TClassInfo Info = TClassDef<TProbe>("TProbe").Build();
  return Info;
}
const TClassInfo& TSpecialProbe::StaticClass() {
  static const TClassInfo Info = TClassDef<TSpecialProbe>("TSpecialProbe").Build();
  return Info;
}
const TClassInfo& TFormLike::StaticClass() {
  static const TClassInfo Info =
      TClassDef<TFormLike>("TFormLike").Field("Special", &TFormLike::Special).Build();
  return Info;
}

namespace {

TEST(ComponentTest, OwnerFreesItsComponentsLastFirstEachAlreadyOutOfItsList) {
  std::vector<std::string> Log;
  auto* Owner = new TComponent(nullptr);
  for (const char* N : {"A", "B", "C"}) {
    auto* P = TComponent::Create<TProbe>(Owner);
    P->SetName(N);
    P->Log = &Log;
  }
  ASSERT_EQ(Owner->ComponentCount(), 3);
  Owner->Free();
  EXPECT_EQ(Log, (std::vector<std::string>{"C free", "B free", "A free"}));
}

TEST(ComponentTest, ComponentFreedOnItsOwnLeavesItsOwner) {
  TComponent Owner(nullptr);
  auto* A = new TComponent(&Owner);
  auto* B = new TComponent(&Owner);
  EXPECT_EQ(B->ComponentIndex(), 1);
  A->Free();
  ASSERT_EQ(Owner.ComponentCount(), 1);
  EXPECT_EQ(Owner.Components(0), B);
  EXPECT_EQ(B->ComponentIndex(), 0);
  EXPECT_THROW(Owner.Components(1), EListError);
}

TEST(ComponentTest, BadAndDuplicateNamesRaiseAndChangeNothing) {
  TComponent Owner(nullptr);
  auto* A = new TComponent(&Owner);
  auto* B = new TComponent(&Owner);
  A->SetName("Label1");
  B->SetName("Label2");
  for (const char* Bad : {"label1", "LABEL1", "1abc", "a b", "a.b"}) {
    EXPECT_THROW(B->SetName(Bad), EComponentError) << Bad;
    EXPECT_EQ(B->Name(), "Label2");
  }
  B->SetName("");  // unnamed is allowed, any number of times
  new TComponent(&Owner);
  EXPECT_EQ(Owner.FindComponent("LABEL1"), A);
  EXPECT_EQ(Owner.FindComponent(""), nullptr);

  // Taking over a component whose name is taken among the new owner's components.
  TComponent Other(nullptr);
  auto* Clash = new TComponent(&Other);
  Clash->SetName("label1");
  EXPECT_THROW(Owner.InsertComponent(Clash), EComponentError);
  EXPECT_EQ(Clash->Owner(), &Other);
  Clash->SetName("Label3");
  Owner.InsertComponent(Clash);
  EXPECT_EQ(Clash->Owner(), &Owner);
  EXPECT_EQ(Other.ComponentCount(), 0);
}

TEST(ComponentTest, PublishedFieldFollowsTheComponentOfItsName) {
  TFormLike Form(nullptr);
  auto* S = TComponent::Create<TSpecialProbe>(&Form);
  EXPECT_EQ(S->CreatedAs, "TSpecialProbe");  // the step after construction sees the final class
  S->SetName("Special");
  EXPECT_EQ(Form.Special, S);
  S->SetName("Renamed");
  EXPECT_EQ(Form.Special, nullptr);
  S->SetName("Special");
  S->Free();
  EXPECT_EQ(Form.Special, nullptr);

  // A component of another class cannot take the field's name.
  auto* Plain = TComponent::Create<TProbe>(&Form);
  EXPECT_THROW(Plain->SetName("Special"), EComponentError);
  EXPECT_EQ(Plain->Name(), "");
  EXPECT_EQ(Form.Special, nullptr);
}

TEST(ComponentTest, DesignModeAndLoadingState) {
  TComponent Root(nullptr);
  auto* Child = new TComponent(&Root);
  auto* Grandchild = new TComponent(Child);
  Root.SetDesigning(true);
  EXPECT_TRUE(Grandchild->IsDesigning());
  Child->SetDesigning(false, false);
  EXPECT_FALSE(Child->IsDesigning());
  EXPECT_TRUE(Grandchild->IsDesigning());
  // Created, or taken in, by a designing owner: designing from the start.
  auto* Born = new TComponent(&Root);
  EXPECT_TRUE(Born->IsDesigning());
  EXPECT_FALSE((new TComponent(Child))->IsDesigning());
  TComponent Loose(nullptr);
  auto* Moved = new TComponent(&Loose);
  EXPECT_FALSE(Moved->IsDesigning());
  Root.InsertComponent(Moved);
  EXPECT_TRUE(Moved->IsDesigning());

  Child->SetLoading(true);
  EXPECT_EQ(Child->ComponentState(), TComponentState{csLoading});
  Child->Loaded();
  EXPECT_TRUE(Child->ComponentState().Empty());
}

TEST(PersistentTest, AssigningAnUnrelatedObjectNamesBothClasses) {
  TComponent A(nullptr), B(nullptr);
  try {
    A.Assign(&B);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "Cannot assign a TComponent to a TComponent");
  }
  EXPECT_THROW(A.Assign(nullptr), EConvertError);
}

TEST(ComponentTest, NamesStayFindableThroughRenamesMovesAndRemovals) {
  TComponent Owner(nullptr), Other(nullptr);
  auto* A = new TComponent(&Owner);
  A->SetName("Clock1");
  EXPECT_EQ(Owner.FindComponent("CLOCK1"), A);
  EXPECT_EQ(Owner.FindComponentExact("Clock1"), A);
  EXPECT_EQ(Owner.FindComponentExact("CLOCK1"), nullptr);  // letter case counts here

  A->SetName("Clock2");
  EXPECT_EQ(Owner.FindComponent("Clock1"), nullptr);
  EXPECT_EQ(Owner.FindComponent("clock2"), A);
  auto* B = new TComponent(&Owner);
  B->SetName("Clock1");  // the old name is free again
  EXPECT_EQ(Owner.FindComponent("Clock1"), B);

  Other.InsertComponent(A);
  EXPECT_EQ(Owner.FindComponent("Clock2"), nullptr);
  EXPECT_EQ(Other.FindComponent("Clock2"), A);
  Other.RemoveComponent(A);
  EXPECT_EQ(Other.FindComponent("Clock2"), nullptr);
  A->SetName("Clock1");  // no owner: no clash
  EXPECT_THROW(Owner.InsertComponent(A), EComponentError);
  A->Free();
  B->SetName("");
  EXPECT_EQ(Owner.FindComponent("Clock1"), nullptr);
  B->Free();
  EXPECT_EQ(Owner.ComponentCount(), 0);
}

// The plain walk that ForEachNamed must agree with: every component, depth first, pre-order.
void PlainWalk(const TComponent& R, const std::string& Name, std::vector<TComponent*>& Out) {
  for (int32_t I = 0; I < R.ComponentCount(); ++I) {
    TComponent* C = R.Components(I);
    if (C->Name() == Name) Out.push_back(C);
    PlainWalk(*C, Name, Out);
  }
}

TEST(ComponentTest, NamedWalkVisitsWhatAFullWalkFindsInTheSameOrder) {
  // Random trees with a few names reused at different depths, changed by random inserts,
  // moves, renames and frees; after every step each name is walked both ways.
  const std::vector<std::string> Names = {"", "A", "B", "a", "C"};
  for (uint32_t Seed = 1; Seed <= 40; ++Seed) {
    std::mt19937 Rng(Seed);
    auto Pick = [&](size_t N) { return std::uniform_int_distribution<size_t>(0, N - 1)(Rng); };
    TComponent Root(nullptr);
    std::vector<TComponent*> All{&Root};
    auto Subtree = [](TComponent* Top, TComponent* C) {
      for (; C; C = C->Owner())
        if (C == Top) return true;
      return false;
    };
    for (int Step = 0; Step < 120; ++Step) {
      const size_t Kind = Pick(6);
      TComponent* C = All[Pick(All.size())];
      try {
        if (Kind <= 2) {
          All.push_back(new TComponent(C));
          All.back()->SetName(Names[Pick(Names.size())]);
        } else if (Kind == 3 && C != &Root) {
          C->SetName(Names[Pick(Names.size())]);
        } else if (Kind == 4 && C != &Root) {
          TComponent* To = All[Pick(All.size())];
          if (!Subtree(C, To)) To->InsertComponent(C);
        } else if (Kind == 5 && C != &Root) {
          std::vector<TComponent*> Keep;
          for (TComponent* X : All)
            if (!Subtree(C, X)) Keep.push_back(X);
          C->Free();
          All = Keep;
        }
      } catch (const EComponentError&) {
        // A taken name: nothing changed.
      }
      for (const std::string& N : Names) {
        std::vector<TComponent*> Expected, Got;
        PlainWalk(Root, N, Expected);
        Root.ForEachNamed(N, [&](TComponent* X) {
          Got.push_back(X);
          return false;
        });
        ASSERT_EQ(Got, Expected) << "seed " << Seed << " step " << Step << " name " << N;
        if (!Expected.empty()) {  // stopping at the first answer
          TComponent* First = nullptr;
          EXPECT_TRUE(Root.ForEachNamed(N, [&](TComponent* X) { return (First = X) != nullptr; }));
          EXPECT_EQ(First, Expected.front());
        }
      }
    }
  }
}

// The name index (hashed eight bytes at a step, letters folded) against a walk of the components
// asking SameText and, for the exact lookup, ==. Random names of 1 to 20 letters, digits and
// underscores, many sharing beginnings, asked as written, in other letter cases, one byte off and
// with bytes that only the folded hash confuses ('@' and '`', '[' and '{'). A walk that ignores
// letter case no more (a fault the index must not have) answers otherwise for these queries.
int IndexMismatches(bool FoldingWalk) {
  std::mt19937 Random(41);
  const std::string Chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  int Mismatches = 0;
  for (int Round = 0; Round < 20; ++Round) {
    TComponent Owner(nullptr);
    std::vector<TComponent*> All;
    for (int I = 0; I < 200; ++I) {
      std::string Name(1, Chars[Random() % 53]);  // a letter or '_' first
      const size_t Length = 1 + Random() % 20;
      if (!All.empty() && Random() % 2) Name = All[Random() % All.size()]->Name().substr(0, Length);
      while (Name.size() < Length) Name += Chars[Random() % Chars.size()];
      auto* C = new TComponent(&Owner);
      try {
        C->SetName(Name);
      } catch (const EComponentError&) {  // taken in another letter case
        delete C;
        continue;
      }
      All.push_back(C);
    }
    for (int Q = 0; Q < 400; ++Q) {
      std::string Query = All[Random() % All.size()]->Name();
      for (char& Ch : Query) {
        const int Change = static_cast<int>(Random() % 8);
        if (Change == 0 && std::isalpha(static_cast<unsigned char>(Ch))) Ch ^= 0x20;
        if (Change == 1 && Q % 4 == 0) Ch = "@`[{"[Random() % 4];
      }
      if (Q % 5 == 0) Query += Chars[Random() % Chars.size()];
      TComponent* Folded = nullptr;
      TComponent* Exact = nullptr;
      for (TComponent* C : All) {
        if (FoldingWalk ? SameText(C->Name(), Query) : C->Name() == Query) Folded = C;
        if (C->Name() == Query) Exact = C;
      }
      if (Owner.FindComponent(Query) != Folded) ++Mismatches;
      if (Owner.FindComponentExact(Query) != Exact) ++Mismatches;
    }
  }
  return Mismatches;
}

TEST(ComponentTest, TheNameIndexAnswersAsAWalkOfTheComponents) {
  EXPECT_EQ(IndexMismatches(true), 0);
  EXPECT_GT(IndexMismatches(false), 0);
}

}  // namespace
}  // namespace cp
