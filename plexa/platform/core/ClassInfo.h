// Run-time class information: one static description per class (never per instance) with the
// class name, the parent class, the virtual constructor of component classes, the published
// properties (the ancestors' first, then the class's own in declaration order), the published
// fields of a form, the published methods and the interface table.
//
// A class declares CP_CLASS(Class, Parent) at the top of its body and defines StaticClass() in
// its source file with TClassDef. A class that derives from interfaces its parent does not have
// names them after the parent, CP_CLASS(Class, Parent, IStream...), and its interface table is
// made from that list. A class that adds interfaces and names none fails to compile, so an object
// does not silently lack the interface its C++ bases give it. (The compiler cannot list a class's
// bases: a class that names some of the interfaces it adds is trusted to name them all.)
//
//   const cp::TClassInfo& TControl::StaticClass() {
//     static const cp::TClassInfo Info = cp::TClassDef<TControl>("TControl")
//         .Int("Left", &TControl::Left, &TControl::SetLeft)
//         .Build();
//     return Info;
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include <plexa/platform/core/Errors.h>
#include <plexa/platform/core/Guid.h>
#include <plexa/platform/core/Interfaces.h>
#include <plexa/platform/core/Method.h>

namespace cp {

class TObject;
class TComponent;
struct TClassInfo;
using TClass = const TClassInfo*;

// Property kinds. Booleans, enumerations and sets are ordinal; integers may carry an identifier
// map that gives some values names.
enum TTypeKind : uint8_t {
  tkUnknown,
  tkInteger,
  tkInt64,
  tkBoolean,
  tkEnumeration,
  tkSet,
  tkFloat,
  tkString,
  tkClass,
  tkMethod,
};

struct TIdentMapEntry {
  int32_t Value;
  std::string_view Name;
};
using TIdentMap = std::span<const TIdentMapEntry>;

// Name to value, ignoring letter case.
std::optional<int32_t> IdentToInt(TIdentMap Map, std::string_view Ident);
// The first name carrying Value.
std::optional<std::string_view> IntToIdent(TIdentMap Map, int32_t Value);

// A property value in its generic form: ordinals (integers, booleans, enumerations, set bit
// masks) as int64_t, floats as double, strings, objects and method pointers.
using TPropValue = std::variant<std::monostate, int64_t, double, std::string, TObject*, TMethod>;

struct TPropInfo {
  std::string Name;
  TTypeKind Kind = tkUnknown;
  TClass PropClass = nullptr;             // tkClass: the declared class of the value
  std::span<const std::string_view> Names;  // tkEnumeration, tkSet: member names by ordinal
  TIdentMap Idents;                        // tkInteger: named values (colours, charsets)
  std::optional<int64_t> Default;          // ordinal kinds: a value equal to it is not stored
  bool Stored = true;                      // false: never stored (a component's Name)
  std::function<TPropValue(const TObject&)> Get;
  std::function<void(TObject&, const TPropValue&)> Set;  // empty: read-only

  bool IsReadable() const { return static_cast<bool>(Get); }
  bool IsWritable() const { return static_cast<bool>(Set); }
  bool IsOrdinal() const {
    return Kind == tkInteger || Kind == tkInt64 || Kind == tkBoolean || Kind == tkEnumeration ||
           Kind == tkSet;
  }
};

struct TFieldInfo {
  std::string Name;
  TClass FieldClass = nullptr;
  std::function<TComponent*(const TObject&)> Get;
  std::function<void(TObject&, TComponent*)> Set;  // raises EConvertError for a wrong class
};

struct TInterfaceEntry {
  TGUID IID;
  void* (*Get)(TObject*);  // the object as that interface
};

struct TMethodInfo {
  std::string Name;
  TMethod::TCode Code = nullptr;
};

struct TClassInfo {
  std::string Name;
  TClass Parent = nullptr;
  // Parent's ancestors, then Parent: the root first, so that a class's place in the list is its
  // depth and InheritsFrom takes one look.
  std::vector<TClass> Ancestors;
  const std::type_info* Type = nullptr;
  TComponent* (*Create)(TComponent* Owner) = nullptr;  // component classes that can be created
  std::vector<TPropInfo> OwnProperties;
  std::vector<const TPropInfo*> Properties;  // all: the ancestors' first
  std::vector<TFieldInfo> Fields;            // own published fields
  std::vector<TInterfaceEntry> Interfaces;   // own interface table
  std::vector<TMethodInfo> Methods;          // own published methods
  // What a base class records about each class derived from it, known at compile time: a class
  // with a static member template ClassTraits<T>() (inherited like any member) gets its value.
  uint32_t Traits = 0;

