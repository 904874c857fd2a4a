/// @file
/// Run-time class information: one static description per class (never per instance) with the
/// class name, the parent class, the virtual constructor of component classes, the published
/// properties (the ancestors' first, then the class's own in declaration order), the published
/// fields of a form, the published methods and the interface table.
///
/// A class declares CP_CLASS(Class, Parent) at the top of its body and defines StaticClass() in
/// its source file with TClassDef. A class that derives from interfaces its parent does not have
/// names them after the parent, CP_CLASS(Class, Parent, IStream...), and its interface table is
/// made from that list. A class that adds interfaces and names none fails to compile, so an object
/// does not silently lack the interface its C++ bases give it. (The compiler cannot list a class's
/// bases: a class that names some of the interfaces it adds is trusted to name them all.)
///
/// @code
///   const cp::TClassInfo& TControl::StaticClass() {
///     static const cp::TClassInfo Info = cp::TClassDef<TControl>("TControl")
///         .Int("Left", &TControl::Left, &TControl::SetLeft)
///         .Build();
///     return Info;
///   }
/// @endcode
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
/// A class, as the class information describes it; nullptr for none.
using TClass = const TClassInfo*;

/// Property kinds. Booleans, enumerations and sets are ordinal; integers may carry an identifier
/// map that gives some values names.
enum TTypeKind : uint8_t {
  tkUnknown,      ///< no kind: never that of a published property
  tkInteger,      ///< a 32-bit integer
  tkInt64,        ///< a 64-bit integer
  tkBoolean,      ///< a bool
  tkEnumeration,  ///< an enumeration, stored by its members' names
  tkSet,          ///< a TSet, stored as the list of its members' names
  tkFloat,        ///< a float or double
  tkString,       ///< a std::string
  tkClass,        ///< a pointer to an object (a component, a pin, a font)
  tkMethod,       ///< a method pointer: an event, stored by the published method's name
};

/// One named value of an integer property (clRed for a colour).
struct TIdentMapEntry {
  int32_t Value;          ///< the value
  std::string_view Name;  ///< its name in descriptions
};
/// The named values of an integer property.
using TIdentMap = std::span<const TIdentMapEntry>;

/// Name to value, ignoring letter case; nothing when Map has no such name.
std::optional<int32_t> IdentToInt(TIdentMap Map, std::string_view Ident);
/// The first name carrying Value; nothing when no name does.
std::optional<std::string_view> IntToIdent(TIdentMap Map, int32_t Value);

/// A property value in its generic form: ordinals (integers, booleans, enumerations, set bit
/// masks) as int64_t, floats as double, strings, objects and method pointers; std::monostate
/// for no value.
using TPropValue = std::variant<std::monostate, int64_t, double, std::string, TObject*, TMethod>;

/// A published property: its name, kind and accessors, made by TClassDef. Reach a property's
/// value through the Get...Prop and Set...Prop functions, which check its kind.
struct TPropInfo {
  std::string Name;                         ///< as stored in descriptions
  TTypeKind Kind = tkUnknown;               ///< what the value is
  TClass PropClass = nullptr;               ///< tkClass: the declared class of the value
  std::span<const std::string_view> Names;  ///< tkEnumeration, tkSet: member names by ordinal
  TIdentMap Idents;                         ///< tkInteger: named values (colours, charsets)
  std::optional<int64_t> Default;           ///< ordinal kinds: a value equal to it is not stored
  bool Stored = true;                       ///< false: never stored (a component's Name)
  std::function<TPropValue(const TObject&)> Get;         ///< reads the value; empty: write-only
  std::function<void(TObject&, const TPropValue&)> Set;  ///< writes the value; empty: read-only

  /// Whether it has a getter.
  bool IsReadable() const { return static_cast<bool>(Get); }
  /// Whether it has a setter. Only properties that can be read and written are stored.
  bool IsWritable() const { return static_cast<bool>(Set); }
  /// Whether the kind is one held as an int64_t (integers, booleans, enumerations, sets).
  bool IsOrdinal() const {
    return Kind == tkInteger || Kind == tkInt64 || Kind == tkBoolean || Kind == tkEnumeration ||
           Kind == tkSet;
  }
};

