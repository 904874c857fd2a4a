/*
 * Checks the class descriptions through which code reads and writes properties by name, binds
 * published methods, asks for interfaces and looks up classes. StaticClass of each described class
 * builds one TClassInfo on its first call and returns that same object afterwards, so the tests
 * compare classes by address. The property tests find a TPropInfo in TLeaf, three levels deep, and
 * hand it with an object to the generic accessors. The interface tests ask through Supports or
 * QueryInterface for what CP_CLASS lists. The registry tests take out what they register, because
 * a registration outlasts the test that made it.
 */
#include <plexa/platform/core/ClassInfo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <plexa/platform/core/Component.h>
#include <plexa/platform/core/Errors.h>
#include <plexa/platform/core/Interfaces.h>

namespace cp {
namespace {

// Three levels of published properties.
enum class TShade { Light, Dark };
// The enumerators count from 0 and serve as bit positions in a TStyle's ordinal value: sbBold is
// bit 0 and sbUnderline bit 2, so 0b101 holds these two.
enum TStyleBit : uint8_t { sbBold, sbItalic, sbUnderline };
using TStyle = TSet<TStyleBit>;
// Names stand in the order of the enumerators, so that a name's position is its ordinal: "shDark"
// is at 1, the value of TShade::Dark. An enumerator added in between needs its name at the same
// place.
constexpr std::array<std::string_view, 2> ShadeNames{"shLight", "shDark"};
constexpr std::array<std::string_view, 3> StyleNames{"sbBold", "sbItalic", "sbUnderline"};
// Pairs of a value and its name, searched in both directions by IntToIdent and IdentToInt. A value
// without an entry, such as clBlue here, has no name.
constexpr std::array<TIdentMapEntry, 2> ColourIdents{{{0x0000FF, "clRed"}, {0x00FF00, "clLime"}}};

// The first level: a stored integer, a stored string and Count, which has no field behind it and
// so can be read but not set.
class TBase : public TPersistent {
  CP_CLASS(TBase, TPersistent)
 public:
  int32_t Size = 3;
  std::string Title;
  int32_t Count() const { return 42; }
};

class TMid : public TBase {
  CP_CLASS(TMid, TBase)
 public:
  bool Visible = true;
  TShade Shade = TShade::Light;
  TStyle Style;
  double Ratio = 0;
};

// The last level adds an object reference, an event and a method that the event can be bound to by
// name. Child does not own its object; the tests point it at others on the stack.
class TLeaf : public TMid {
  CP_CLASS(TLeaf, TMid)
 public:
  int32_t Colour = 0;
  TPersistent* Child = nullptr;
  TNotifyEvent OnChange;
  void Changed(TObject*) { ++Changes; }
  int Changes = 0;
};

}  // namespace

// A static local is built on the first call, so a class description does not depend on the order
// in which static objects of different files are initialised.
const TClassInfo& TBase::StaticClass() {
  // Size gets a reader, a writer and the default 3, the same value that its member initialiser
  // gives. Count gets a reader alone, which makes it read-only. The order of these calls is the
  // order in which the properties are listed.
  static const TClassInfo Info = TClassDef<TBase>("TBase")
                                     .Int("Size", &TBase::Size, &TBase::Size, 3)
                                     .Str("Title", &TBase::Title, &TBase::Title)
                                     .Int("Count", &TBase::Count)
                                     .Build();
  return Info;
}
const TClassInfo& TMid::StaticClass() {
  static const TClassInfo Info = TClassDef<TMid>("TMid")
                                     .Bool("Visible", &TMid::Visible, &TMid::Visible, true)
                                     .Enum("Shade", &TMid::Shade, &TMid::Shade, ShadeNames)
                                     .Set("Style", &TMid::Style, &TMid::Style, StyleNames)
                                     .Float("Ratio", &TMid::Ratio, &TMid::Ratio)
                                     .Build();
  return Info;
}
const TClassInfo& TLeaf::StaticClass() {
  // std::nullopt fills the place of the default so that the name table can follow it: Colour has
  // names for its values but no default, although the field starts at 0.
  static const TClassInfo Info =
      TClassDef<TLeaf>("TLeaf")
          .Int("Colour", &TLeaf::Colour, &TLeaf::Colour, std::nullopt, ColourIdents)
          .Class("Child", &TLeaf::Child, &TLeaf::Child)
          .Method("OnChange", &TLeaf::OnChange, &TLeaf::OnChange)
          .PublishedMethod<&TLeaf::Changed>("Changed")
          .Build();
  return Info;
}

namespace {

// Keeps the order that GetPropInfos gives, because the order is what the caller compares.
std::vector<std::string> Names(const TClassInfo& C) {
  std::vector<std::string> R;
  for (const TPropInfo* P : GetPropInfos(C)) R.push_back(P->Name);
  return R;
}

TEST(ClassInfoTest, PropertiesListAncestorsFirstInDeclarationOrder) {
  EXPECT_EQ(Names(TLeaf::StaticClass()),
            (std::vector<std::string>{"Size", "Title", "Count", "Visible", "Shade", "Style",
                                      "Ratio", "Colour", "Child", "OnChange"}));
  EXPECT_EQ(Names(TBase::StaticClass()), (std::vector<std::string>{"Size", "Title", "Count"}));

  struct TExpect {
    const char* Name;
    TTypeKind Kind;
    bool Writable;
  };
  // All are looked up in TLeaf, so finding Size or Visible also shows that the lookup reaches the
  // ancestors' properties.
  for (const TExpect& E : {TExpect{"Size", tkInteger, true}, TExpect{"Count", tkInteger, false},
                           TExpect{"Title", tkString, true}, TExpect{"Visible", tkBoolean, true},
                           TExpect{"Shade", tkEnumeration, true}, TExpect{"Style", tkSet, true},
                           TExpect{"Ratio", tkFloat, true}, TExpect{"Child", tkClass, true},
                           TExpect{"OnChange", tkMethod, true}}) {
    const TPropInfo* P = GetPropInfo(TLeaf::StaticClass(), E.Name);
    ASSERT_NE(P, nullptr) << E.Name;
    EXPECT_EQ(P->Kind, E.Kind) << E.Name;
    EXPECT_TRUE(P->IsReadable()) << E.Name;
    EXPECT_EQ(P->IsWritable(), E.Writable) << E.Name;
  }
  // Letter case does not count in a property name: both spellings give the very same entry, not
  // just an equal one.
  EXPECT_EQ(GetPropInfo(TLeaf::StaticClass(), "child"), GetPropInfo(TLeaf::StaticClass(), "Child"));
  EXPECT_EQ(GetPropInfo(TLeaf::StaticClass(), "Missing"), nullptr);
  // The declared class of the field, TPersistent, is recorded; SetObjectProp has it to check an
  // object against.
  EXPECT_EQ(GetPropInfo(TLeaf::StaticClass(), "Child")->PropClass, &TPersistent::StaticClass());
}

TEST(ClassInfoTest, ClassChainWalksByName) {
  TLeaf Leaf;
  std::vector<std::string> Chain;
  // The walk starts at the object's actual class and ends after TObject, whose Parent is null.
  for (TClass C = &Leaf.ClassType(); C; C = C->Parent) Chain.push_back(C->Name);
  EXPECT_EQ(Chain, (std::vector<std::string>{"TLeaf", "TMid", "TBase", "TPersistent", "TObject"}));
  EXPECT_EQ(Leaf.ClassName(), "TLeaf");
  EXPECT_TRUE(Leaf.Is<TBase>());
  EXPECT_FALSE(Leaf.Is<TComponent>());
  EXPECT_EQ(Leaf.ClassType().Type, &typeid(TLeaf));
  // Only instantiable component classes get a virtual constructor.
  EXPECT_EQ(TLeaf::StaticClass().Create, nullptr);
  EXPECT_NE(TComponent::StaticClass().Create, nullptr);
}

TEST(ClassInfoTest, InheritsFromAnswersAsTheParentChainDoes) {
  // Classes from the definitions, and two put together by hand below TMid: one naming only its
  // parent, one whose parent is such a class.
  TClassInfo Loose;
  // Only the name and the parent are set here; InheritsFrom must manage with a record that did not
  // come from a TClassDef.
  Loose.Name = "TLoose";
  Loose.Parent = &TMid::StaticClass();
  TClassInfo Looser;
  Looser.Name = "TLooser";
  Looser.Parent = &Loose;
  const std::vector<TClass> Classes{&TObject::StaticClass(), &TPersistent::StaticClass(),
                                    &TComponent::StaticClass(), &TBase::StaticClass(),
                                    &TMid::StaticClass(), &TLeaf::StaticClass(), &Loose, &Looser};
  // Every ordered pair of the eight classes is tried, 64 in all, each class with itself included.
  for (TClass A : Classes)
    for (TClass B : Classes) {
      bool Walked = false;
      // The plain answer to compare with. It begins at A itself, so a class counts as inheriting
      // from itself. For TLooser and TMid it passes TLooser, then TLoose, and is true at TMid.
      for (TClass K = A; K; K = K->Parent) Walked |= K == B;
      EXPECT_EQ(A->InheritsFrom(B), Walked) << A->Name << " from " << B->Name;
    }
  EXPECT_FALSE(TLeaf::StaticClass().InheritsFrom(nullptr));
}

// Ordinal, string and float accessors each reach the field through its property entry; the checks
// then read the fields directly, so a setter and getter that were wrong in the same way would not
// hide each other.
TEST(ClassInfoTest, ValuesGoThroughTheGenericAccessors) {
  TLeaf Leaf;
  const auto& C = TLeaf::StaticClass();
  SetOrdProp(Leaf, *GetPropInfo(C, "Size"), 11);
  SetStrProp(Leaf, *GetPropInfo(C, "Title"), "hello");
  SetOrdProp(Leaf, *GetPropInfo(C, "Visible"), 0);
  SetOrdProp(Leaf, *GetPropInfo(C, "Shade"), 1);
  // Bits 0 and 2 set: sbBold and sbUnderline, without sbItalic.
  SetOrdProp(Leaf, *GetPropInfo(C, "Style"), 0b101);
  SetFloatProp(Leaf, *GetPropInfo(C, "Ratio"), 2.5);
  EXPECT_EQ(Leaf.Size, 11);
  EXPECT_EQ(Leaf.Title, "hello");
  EXPECT_FALSE(Leaf.Visible);
  EXPECT_EQ(Leaf.Shade, TShade::Dark);
  EXPECT_EQ(Leaf.Style, (TStyle{sbBold, sbUnderline}));
  EXPECT_EQ(Leaf.Ratio, 2.5);
  EXPECT_EQ(GetOrdProp(Leaf, *GetPropInfo(C, "Count")), 42);
  EXPECT_THROW(SetOrdProp(Leaf, *GetPropInfo(C, "Count"), 1), EConvertError);  // read-only
  EXPECT_THROW(GetStrProp(Leaf, *GetPropInfo(C, "Size")), EConvertError);     // wrong kind

  const TPropInfo& Colour = *GetPropInfo(C, "Colour");
  // Names are matched without regard to letter case, and an unknown name gives an empty result
  // instead of an error.
  EXPECT_EQ(IdentToInt(Colour.Idents, "CLLIME"), 0x00FF00);
  EXPECT_EQ(IntToIdent(Colour.Idents, 0x0000FF), "clRed");
  EXPECT_FALSE(IdentToInt(Colour.Idents, "clBlue").has_value());
  EXPECT_EQ(GetPropInfo(C, "Size")->Default, 3);
  EXPECT_FALSE(Colour.Default.has_value());
}

TEST(ClassInfoTest, ClassPropertyAnswersItsObjectWhateverItsClass) {
  TLeaf Leaf, Other;
  const TPropInfo& Child = *GetPropInfo(TLeaf::StaticClass(), "Child");
  EXPECT_EQ(GetObjectProp(Leaf, Child), nullptr);
  SetObjectProp(Leaf, Child, &Other);  // a TLeaf where a TPersistent is declared
  EXPECT_EQ(GetObjectProp(Leaf, Child), &Other);
  TObject Plain;
  // TLeaf descends from the declared TPersistent and is accepted, but a bare TObject does not. The
  // refusal comes before the field is written, so Child still points at Other.
  EXPECT_THROW(SetObjectProp(Leaf, Child, &Plain), EConvertError);
  EXPECT_EQ(Leaf.Child, &Other);
}

TEST(ClassInfoTest, MethodPropertiesAndPublishedMethods) {
  TLeaf Leaf;
  // Method names, like property names, are found in any letter case.
  const TMethodInfo* M = TLeaf::StaticClass().FindMethod("changed");
  ASSERT_NE(M, nullptr);
  // The code pointer leads back to the same entry, so a bound event can be traced to its method's
  // name.
  EXPECT_EQ(TLeaf::StaticClass().FindMethodByCode(M->Code), M);
  // A TMethod pairs the code with the object to run it on. The entry belongs to the class and
  // names no object, so the caller supplies &Leaf.
  SetMethodProp(Leaf, *GetPropInfo(TLeaf::StaticClass(), "OnChange"), TMethod{M->Code, &Leaf});
  ASSERT_TRUE(Leaf.OnChange);
  EXPECT_EQ(Leaf.OnChange.Object(), &Leaf);
  // Calls Changed through the stored pair, which shows that the code pointer from the method table
  // can really be called and not just compared.
  Leaf.OnChange(&Leaf);
  EXPECT_EQ(Leaf.Changes, 1);
  EXPECT_EQ(GetMethodProp(Leaf, *GetPropInfo(TLeaf::StaticClass(), "OnChange")).Code, M->Code);
}

// Interfaces: the table of a class and of its ancestors, answered through one QueryInterface.
struct IFirst : virtual IUnknown {
  static constexpr TGUID IID = MakeGUID("{11111111-0000-0000-0000-000000000001}");
  virtual int First() = 0;
};
// IUnknown is a virtual base here and in IFirst, so a class with both interfaces holds one
// IUnknown. Without that, a cast to IUnknown would be ambiguous.
struct ISecond : virtual IUnknown {
  static constexpr TGUID IID = MakeGUID("{22222222-0000-0000-0000-000000000002}");
  virtual int Second() = 0;
};

class TWithFirst : public TPersistent, public IFirst {
  CP_CLASS(TWithFirst, TPersistent, IFirst)
 public:
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
    // Counts the calls, so that a test can tell whether a query made through another interface
    // arrived here.
    ++Queries;
    return GetInterface(IID, Obj) ? S_OK : E_NOINTERFACE;
  }
  // The count is fixed and nothing is freed: the objects live on the test's stack, and an
  // interface pointer got from them needs no release.
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  int First() override { return 1; }
  int Queries = 0;
};

// Overrides just Second: QueryInterface, AddRef and Release come from TWithFirst and serve ISecond
// too, through the shared IUnknown.
class TWithBoth : public TWithFirst, public ISecond {
  CP_CLASS(TWithBoth, TWithFirst, ISecond)
 public:
  int Second() override { return 2; }
};

// Adds no behaviour. Naming IUnknown in its list is what makes a query for it succeed.
class TDeclaresUnknown : public TWithFirst {
  CP_CLASS(TDeclaresUnknown, TWithFirst, IUnknown)
};

}  // namespace