  TClassInfo() = default;
  TClassInfo(TClassInfo&&) = default;  // moving keeps the addresses that Properties holds
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  bool InheritsFrom(TClass C) const;
  // Lookups by name ignore letter case; fields and methods are searched up the class chain.
  const TPropInfo* FindProperty(std::string_view Name) const;
  const TFieldInfo* FindField(std::string_view Name) const;
  const TMethodInfo* FindMethod(std::string_view Name) const;
  const TMethodInfo* FindMethodByCode(TMethod::TCode Code) const;
  // The interface entry for IID that GetInterface uses: the class's own, then its ancestors'.
  const TInterfaceEntry* FindInterface(const TGUID& IID) const;
};

// Published-property access by name or by TPropInfo.
const std::vector<const TPropInfo*>& GetPropInfos(const TClassInfo& Class);
const TPropInfo* GetPropInfo(const TClassInfo& Class, std::string_view Name);
int64_t GetOrdProp(const TObject& Obj, const TPropInfo& Prop);
void SetOrdProp(TObject& Obj, const TPropInfo& Prop, int64_t Value);
double GetFloatProp(const TObject& Obj, const TPropInfo& Prop);
void SetFloatProp(TObject& Obj, const TPropInfo& Prop, double Value);
std::string GetStrProp(const TObject& Obj, const TPropInfo& Prop);
void SetStrProp(TObject& Obj, const TPropInfo& Prop, const std::string& Value);
// The current object of a class-type property, whatever its class.
TObject* GetObjectProp(const TObject& Obj, const TPropInfo& Prop);
void SetObjectProp(TObject& Obj, const TPropInfo& Prop, TObject* Value);
TMethod GetMethodProp(const TObject& Obj, const TPropInfo& Prop);
void SetMethodProp(TObject& Obj, const TPropInfo& Prop, const TMethod& Value);

// The registry of classes that descriptions may name.
void RegisterClass(const TClassInfo& Class);
void UnRegisterClass(const TClassInfo& Class);
TClass GetClass(std::string_view Name);           // nullptr when unknown
const TClassInfo& FindClass(std::string_view Name);  // raises EClassNotFound
// Every registered class, by name (a designer's palette).
std::vector<TClass> RegisteredClasses();

class TObject {
 public:
  using ThisClass = TObject;

  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static const TClassInfo& StaticClass();
  virtual const TClassInfo& ClassType() const;
  const std::string& ClassName() const { return ClassType().Name; }
  bool InheritsFrom(const TClassInfo& Class) const { return ClassType().InheritsFrom(&Class); }
  template <class C>
  bool Is() const {
    return InheritsFrom(C::StaticClass());
  }

  // Looks IID up in the interface tables of the class and its ancestors, nearest first.
  bool GetInterface(const TGUID& IID, void** Obj);

  // Runs before destruction while the object is still of its full class.
  virtual void BeforeDestruction() {}
  // BeforeDestruction, then delete. The way to destroy components.
  void Free();
};

inline void Free(TObject* Obj) {
  if (Obj) Obj->Free();
}
template <class T>
void FreeAndNil(T*& Obj) {
  T* P = Obj;
  Obj = nullptr;
  Free(P);
}

// Defined in Component.h; named here so that TClassDef can give component classes a factory.
template <class T>
TComponent* CreateComponent(TComponent* Owner);

}  // namespace cp

// The member IID that CP_CLASS gives a class naming interfaces. It hides the IIDs of the
// interfaces below it, so that a class deriving from one more interface has two IIDs in sight
// and TClassDef sees the ambiguity.
namespace cp {
template <class Class, class... Interfaces>
struct TDeclaredInterfaces {};
}  // namespace cp