/// A published component field of a form (`TLabel* Label1`), set by the reader to the component
/// of that name.
struct TFieldInfo {
  std::string Name;                                ///< the field's name, the component's name
  TClass FieldClass = nullptr;                     ///< the field's declared class
  std::function<TComponent*(const TObject&)> Get;  ///< reads the field
  std::function<void(TObject&, TComponent*)> Set;  ///< raises EConvertError for a wrong class
};

/// One interface a class implements.
struct TInterfaceEntry {
  TGUID IID;               ///< the interface's identifier
  void* (*Get)(TObject*);  ///< the object as that interface
};

/// A published method: one that a description may assign to an event by name.
struct TMethodInfo {
  std::string Name;               ///< as stored in descriptions
  TMethod::TCode Code = nullptr;  ///< its code part, as a method pointer bound to it holds it
};

/// The class information of one class: made once by TClassDef in the class's StaticClass() and
/// never changed, so it may be read from any thread.
struct TClassInfo {
  std::string Name;         ///< the class name ("TLabel"), case-sensitive
  TClass Parent = nullptr;  ///< nullptr for TObject
  /// Parent's ancestors, then Parent: the root first, so that a class's place in the list is its
  /// depth and InheritsFrom takes one look.
  std::vector<TClass> Ancestors;
  const std::type_info* Type = nullptr;  ///< the C++ type
  /// Component classes that can be created: the factory the reader creates them with.
  TComponent* (*Create)(TComponent* Owner) = nullptr;
  std::vector<TPropInfo> OwnProperties;      ///< those the class adds, in declaration order
  std::vector<const TPropInfo*> Properties;  ///< all: the ancestors' first
  std::vector<TFieldInfo> Fields;            ///< own published fields
  std::vector<TInterfaceEntry> Interfaces;   ///< own interface table
  std::vector<TMethodInfo> Methods;          ///< own published methods
  /// What a base class records about each class derived from it, known at compile time: a class
  /// with a static member template ClassTraits<T>() (inherited like any member) gets its value.
  uint32_t Traits = 0;

  /// Empty; TClassDef fills it.
  TClassInfo() = default;
  /// Moving keeps the addresses that Properties holds.
  TClassInfo(TClassInfo&&) = default;
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  /// Whether this class is C or derives from it.
  bool InheritsFrom(TClass C) const;
  /// A property by name (the class's own or an ancestor's), ignoring letter case, or nullptr.
  const TPropInfo* FindProperty(std::string_view Name) const;
  /// A published field by name, searched up the class chain, ignoring letter case, or nullptr.
  const TFieldInfo* FindField(std::string_view Name) const;
  /// A published method by name, searched up the class chain, ignoring letter case, or nullptr.
  const TMethodInfo* FindMethod(std::string_view Name) const;
  /// The published method whose code part is Code, searched up the class chain, or nullptr: how
  /// the writer names an event's handler.
  const TMethodInfo* FindMethodByCode(TMethod::TCode Code) const;
  /// The interface entry for IID that GetInterface uses, searched up the class chain (the
  /// class's own table first), or nullptr.
  const TInterfaceEntry* FindInterface(const TGUID& IID) const;
};

/// @name Published properties
/// Access by name or by TPropInfo. The accessors raise EConvertError naming the class and the
/// property when the property is of another kind, cannot be read, or is read-only.
/// @{