const TClassInfo& TWithFirst::StaticClass() {
  static const TClassInfo Info = TClassDef<TWithFirst>("TWithFirst").Build();
  return Info;
}
const TClassInfo& TWithBoth::StaticClass() {
  static const TClassInfo Info = TClassDef<TWithBoth>("TWithBoth").Build();
  return Info;
}
const TClassInfo& TDeclaresUnknown::StaticClass() {
  static const TClassInfo Info = TClassDef<TDeclaresUnknown>("TDeclaresUnknown").Build();
  return Info;
}

namespace {

TEST(InterfaceTest, AncestorInterfacesAreFoundAndIUnknownOnlyWhereDeclared) {
  TWithBoth Both;
  // Crosses from one interface to the other: IFirst is listed by the ancestor TWithFirst and must
  // be found from TWithBoth.
  IFirst* F = Supports<IFirst>(static_cast<ISecond*>(&Both));
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->First(), 1);
  ISecond* S = Supports<ISecond>(static_cast<IFirst*>(&Both));
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->Second(), 2);

  // Starts non-null so that the check below proves that a failed query clears the pointer.
  void* Out = &Both;
  EXPECT_EQ(Both.QueryInterface(IUnknown::IID, &Out), E_NOINTERFACE);
  EXPECT_EQ(Out, nullptr);

  TDeclaresUnknown Declares;
  EXPECT_EQ(Declares.QueryInterface(IUnknown::IID, &Out), S_OK);
  EXPECT_EQ(Out, static_cast<IUnknown*>(&Declares));
}