#define CP_CLASS(Class, Parent, ...)                                                \
 public:                                                                            \
  using inherited = Parent;                                                         \
  using ThisClass = Class;                                                          \
  __VA_OPT__(static constexpr ::cp::TDeclaredInterfaces<Class, __VA_ARGS__> IID{};) \
  static const ::cp::TClassInfo& StaticClass();                                     \
  const ::cp::TClassInfo& ClassType() const override {                              \
    return StaticClass();                                                           \
  }                                                                                 \
                                                                                    \
 private:

namespace cp {
namespace detail {

template <class M>
struct MemberTraits;
template <class C, class V>
struct MemberTraits<V C::*> {
  using Value = std::decay_t<V>;
};
template <class C, class V>
struct MemberTraits<V (C::*)() const> {
  using Value = std::decay_t<V>;
};
template <class C, class V>
struct MemberTraits<V (C::*)() const noexcept> {
  using Value = std::decay_t<V>;
};
template <class C, class V>
struct MemberTraits<void (C::*)(V)> {
  using Value = std::decay_t<V>;
};
template <class C, class V>
struct MemberTraits<void (C::*)(V) noexcept> {
  using Value = std::decay_t<V>;
};

template <class T, class G>
decltype(auto) ReadMember(const T& Obj, G Get) {
  if constexpr (std::is_member_function_pointer_v<G>)
    return (Obj.*Get)();
  else
    return (Obj.*Get);
}

template <class T, class S, class V>
void WriteMember(T& Obj, S Set, V&& Value) {
  if constexpr (std::is_member_function_pointer_v<S>)
    (Obj.*Set)(std::forward<V>(Value));
  else
    Obj.*Set = std::forward<V>(Value);
}

template <class M>
struct MethodSignature;
template <class C, class R, class... A>
struct MethodSignature<R (C::*)(A...)> {
  using Type = R(A...);
};

template <class V>
concept SetType = requires(V S) { S.ToBits(); };

template <class V>
int64_t ToOrdinal(const V& Value) {
  if constexpr (SetType<V>)
    return static_cast<int64_t>(Value.ToBits());
  else
    return static_cast<int64_t>(Value);
}

template <class V>
V FromOrdinal(int64_t Value) {
  if constexpr (SetType<V>)
    return V::FromBits(static_cast<typename V::TBits>(Value));
  else
    return static_cast<V>(Value);
}

template <class D>
struct DeclaredInterfaces : std::false_type {};
template <class C, class... I>
struct DeclaredInterfaces<TDeclaredInterfaces<C, I...>> : std::true_type {
  using Class = C;
};

// A class without interfaces has no IID; one with interfaces must see exactly one, the list
// that it or an ancestor names in CP_CLASS. Any interface base beyond that list brings an IID of
// its own: then there are two in sight (the lookup is ambiguous) or one that is an interface's.
template <class T>
concept InterfacesNamed =
    !std::is_base_of_v<IUnknown, T> ||
    requires { requires DeclaredInterfaces<std::remove_cv_t<decltype(T::IID)>>::value; };

template <class T>
struct OwnInterfaces {
  template <class F>
  static void Each(F&&) {}
};
template <class T>
  requires(std::is_base_of_v<IUnknown, T> &&
           std::is_same_v<typename DeclaredInterfaces<std::remove_cv_t<decltype(T::IID)>>::Class,
                          T>)
struct OwnInterfaces<T> {
  template <class F>
  static void Each(F&& Add) {
    [&]<class... I>(TDeclaredInterfaces<T, I...>) {
      (Add.template operator()<I>(), ...);
    }(std::remove_cv_t<decltype(T::IID)>{});
  }
};

[[noreturn]] void RaiseWrongClass(const TObject* Value, const TClassInfo& Expected,
                                  std::string_view What);

}  // namespace detail

template <class T>
class TClassDef {
 public:
  explicit TClassDef(std::string_view Name) {
    static_assert(std::is_same_v<typename T::ThisClass, T>, "the class lacks CP_CLASS");
    static_assert(detail::InterfacesNamed<T>,
                  "the class derives from an interface that CP_CLASS does not name: list the "
                  "interfaces it adds to its parent's, CP_CLASS(Class, Parent, IStream...)");
    FInfo.Name = std::string(Name);
    FInfo.Type = &typeid(T);
    if constexpr (!std::is_same_v<T, TObject>) FInfo.Parent = &T::inherited::StaticClass();
    if constexpr (std::is_base_of_v<TComponent, T> && !std::is_abstract_v<T> &&
                  std::is_constructible_v<T, TComponent*>)
      FInfo.Create = &CreateComponent<T>;
    if constexpr (requires { T::template ClassTraits<T>(); })
      FInfo.Traits = T::template ClassTraits<T>();
    detail::OwnInterfaces<T>::Each([this]<class I>() {
      static_assert(std::is_base_of_v<I, T>, "CP_CLASS names an interface the class lacks");
      FInfo.Interfaces.push_back(
          {I::IID, [](TObject* O) -> void* { return static_cast<I*>(static_cast<T*>(O)); }});
    });
  }

