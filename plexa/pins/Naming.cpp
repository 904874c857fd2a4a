#include <plexa/pins/Naming.h>

#include <charconv>
#include <cstdint>
#include <vector>

#include <plexa/pins/Pin.h>
#include <plexa/pins/PinList.h>
#include <plexa/pins/Registries.h>
#include <plexa/platform/core/Cast.h>
#include <plexa/platform/core/Text.h>

#if defined(PLX_TEST_SEAMS)
#include <plexa/pins/tests/Seams.h>
#endif

namespace plexa {

namespace {

bool BearsClassName(cp::TClass K, std::string_view ClassName) {
  for (; K; K = K->Parent)
    if (K->Name == ClassName) return true;
  return false;
}

// BearsClassName(K, "TPXPin"), kept per class: the lookups by name ask it of every object that
// a component publishes.
detail::TClassMemo<bool> PinClassNames;

bool BearsPinClassName(const cp::TClassInfo& K) {
  return PinClassNames.Get(K, [](const cp::TClassInfo& C) { return BearsClassName(&C, "TPXPin"); });
}

}  // namespace

bool InheritsFromClassName(const cp::TObject* Obj, std::string_view ClassName) {
  return Obj && BearsClassName(&Obj->ClassType(), ClassName);
}

namespace {

// The walk of a component's pin listing: in property order, each class property's object that
// bears BaseClassName goes to OnPin, each other one that is a pin list to OnList. A failing
// getter (or visitor) ends the walk; what was visited stands.
template <class P, class L>
void ForEachPinProperty(cp::TComponent* C, std::string_view BaseClassName, P&& OnPin, L&& OnList) {
  const auto& Props = cp::GetPropInfos(C->ClassType());
  const bool PinName = BaseClassName == "TPXPin";
  try {
    for (const cp::TPropInfo* Prop : Props) {
      if (Prop->Kind != cp::tkClass) continue;
      cp::TObject* Value = cp::GetObjectProp(*C, *Prop);
      if (!Value) continue;
      if (PinName ? BearsPinClassName(Value->ClassType()) : InheritsFromClassName(Value, BaseClassName))
        OnPin(*Prop, Value);
      else if (auto* List = cp::CachedCast<TPXPinList>(Value))
        OnList(*Prop, *List);
    }
  } catch (...) {
  }
}

}  // namespace

void ListPinProperties(cp::TComponent* C, std::string_view BaseClassName, cp::TStrings& Entries,
                       bool UseIndexNames) {
  if (!C) return;
  ForEachPinProperty(
      C, BaseClassName,
      [&](const cp::TPropInfo& Prop, cp::TObject* Pin) { Entries.AddObject(Prop.Name, Pin); },
      [&](const cp::TPropInfo& Prop, TPXPinList& List) {
        for (int32_t K = 0; K < List.Count(); ++K) {
          std::string Entry = Prop.Name;
          Entry += UseIndexNames ? "._Pin" + cp::IntToStr(K) : '.' + List.PinName(K);
          Entries.AddObject(std::move(Entry), List.PinAt(K));
        }
      });
}

std::string PinPathName(TPXPin* P, std::string_view Separator, bool QualifyWithRoot,
                        bool UseIndexNames) {
  if (!P) return "(Disconnected)";
  cp::TComponent* O = P->OwnerComponent;
  if (!O) return {};
  cp::TStringList Entries;
  ListPinProperties(O, "TPXPin", Entries, UseIndexNames);
  const int32_t Index = Entries.IndexOfObject(P);
  if (Index < 0) return {};
  std::string Path = O->Name() + std::string(Separator) + Entries.Strings(Index);
  if (QualifyWithRoot) Path = RootOwner(O)->Name() + "." + Path;
  return Path;
}

void CollectPins(cp::TStrings& List, cp::TComponent* R, TPXPin* P, std::string_view Separator,
                 bool TypeTestOnly, std::string_view Prefix, bool UseIndexNames) {
  if (!R || !P) return;
  // The type tests may free P or the candidate: the walk ends with P, and skips a freed one.
  TPinWatch Asking(P);
  cp::TStringList Entries;
  for (int32_t I = 0; I < R->ComponentCount(); ++I) {
    cp::TComponent* C = R->Components(I);
    Entries.Clear();
    ListPinProperties(C, "TPXPin", Entries, UseIndexNames);
    for (int32_t E = 0; E < Entries.Count(); ++E) {
      // The listing matches class names only; an object that merely bears the name is no pin.
      auto* Q = cp::CachedCast<TPXPin>(Entries.Objects(E));
      if (!Q) continue;
      TPinWatch Watch(P, Q);
      const bool Accepted = TypeTestOnly ? P->CanLinkWith(Q) : P->CanConnectTo(Q);
      if (!Watch.FirstAlive()) return;
      if (!Accepted || !Watch.Alive()) continue;
      std::string Name = C->Name() + std::string(Separator) + Entries.Strings(E);
      if (!Prefix.empty()) Name = std::string(Prefix) + std::string(Separator) + Name;
      List.AddObject(std::move(Name), Q);
    }
    if (C->ComponentCount() > 0) {
      CollectPins(List, C, P, Separator, TypeTestOnly, Prefix, UseIndexNames);
      if (!Asking.Alive()) return;
    }
  }
}

namespace {

// The objects of C's listing (ListPinProperties) whose entry name is Entry, in listing order,
// without making the listing: the same getters run, in the same order, and an error ends it in
// the same place.
class TEntryMatches {
 public:
  void Collect(cp::TComponent* C, std::string_view Entry, bool UseIndexNames) {
    ForEachPinProperty(
        C, "TPXPin",
        [&](const cp::TPropInfo& Prop, cp::TObject* Pin) {
          if (Entry == Prop.Name) Add(Pin);
        },
        [&](const cp::TPropInfo& Prop, TPXPinList& List) {
          // Its entries read Prop "." and an index name or the pin's name.
          const std::string_view Name = Prop.Name;
          if (Entry.size() <= Name.size() || !Entry.starts_with(Name) || Entry[Name.size()] != '.')
            return;
          const std::string_view Rest = Entry.substr(Name.size() + 1);
          for (int32_t K = 0; K < List.Count(); ++K)
            if (UseIndexNames ? IsIndexName(Rest, K) : Rest == List.PinName(K)) Add(List.PinAt(K));
        });
  }
  size_t Count() const { return N; }
  cp::TObject* operator[](size_t I) const { return I < 1 ? First : More[I - 1]; }