/// Every published property of Class, the ancestors' first.
const std::vector<const TPropInfo*>& GetPropInfos(const TClassInfo& Class);
/// A published property by name, ignoring letter case, or nullptr.
const TPropInfo* GetPropInfo(const TClassInfo& Class, std::string_view Name);
/// The value of an ordinal property (integers, booleans, enumerations, a set's bit mask).
int64_t GetOrdProp(const TObject& Obj, const TPropInfo& Prop);
/// Sets an ordinal property.
void SetOrdProp(TObject& Obj, const TPropInfo& Prop, int64_t Value);
/// The value of a float property.
double GetFloatProp(const TObject& Obj, const TPropInfo& Prop);
/// Sets a float property.
void SetFloatProp(TObject& Obj, const TPropInfo& Prop, double Value);
/// The value of a string property.
std::string GetStrProp(const TObject& Obj, const TPropInfo& Prop);
/// Sets a string property.
void SetStrProp(TObject& Obj, const TPropInfo& Prop, const std::string& Value);
/// The current object of a class-type property, whatever its class.
TObject* GetObjectProp(const TObject& Obj, const TPropInfo& Prop);
/// Sets a class-type property; a Value not of the declared class raises EConvertError.
void SetObjectProp(TObject& Obj, const TPropInfo& Prop, TObject* Value);
/// The value of an event property.
TMethod GetMethodProp(const TObject& Obj, const TPropInfo& Prop);
/// Sets an event property. The caller vouches that Value has the event's signature.
void SetMethodProp(TObject& Obj, const TPropInfo& Prop, const TMethod& Value);
/// @}

/// @name The class registry
/// The classes that descriptions may name beyond a root's published fields; names are
/// compared exactly. Register them at start-up, before reading (from the GUI thread).
/// @{

/// Registers Class under its name; registering it again changes nothing. Raises EFilerError
/// ("A different class named TValve is registered already") when another class has the name.
void RegisterClass(const TClassInfo& Class);
/// Takes Class out of the registry, if it is the one registered under its name.
void UnRegisterClass(const TClassInfo& Class);
/// The class registered under Name, or nullptr when there is none.
TClass GetClass(std::string_view Name);
/// The class registered under Name; raises EClassNotFound ("Class TValve not found") when there
/// is none.
const TClassInfo& FindClass(std::string_view Name);
/// Every registered class, by name (a designer's palette).
std::vector<TClass> RegisteredClasses();
/// @}

/// The root of the class hierarchy: objects with class information, interfaces answered from
/// their classes' tables, and a destruction step that runs while the object is still of its
/// full class. Objects are not copied.
class TObject {
 public:
  /// The class a class's CP_CLASS names: TClassDef checks that a class declares its own.
  using ThisClass = TObject;

  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  /// The class information of TObject; every class with CP_CLASS declares its own.
  static const TClassInfo& StaticClass();
  /// The class information of the object's class.
  virtual const TClassInfo& ClassType() const;
  /// The name of the object's class.
  const std::string& ClassName() const { return ClassType().Name; }
  /// Whether the object's class is Class or derives from it.
  bool InheritsFrom(const TClassInfo& Class) const { return ClassType().InheritsFrom(&Class); }
  /// Whether the object is a C (or of a class derived from it).
  template <class C>
  bool Is() const {
    return InheritsFrom(C::StaticClass());
  }

  /// Looks IID up in the interface tables of the class and its ancestors, nearest first. Stores
  /// the interface (or nullptr) in *Obj and answers whether it was found.
  bool GetInterface(const TGUID& IID, void** Obj);

  /// Runs before destruction while the object is still of its full class.
  virtual void BeforeDestruction() {}
  /// BeforeDestruction, then delete. The way to destroy components and pins.
  void Free();
};

/// Obj->Free(); nothing for nil.
inline void Free(TObject* Obj) {
  if (Obj) Obj->Free();
}
/// Clears Obj, then frees what it pointed to: a destructor that frees its pins this way leaves
/// no pointer to a freed pin behind for code that runs meanwhile.
template <class T>
void FreeAndNil(T*& Obj) {
  T* P = Obj;
  Obj = nullptr;
  Free(P);
}

/// Defined in Component.h; named here so that TClassDef can give component classes a factory.
template <class T>
TComponent* CreateComponent(TComponent* Owner);

}  // namespace cp

namespace cp {
/// The member IID that CP_CLASS gives a class naming interfaces. It hides the IIDs of the
/// interfaces below it, so that a class deriving from one more interface has two IIDs in sight
/// and TClassDef sees the ambiguity.
template <class Class, class... Interfaces>
struct TDeclaredInterfaces {};
}  // namespace cp

/// Declares a class's class information; the first thing in the body of every class derived
/// from cp::TObject, which defines StaticClass() in its source file with TClassDef.
/// @param Class the class
/// @param Parent its parent class (the one it derives from, of TObject's line)
/// @param ... the interfaces it implements beyond its parent's, which its interface table
///        answers
/// Declares `inherited` (the parent), `ThisClass`, `StaticClass()` and the override of
/// `ClassType()`, and leaves the access at private.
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