  // Integer (32-bit) property; Idents names some of its values.
  template <class G, class S = std::nullptr_t>
  TClassDef& Int(std::string_view Name, G Get, S Set = nullptr,
                 std::optional<int64_t> Default = std::nullopt, TIdentMap Idents = {}) {
    TPropInfo& P = AddOrdinal(Name, tkInteger, Get, Set);
    P.Default = Default;
    P.Idents = Idents;
    return *this;
  }
  template <class G, class S = std::nullptr_t>
  TClassDef& Int64(std::string_view Name, G Get, S Set = nullptr,
                   std::optional<int64_t> Default = std::nullopt) {
    AddOrdinal(Name, tkInt64, Get, Set).Default = Default;
    return *this;
  }
  template <class G, class S = std::nullptr_t>
  TClassDef& Bool(std::string_view Name, G Get, S Set = nullptr,
                  std::optional<bool> Default = std::nullopt) {
    TPropInfo& P = AddOrdinal(Name, tkBoolean, Get, Set);
    if (Default) P.Default = *Default ? 1 : 0;
    return *this;
  }
  template <class G, class S = std::nullptr_t>
  TClassDef& Enum(std::string_view Name, G Get, S Set, std::span<const std::string_view> Names,
                  std::optional<int64_t> Default = std::nullopt) {
    TPropInfo& P = AddOrdinal(Name, tkEnumeration, Get, Set);
    P.Names = Names;
    P.Default = Default;
    return *this;
  }
  // A set of up to 32 members held as a TSet; Names gives the members by bit.
  template <class G, class S = std::nullptr_t>
  TClassDef& Set(std::string_view Name, G Get, S Set, std::span<const std::string_view> Names,
                 std::optional<int64_t> Default = std::nullopt) {
    TPropInfo& P = AddOrdinal(Name, tkSet, Get, Set);
    P.Names = Names;
    P.Default = Default;
    return *this;
  }
  template <class G, class S = std::nullptr_t>
  TClassDef& Float(std::string_view Name, G Get, S Set = nullptr) {
    using V = typename detail::MemberTraits<G>::Value;
    TPropInfo& P = Add(Name, tkFloat);
    P.Get = [Get](const TObject& O) -> TPropValue {
      return static_cast<double>(detail::ReadMember(static_cast<const T&>(O), Get));
    };
    if constexpr (!std::is_null_pointer_v<S>)
      P.Set = [Set](TObject& O, const TPropValue& V2) {
        detail::WriteMember(static_cast<T&>(O), Set, static_cast<V>(std::get<double>(V2)));
      };
    return *this;
  }
  template <class G, class S = std::nullptr_t>
  TClassDef& Str(std::string_view Name, G Get, S Set = nullptr) {
    TPropInfo& P = Add(Name, tkString);
    P.Get = [Get](const TObject& O) -> TPropValue {
      return std::string(detail::ReadMember(static_cast<const T&>(O), Get));
    };
    if constexpr (!std::is_null_pointer_v<S>)
      P.Set = [Set](TObject& O, const TPropValue& V) {
        detail::WriteMember(static_cast<T&>(O), Set, std::get<std::string>(V));
      };
    return *this;
  }
  // A class-type property; the declared class comes from the getter's pointer type.
  template <class G, class S = std::nullptr_t>
  TClassDef& Class(std::string_view Name, G Get, S Set = nullptr) {
    using V = typename detail::MemberTraits<G>::Value;
    static_assert(std::is_pointer_v<V>, "a class-type property answers a pointer");
    using C = std::remove_cv_t<std::remove_pointer_t<V>>;
    TPropInfo& P = Add(Name, tkClass);
    P.PropClass = &C::StaticClass();
    P.Get = [Get](const TObject& O) -> TPropValue {
      return static_cast<TObject*>(detail::ReadMember(static_cast<const T&>(O), Get));
    };
    if constexpr (!std::is_null_pointer_v<S>)
      P.Set = [Set, Prop = P.Name](TObject& O, const TPropValue& V2) {
        TObject* Value = std::get<TObject*>(V2);
        C* Typed = dynamic_cast<C*>(Value);
        if (Value && !Typed) detail::RaiseWrongClass(Value, C::StaticClass(), Prop);
        detail::WriteMember(static_cast<T&>(O), Set, Typed);
      };
    return *this;
  }
  // A method-pointer (event) property.
  template <class G, class S = std::nullptr_t>
  TClassDef& Method(std::string_view Name, G Get, S Set = nullptr) {
    using V = typename detail::MemberTraits<G>::Value;
    TPropInfo& P = Add(Name, tkMethod);
    P.Get = [Get](const TObject& O) -> TPropValue {
      return detail::ReadMember(static_cast<const T&>(O), Get).ToMethod();
    };
    if constexpr (!std::is_null_pointer_v<S>)
      P.Set = [Set](TObject& O, const TPropValue& V2) {
        detail::WriteMember(static_cast<T&>(O), Set, V::FromMethod(std::get<TMethod>(V2)));
      };
    return *this;
  }
  // The last property added is never stored.
  TClassDef& NotStored() {
    FInfo.OwnProperties.back().Stored = false;
    return *this;
  }