 private:
  static bool IsIndexName(std::string_view S, int32_t K) {
    if (!S.starts_with("_Pin")) return false;
    char Digits[16];
    const auto [End, Ec] = std::to_chars(Digits, Digits + sizeof Digits, K);
    return S.substr(4) == std::string_view(Digits, static_cast<size_t>(End - Digits));
  }
  void Add(cp::TObject* Obj) {
    if (N++ == 0)
      First = Obj;
    else
      More.push_back(Obj);
  }
  size_t N = 0;
  cp::TObject* First = nullptr;
  std::vector<cp::TObject*> More;
};

// The walk of CollectPins, looking only at the components named Component: the owners' name
// indexes give them in walk order. The type test may free P or the candidate: then nothing
// freed is answered or asked again, and Gone tells the caller that P is gone.
TPXPin* FindIn(cp::TComponent* R, TPXPin* P, std::string_view Component, std::string_view Entry,
               bool UseIndexNames, bool& Gone, bool& Touched) {
  TPXPin* Found = nullptr;
  R->ForEachNamed(Component, [&](cp::TComponent* C) {
    Touched = true;
    TEntryMatches Matches;
    Matches.Collect(C, Entry, UseIndexNames);
    for (size_t E = 0; E < Matches.Count(); ++E) {
      // The listing matches class names only; an object that merely bears the name is no pin.
      auto* Q = cp::CachedCast<TPXPin>(Matches[E]);
      if (!Q) continue;
      TPinWatch Watch(P, Q);
      const bool Linkable = P->CanLinkWith(Q);
      if (!Watch.FirstAlive()) {
        Gone = true;
        return true;
      }
      if (Linkable && Watch.Alive()) {
        Found = Q;
        return true;
      }
    }
    return false;
  });
  return Found;
}

}  // namespace

std::string detail::PinListProperty(cp::TComponent* C, const TPXPinList* List) {
  std::string Found;
  if (!C) return Found;
  ForEachPinProperty(
      C, "TPXPin", [](const cp::TPropInfo&, cp::TObject*) {},
      [&](const cp::TPropInfo& Prop, TPXPinList& L) {
        if (&L == List && Found.empty()) Found = Prop.Name;
      });
  return Found;
}

TPXPin* FindCandidate(TPXPin* Pin, cp::TComponent* Root, std::string_view Name,
                      bool UseIndexNames) {
  bool Untouched;
  return detail::LookUp(Pin, Root, Name, UseIndexNames, Untouched);
}

TPXPin* detail::LookUp(TPXPin* Pin, cp::TComponent* Root, std::string_view Name,
                       bool UseIndexNames, bool& Untouched) {
  Untouched = false;
  if (!Pin) return nullptr;
#if defined(PLX_TEST_SEAMS)
  if (detail::LookupProc) return detail::LookupProc(Pin, Root, std::string(Name), UseIndexNames);
#endif
  cp::TComponent* Own = RootOwner(Pin->OwnerComponent);
  cp::TComponent* R = Own;
  if (Root && Root != Own) {
    R = RootOwner(Root);
    // Candidates there read Root's name "." component "." entry. A root without a name offers
    // none: its names would read as those of the pin's own root, and a copy of a root would
    // take the original's links.
    const std::string& Prefix = Root->Name();
    if (Name.size() <= Prefix.size() || Prefix.empty() || !Name.starts_with(Prefix) ||
        Name[Prefix.size()] != '.')
      return nullptr;
    Name.remove_prefix(Prefix.size() + 1);
  }
  const size_t Dot = Name.find('.');
  bool Touched = false;
  TPXPin* Found = nullptr;
  if (R && Dot != std::string_view::npos) {
    bool Gone = false;
    Found = FindIn(R, Pin, Name.substr(0, Dot), Name.substr(Dot + 1), UseIndexNames, Gone, Touched);
  }
  Untouched = (!Root || Root == Own) && !Touched;
  return Found;
}

void CollectPinsFrom(cp::TStrings& List, cp::TComponent* C, TPXPin* P, std::string_view Separator,
                     bool TypeTestOnly, std::string_view Prefix, bool UseIndexNames) {
  CollectPins(List, RootOwner(C), P, Separator, TypeTestOnly, Prefix, UseIndexNames);
}

void CollectPinsInRoot(cp::TStrings& List, TPXPin* P, std::string_view Separator, bool TypeTestOnly,
                       bool UseIndexNames) {
  if (!P) return;
  CollectPins(List, RootOwner(P->OwnerComponent), P, Separator, TypeTestOnly, {}, UseIndexNames);
}

}  // namespace plexa