/// Builds the class information of T, property by property, in a class's StaticClass():
/// `cp::TClassDef<TGauge>("TGauge").Class("Input", &TGauge::Input, &TGauge::SetInput).Build()`.
///
/// Each property takes its accessors as a getter and a setter, each a member function (`int32_t
/// Size() const`, `void SetSize(int32_t)`) or a data member (`&TPart::Size` for both); a property
/// without a setter is read-only and is not stored. The properties are published in the order
/// they are added, after the parent's.
template <class T>
class TClassDef {
 public:
  /// Starts the class information of T under the class name Name, with T's parent, its factory
  /// (for a component class constructible from an owner), its traits and the interface table
  /// of the interfaces its CP_CLASS names. A class without CP_CLASS, or one that derives from an
  /// interface its CP_CLASS does not name, does not compile.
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

  /// An integer (32-bit) property; a value equal to Default is not stored, and Idents names
  /// some of its values.
  template <class G, class S = std::nullptr_t>
  TClassDef& Int(std::string_view Name, G Getter, S Setter = nullptr,
                 std::optional<int64_t> Default = std::nullopt, TIdentMap Idents = {}) {
    TPropInfo& P = AddOrdinal(Name, tkInteger, Getter, Setter);
    P.Default = Default;
    P.Idents = Idents;
    return *this;
  }
  /// A 64-bit integer property.
  template <class G, class S = std::nullptr_t>
  TClassDef& Int64(std::string_view Name, G Getter, S Setter = nullptr,
                   std::optional<int64_t> Default = std::nullopt) {
    AddOrdinal(Name, tkInt64, Getter, Setter).Default = Default;
    return *this;
  }
  /// A bool property; a value equal to Default is not stored.
  template <class G, class S = std::nullptr_t>
  TClassDef& Bool(std::string_view Name, G Getter, S Setter = nullptr,
                  std::optional<bool> Default = std::nullopt) {
    TPropInfo& P = AddOrdinal(Name, tkBoolean, Getter, Setter);
    if (Default) P.Default = *Default ? 1 : 0;
    return *this;
  }
  /// An enumeration property, stored by the names Names gives its members (by ordinal).
  template <class G, class S = std::nullptr_t>
  TClassDef& Enum(std::string_view Name, G Getter, S Setter,
                  std::span<const std::string_view> Names,
                  std::optional<int64_t> Default = std::nullopt) {
    TPropInfo& P = AddOrdinal(Name, tkEnumeration, Getter, Setter);
    P.Names = Names;
    P.Default = Default;
    return *this;
  }
  /// A set property of up to 32 members held as a TSet; Names gives the members by bit.
  template <class G, class S = std::nullptr_t>
  TClassDef& Set(std::string_view Name, G Getter, S Setter, std::span<const std::string_view> Names,
                 std::optional<int64_t> Default = std::nullopt) {
    TPropInfo& P = AddOrdinal(Name, tkSet, Getter, Setter);
    P.Names = Names;
    P.Default = Default;
    return *this;
  }
  /// A float or double property.
  template <class G, class S = std::nullptr_t>
  TClassDef& Float(std::string_view Name, G Getter, S Setter = nullptr) {
    using V = typename detail::MemberTraits<G>::Value;
    TPropInfo& P = Add(Name, tkFloat);
    P.Get = [Getter](const TObject& O) -> TPropValue {
      return static_cast<double>(detail::ReadMember(static_cast<const T&>(O), Getter));
    };
    if constexpr (!std::is_null_pointer_v<S>)
      P.Set = [Setter](TObject& O, const TPropValue& V2) {
        detail::WriteMember(static_cast<T&>(O), Setter, static_cast<V>(std::get<double>(V2)));
      };
    return *this;
  }
  /// A string property.
  template <class G, class S = std::nullptr_t>
  TClassDef& Str(std::string_view Name, G Getter, S Setter = nullptr) {
    TPropInfo& P = Add(Name, tkString);
    P.Get = [Getter](const TObject& O) -> TPropValue {
      return std::string(detail::ReadMember(static_cast<const T&>(O), Getter));
    };
    if constexpr (!std::is_null_pointer_v<S>)
      P.Set = [Setter](TObject& O, const TPropValue& V) {
        detail::WriteMember(static_cast<T&>(O), Setter, std::get<std::string>(V));
      };
    return *this;
  }
  /// A class-type property; the declared class comes from the getter's pointer type. A pin, a
  /// pin list or a font is published this way: the description stores its properties under the
  /// property's name ("Output.SinkPins"), and the reader reaches it through the getter.
  template <class G, class S = std::nullptr_t>
  TClassDef& Class(std::string_view Name, G Getter, S Setter = nullptr) {
    using V = typename detail::MemberTraits<G>::Value;
    static_assert(std::is_pointer_v<V>, "a class-type property answers a pointer");
    using C = std::remove_cv_t<std::remove_pointer_t<V>>;
    TPropInfo& P = Add(Name, tkClass);
    P.PropClass = &C::StaticClass();
    P.Get = [Getter](const TObject& O) -> TPropValue {
      return static_cast<TObject*>(detail::ReadMember(static_cast<const T&>(O), Getter));
    };
    if constexpr (!std::is_null_pointer_v<S>)
      P.Set = [Setter, Prop = P.Name](TObject& O, const TPropValue& V2) {
        TObject* Value = std::get<TObject*>(V2);
        C* Typed = dynamic_cast<C*>(Value);
        if (Value && !Typed) detail::RaiseWrongClass(Value, C::StaticClass(), Prop);
        detail::WriteMember(static_cast<T&>(O), Setter, Typed);
      };
    return *this;
  }
  /// A method-pointer (event) property, stored by the name of the published method it is bound
  /// to.
  template <class G, class S = std::nullptr_t>
  TClassDef& Method(std::string_view Name, G Getter, S Setter = nullptr) {
    using V = typename detail::MemberTraits<G>::Value;
    TPropInfo& P = Add(Name, tkMethod);
    P.Get = [Getter](const TObject& O) -> TPropValue {
      return detail::ReadMember(static_cast<const T&>(O), Getter).ToMethod();
    };
    if constexpr (!std::is_null_pointer_v<S>)
      P.Set = [Setter](TObject& O, const TPropValue& V2) {
        detail::WriteMember(static_cast<T&>(O), Setter, V::FromMethod(std::get<TMethod>(V2)));
      };
    return *this;
  }
  /// The last property added is never stored.
  TClassDef& NotStored() {
    FInfo.OwnProperties.back().Stored = false;
    return *this;
  }

