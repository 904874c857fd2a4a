#include <plexa/platform/core/Component.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace cp