TEST(InterfaceTest, EveryInterfaceOfAnObjectAnswersThroughTheOneVirtualQueryInterface) {
  TWithBoth Both;
  void* Out = nullptr;
  // The results do not matter here. Both calls, one through each interface, must end in the one
  // override and raise Queries to 2.
  static_cast<IFirst&>(Both).QueryInterface(ISecond::IID, &Out);
  static_cast<ISecond&>(Both).QueryInterface(IFirst::IID, &Out);
  EXPECT_EQ(Both.Queries, 2);
}

// Method pointers bound to virtual member functions dispatch on the object's actual class.
class TSpeaker : public TObject {
 public:
  virtual std::string Speak(int N) { return "base " + std::to_string(N); }
};
class TLoudSpeaker : public TSpeaker {
 public:
  std::string Speak(int N) override { return "loud " + std::to_string(N); }
};

TEST(MethodPtrTest, BoundVirtualRunsTheOverrideAndShowsItsObject) {
  using TSpeak = TMethodPtr<std::string(int)>;
  TLoudSpeaker Loud;
  // Bound through the base class's member and a base pointer, yet the call gives "loud 7" because
  // the virtual call is resolved when it runs.
  TSpeak M = TSpeak::Bind<&TSpeaker::Speak>(static_cast<TSpeaker*>(&Loud));
  ASSERT_TRUE(M);
  EXPECT_EQ(M(7), "loud 7");
  EXPECT_EQ(M.Object(), &Loud);
  // Turning it into a plain TMethod and back loses nothing: code and object still compare equal.
  EXPECT_EQ(TSpeak::FromMethod(M.ToMethod()), M);

  // An unbound pointer tests as false and has no object, which is how an event without a handler
  // is told apart.
  TSpeak Absent;
  EXPECT_FALSE(Absent);
  EXPECT_EQ(Absent.Object(), nullptr);
  EXPECT_NE(Absent, M);
}

