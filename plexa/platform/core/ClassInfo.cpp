/*
 * Answers questions about classes at run time: ancestry, members by name, property access and
 * creation of a name-to-class registry. Class descriptions are linked through Parent, and most
 * lookups climb that chain from the most derived class. The typed property functions check the
 * kind first, then pass a variant through the property's Get or Set, and raise EConvertError on a
 * mismatch. The registry holds plain pointers and takes no lock, so a registered description must
 * outlive its entry and concurrent changes need outside synchronisation.
 */
#include <plexa/platform/core/ClassInfo.h>

#include <map>

#include <plexa/platform/core/Text.h>

namespace cp {

// The first matching entry wins. An empty optional means unknown, which keeps it apart from a name
// whose value is 0.
std::optional<int32_t> IdentToInt(TIdentMap Map, std::string_view Ident) {
  for (const TIdentMapEntry& E : Map)
    if (SameText(E.Name, Ident)) return E.Value;
  return std::nullopt;
}

std::optional<std::string_view> IntToIdent(TIdentMap Map, int32_t Value) {
  for (const TIdentMapEntry& E : Map)
    if (E.Value == Value) return E.Name;
  return std::nullopt;
}

bool TClassInfo::InheritsFrom(TClass C) const {
  if (C == this) return true;
  if (!C) return false;
  // Ancestors runs from the root down to the direct parent, so a class with d ancestors can only
  // sit at index d. With A, B, C each derived from the one before, C holds {A, B}; B has one
  // ancestor and is found at index 1. The last entry must equal Parent for the list to be relied
  // on.
  if (!Parent || (!Ancestors.empty() && Ancestors.back() == Parent)) {
    const size_t Depth = C->Ancestors.size();
    // The other class needs a complete list too: an unfilled one would give depth 0 and look in
    // the root's slot.
    if (!C->Parent || (Depth > 0 && C->Ancestors.back() == C->Parent))
      return Depth < Ancestors.size() && Ancestors[Depth] == C;
  }
  // A class put together by hand, without its ancestors: its chain is walked.
  for (TClass K = Parent; K; K = K->Parent)
    if (K == C) return true;
  return false;
}

// Does not climb to Parent, so inherited properties are found only if Properties already contains
// them.
const TPropInfo* TClassInfo::FindProperty(std::string_view N) const {
  for (const TPropInfo* P : Properties)
    if (SameText(P->Name, N)) return P;
  return nullptr;
}

// The nearest class is searched first, so a field declared again in a descendant hides the
// ancestor's.
const TFieldInfo* TClassInfo::FindField(std::string_view N) const {
  for (TClass K = this; K; K = K->Parent)
    for (const TFieldInfo& F : K->Fields)
      if (SameText(F.Name, N)) return &F;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view N) const {
  for (TClass K = this; K; K = K->Parent)
    for (const TMethodInfo& M : K->Methods)
      if (SameText(M.Name, N)) return &M;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethodByCode(TMethod::TCode Code) const {
  for (TClass K = this; K; K = K->Parent)
    for (const TMethodInfo& M : K->Methods)
      if (M.Code == Code) return &M;
  return nullptr;
}

const std::vector<const TPropInfo*>& GetPropInfos(const TClassInfo& Class) {
  return Class.Properties;
}

const TPropInfo* GetPropInfo(const TClassInfo& Class, std::string_view Name) {
  return Class.FindProperty(Name);
}

namespace {

[[noreturn]] void RaiseAccess(const TObject& Obj, const TPropInfo& Prop, const char* What) {
  throw EConvertError("Property " + Obj.ClassName() + "." + Prop.Name + " " + What);
}

// Index 0 is the variant's first alternative, which stands for no value.
const TPropValue& Checked(const TObject& Obj, const TPropInfo& Prop, const TPropValue& V) {
  if (V.index() == 0) RaiseAccess(Obj, Prop, "has no value");
  return V;
}

// Value is a local that is not const, so the move takes a string out of the variant without
// copying it.
template <class V>
V GetAs(const TObject& Obj, const TPropInfo& Prop) {
  if (!Prop.Get) RaiseAccess(Obj, Prop, "cannot be read");
  TPropValue Value = Prop.Get(Obj);
  if (!std::holds_alternative<V>(Checked(Obj, Prop, Value))) RaiseAccess(Obj, Prop, "is of another kind");
  return std::get<V>(std::move(Value));
}

template <class V>
void SetAs(TObject& Obj, const TPropInfo& Prop, V Value) {
  if (!Prop.Set) RaiseAccess(Obj, Prop, "is read-only");
  Prop.Set(Obj, TPropValue(std::move(Value)));
}

// Runs before Get or Set, so a wrong kind is reported before the accessor can have any effect.
void CheckKind(const TObject& Obj, const TPropInfo& Prop, bool Ok) {
  if (!Ok) RaiseAccess(Obj, Prop, "is of another kind");
}

}  // namespace

int64_t GetOrdProp(const TObject& Obj, const TPropInfo& Prop) {
  CheckKind(Obj, Prop, Prop.IsOrdinal());
  return GetAs<int64_t>(Obj, Prop);
}
// The range is not checked here; Prop.Set receives the full 64-bit value.
void SetOrdProp(TObject& Obj, const TPropInfo& Prop, int64_t Value) {
  CheckKind(Obj, Prop, Prop.IsOrdinal());
  SetAs(Obj, Prop, Value);
}
double GetFloatProp(const TObject& Obj, const TPropInfo& Prop) {
  CheckKind(Obj, Prop, Prop.Kind == tkFloat);
  return GetAs<double>(Obj, Prop);
}
void SetFloatProp(TObject& Obj, const TPropInfo& Prop, double Value) {
  CheckKind(Obj, Prop, Prop.Kind == tkFloat);
  SetAs(Obj, Prop, Value);
}
std::string GetStrProp(const TObject& Obj, const TPropInfo& Prop) {
  CheckKind(Obj, Prop, Prop.Kind == tkString);
  return GetAs<std::string>(Obj, Prop);
}
void SetStrProp(TObject& Obj, const TPropInfo& Prop, const std::string& Value) {
  CheckKind(Obj, Prop, Prop.Kind == tkString);
  SetAs(Obj, Prop, Value);
}
TObject* GetObjectProp(const TObject& Obj, const TPropInfo& Prop) {
  CheckKind(Obj, Prop, Prop.Kind == tkClass);
  return GetAs<TObject*>(Obj, Prop);
}
void SetObjectProp(TObject& Obj, const TPropInfo& Prop, TObject* Value) {
  CheckKind(Obj, Prop, Prop.Kind == tkClass);
  SetAs(Obj, Prop, Value);
}
TMethod GetMethodProp(const TObject& Obj, const TPropInfo& Prop) {
  CheckKind(Obj, Prop, Prop.Kind == tkMethod);
  return GetAs<TMethod>(Obj, Prop);
}
void SetMethodProp(TObject& Obj, const TPropInfo& Prop, const TMethod& Value) {
  CheckKind(Obj, Prop, Prop.Kind == tkMethod);
  SetAs(Obj, Prop, Value);
}

namespace {
// Created on first use, so classes can register during static initialisation. std::less<> allows
// lookup by string_view without building a string.
std::map<std::string, TClass, std::less<>>& Registry() {
  static std::map<std::string, TClass, std::less<>> R;
  return R;
}
}  // namespace

void RegisterClass(const TClassInfo& Class) {
  // A second class under a taken name would silently change what descriptions create.
  const auto [It, Added] = Registry().try_emplace(Class.Name, &Class);
  // Registering the same description twice is harmless, since try_emplace keeps the existing entry
  // and the addresses match.
  if (!Added && It->second != &Class)
    throw EFilerError("A different class named " + Class.Name + " is registered already");
}

// Removes the entry only if it is this very class; another class under the same name stays.
void UnRegisterClass(const TClassInfo& Class) {
  auto It = Registry().find(Class.Name);
  if (It != Registry().end() && It->second == &Class) Registry().erase(It);
}

TClass GetClass(std::string_view Name) {
  auto It = Registry().find(Name);
  return It == Registry().end() ? nullptr : It->second;
}

std::vector<TClass> RegisteredClasses() {
  std::vector<TClass> Classes;
  for (const auto& [Name, Class] : Registry()) Classes.push_back(Class);
  return Classes;
}

const TClassInfo& FindClass(std::string_view Name) {
  if (TClass C = GetClass(Name)) return *C;
  throw EClassNotFound("Class " + std::string(Name) + " not found");
}

const TClassInfo& TObject::StaticClass() {
  static const TClassInfo Info = TClassDef<TObject>("TObject").Build();
  return Info;
}

const TClassInfo& TObject::ClassType() const { return StaticClass(); }

const TInterfaceEntry* TClassInfo::FindInterface(const TGUID& IID) const {
  for (TClass K = this; K; K = K->Parent)
    for (const TInterfaceEntry& E : K->Interfaces)
      if (E.IID == IID) return &E;
  return nullptr;
}

// Obj is written in both cases, so a failed query leaves null there.
bool TObject::GetInterface(const TGUID& IID, void** Obj) {
  const TInterfaceEntry* E = ClassType().FindInterface(IID);
  *Obj = E ? E->Get(this) : nullptr;
  return E != nullptr;
}

// BeforeDestruction must come before delete, while the object is still whole. The object must have
// been created with new.
void TObject::Free() {
  BeforeDestruction();
  delete this;
}

namespace detail {
// Value is dereferenced for its class name, so callers must not pass null.
void RaiseWrongClass(const TObject* Value, const TClassInfo& Expected, std::string_view What) {
  throw EConvertError("Cannot assign a " + Value->ClassName() + " to " + std::string(What) +
                      " of class " + Expected.Name);
}
}  // namespace detail

}  // namespace cp