  /// A published component field of a form: a pointer data member that the reader sets to the
  /// component of that name, and whose class the reader finds without the class registry.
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

  /// A published method, found by name when a description assigns it to an event.
  template <auto Member>
  TClassDef& PublishedMethod(std::string_view Name) {
    using Sig = typename detail::MethodSignature<decltype(Member)>::Type;
    TMethodInfo M;
    M.Name = std::string(Name);
    M.Code = TMethodPtr<Sig>::template Bind<Member>(static_cast<T*>(nullptr)).ToMethod().Code;
    FInfo.Methods.push_back(std::move(M));
    return *this;
  }

  /// The class information, for the class's `static const TClassInfo Info`.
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
  TPropInfo& AddOrdinal(std::string_view Name, TTypeKind Kind, G Getter, S Setter) {
    TPropInfo& P = Add(Name, Kind);
    P.Get = [Getter](const TObject& O) -> TPropValue {
      return detail::ToOrdinal(detail::ReadMember(static_cast<const T&>(O), Getter));
    };
    if constexpr (!std::is_null_pointer_v<S>) {
      using W = typename detail::MemberTraits<S>::Value;
      P.Set = [Setter](TObject& O, const TPropValue& Value) {
        detail::WriteMember(static_cast<T&>(O), Setter,
                            detail::FromOrdinal<W>(std::get<int64_t>(Value)));
      };
    }
    return P;
  }

  TClassInfo FInfo;
};

}  // namespace cp