TEST(ClassRegistryTest, ANameTakenByAnotherClassIsRefused) {
  RegisterClass(TBase::StaticClass());
  RegisterClass(TBase::StaticClass());  // the same class again changes nothing
  EXPECT_EQ(GetClass("TBase"), &TBase::StaticClass());
  // A separate record for TMid that claims the name TBase: the registry must compare the records,
  // not just the names.
  static const TClassInfo Other = TClassDef<TMid>("TBase").Build();
  try {
    RegisterClass(Other);
    ADD_FAILURE() << "a second class took the name TBase";
  } catch (const EFilerError& E) {
    EXPECT_STREQ(E.what(), "A different class named TBase is registered already");
  }
  EXPECT_EQ(GetClass("TBase"), &TBase::StaticClass());
  UnRegisterClass(Other);  // not the one registered: it stays
  EXPECT_EQ(GetClass("TBase"), &TBase::StaticClass());
  // Takes the name out again, or later tests in the same run would still find it.
  UnRegisterClass(TBase::StaticClass());
  EXPECT_EQ(GetClass("TBase"), nullptr);
}

TEST(ClassRegistryTest, FindsRegisteredClassesByName) {
  RegisterClass(TComponent::StaticClass());
  EXPECT_EQ(GetClass("TComponent"), &TComponent::StaticClass());
  EXPECT_EQ(&FindClass("TComponent"), &TComponent::StaticClass());
  // Fetches the list anew on every call, so the second call sees the registry after the removal.
  auto Listed = [] {
    std::vector<TClass> All = RegisteredClasses();
    return std::find(All.begin(), All.end(), &TComponent::StaticClass()) != All.end();
  };
  EXPECT_TRUE(Listed());
  UnRegisterClass(TComponent::StaticClass());
  EXPECT_EQ(GetClass("TComponent"), nullptr);
  EXPECT_FALSE(Listed());
  try {
    // FindClass raises where GetClass returns null, so it can return a reference.
    FindClass("TNowhere");
    FAIL();
  } catch (const EClassNotFound& E) {
    EXPECT_STREQ(E.what(), "Class TNowhere not found");
  }
}

}  // namespace
}  // namespace cp