  // A published component field of a form: a pointer data member.
  template <class C>
  TClassDef& Field(std::string_view Name, C* T::*Member) {
    TFieldInfo F;
    F.Name = std::string(Name);
    F.FieldClass = &C::StaticClass();
    F.Get = [Member](const TObject& O) -> TComponent* { return static_cast<const T&>(O).*Member; };
    F.Set = [Member, FieldName = F.Name](TObject& O, TComponent* Value) {
      C* Typed = dynamic_cast<C*>(Value);
      if (Value && !Typed) detail::RaiseWrongClass(Value, C::StaticClass(), FieldName);
      static_cast<T&>(O).*Member = Typed;
    };
    FInfo.Fields.push_back(std::move(F));
    return *this;
  }

  // A published method, found by name when a description assigns it to an event.
  template <auto Member>
  TClassDef& PublishedMethod(std::string_view Name) {
    using Sig = typename detail::MethodSignature<decltype(Member)>::Type;
    TMethodInfo M;
    M.Name = std::string(Name);
    M.Code = TMethodPtr<Sig>::template Bind<Member>(static_cast<T*>(nullptr)).ToMethod().Code;
    FInfo.Methods.push_back(std::move(M));
    return *this;
  }

  TClassInfo Build() {
    if (FInfo.Parent) {
      FInfo.Ancestors = FInfo.Parent->Ancestors;
      FInfo.Ancestors.push_back(FInfo.Parent);
      FInfo.Properties = FInfo.Parent->Properties;
    }
    for (const TPropInfo& P : FInfo.OwnProperties) FInfo.Properties.push_back(&P);
    return std::move(FInfo);
  }

 private:
  TPropInfo& Add(std::string_view Name, TTypeKind Kind) {
    TPropInfo& P = FInfo.OwnProperties.emplace_back();
    P.Name = std::string(Name);
    P.Kind = Kind;
    return P;
  }

  template <class G, class S>
  TPropInfo& AddOrdinal(std::string_view Name, TTypeKind Kind, G Get, S Set) {
    TPropInfo& P = Add(Name, Kind);
    P.Get = [Get](const TObject& O) -> TPropValue {
      return detail::ToOrdinal(detail::ReadMember(static_cast<const T&>(O), Get));
    };
    if constexpr (!std::is_null_pointer_v<S>) {
      using W = typename detail::MemberTraits<S>::Value;
      P.Set = [Set](TObject& O, const TPropValue& Value) {
        detail::WriteMember(static_cast<T&>(O), Set,
                            detail::FromOrdinal<W>(std::get<int64_t>(Value)));
      };
    }
    return P;
  }

  TClassInfo FInfo;
};

}  // namespace cp
