#include <plexa/pins/Diagnostics.h>

#include <string_view>

#include <plexa/pins/LinkCheck.h>
#include <plexa/pins/Naming.h>
#include <plexa/pins/PinList.h>
#include <plexa/pins/Registries.h>
#include <plexa/pins/SinkPin.h>
#include <plexa/pins/SourcePin.h>
#include <plexa/platform/core/Cast.h>
#include <plexa/platform/core/Text.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/streaming/Reader.h>

namespace plexa {

namespace {

bool FindPublisherUnder(cp::TComponent* R, const TPXPinList* List, cp::TComponent*& Publisher,
                        std::string& Property) {
  for (int32_t I = 0; I < R->ComponentCount(); ++I) {
    cp::TComponent* C = R->Components(I);
    if (std::string P = detail::PinListProperty(C, List); !P.empty()) {
      Publisher = C;
      Property = std::move(P);
      return true;
    }
    if (FindPublisherUnder(C, List, Publisher, Property)) return true;
  }
  return false;
}

// The component that publishes List and the property under which it does: the owner of its
// pins, or else whatever component of a loaded form or data module holds it.
bool FindPublisher(const TPXPinList* List, cp::TComponent*& Publisher, std::string& Property) {
  if (List->Count() > 0)
    if (cp::TComponent* Owner = List->PinAt(0)->OwnerComponent) {
      Property = detail::PinListProperty(Owner, List);
      if (!Property.empty()) {
        Publisher = Owner;
        return true;
      }
    }
  if (!cp::Screen) return false;
  for (int32_t I = 0; I < cp::Screen->CustomFormCount(); ++I)
    if (FindPublisherUnder(cp::Screen->CustomForms(I), List, Publisher, Property)) return true;
  for (int32_t I = 0; I < cp::Screen->DataModuleCount(); ++I)
    if (FindPublisherUnder(cp::Screen->DataModules(I), List, Publisher, Property)) return true;
  return false;
}

void AddPinListEntries(TPXPinList* List, std::vector<TPXPendingLink>& Out) {
  cp::TComponent* Publisher = nullptr;
  std::string Property;
  const bool Found = FindPublisher(List, Publisher, Property);
  auto Entry = [&](TPXPendingKind Kind, int32_t Position, const std::string& Name) {
    TPXPendingLink E;
    E.Kind = Kind;
    E.PinList = List;
    E.Position = Position;
    E.AwaitedName = Name;
    if (Position < List->Count()) {
      TPXPin* P = List->PinAt(Position);
      const bool Fits = Kind == TPXPendingKind::PinListSource
                            ? dynamic_cast<TPXSinkPin*>(P) != nullptr
                            : dynamic_cast<TPXSourcePin*>(P) != nullptr;
      if (Fits) E.Pin = P;
    }
    if (Found) {
      E.PinPath = Publisher->Name() + "." + Property + "._Pin" + cp::IntToStr(Position);
      E.Root = RootOwner(Publisher);
    }
    Out.push_back(std::move(E));
  };
  if (List->PendingSourceNames)
    for (int32_t I = 0; I < List->PendingSourceNames->Count(); ++I)
      if (const std::string& Name = List->PendingSourceNames->Strings(I); !Name.empty())
        Entry(TPXPendingKind::PinListSource, I, Name);
  if (List->PendingSinkNameLists)
    for (int32_t I = 0; I < List->PendingSinkNameLists->Count(); ++I) {
      const cp::TStringList& Names = *(*List->PendingSinkNameLists)[I];
      for (int32_t K = 0; K < Names.Count(); ++K)
        Entry(TPXPendingKind::PinListSinks, I, Names.Strings(K));
    }
}

// The roots that a resolution pass started for C visits, in its order.
std::vector<cp::TComponent*> PassRoots(cp::TComponent* C) {
  std::vector<cp::TComponent*> Roots;
  detail::RootsFor(C, Roots);
  return Roots;
}

// The component named Name anywhere under R (not R itself), the first found depth first.
cp::TComponent* ComponentUnder(cp::TComponent* R, std::string_view Name) {
  if (cp::TComponent* C = R->FindComponentExact(Name)) return C;
  for (int32_t I = 0; I < R->ComponentCount(); ++I)
    if (cp::TComponent* C = R->Components(I); C->ComponentCount() > 0)
      if (cp::TComponent* Found = ComponentUnder(C, Name)) return Found;
  return nullptr;
}

// The pin that Path ("component.property", a pin list's entry by position) names under R.
TPXPin* PinUnder(cp::TComponent* R, std::string_view Path) {
  const size_t Dot = Path.find('.');
  if (Dot == std::string_view::npos) return nullptr;
  cp::TComponent* C = ComponentUnder(R, Path.substr(0, Dot));
  if (!C) return nullptr;
  cp::TStringList Entries;
  ListPinProperties(C, "TPXPin", Entries, true);
  for (int32_t I = 0; I < Entries.Count(); ++I)
    if (Entries.Strings(I) == Path.substr(Dot + 1))
      if (auto* P = cp::CachedCast<TPXPin>(Entries.Objects(I))) return P;
  return nullptr;
}

// The pin that the name awaited by Pin names where a pass would look, whatever its kind and
// stream types: under Pin's own root, or qualified by the name of another root of its passes.
TPXPin* PinNamed(TPXPin* Pin, std::string_view Name) {
  if (!Pin->OwnerComponent) return nullptr;
  cp::TComponent* Own = RootOwner(Pin->OwnerComponent);
  if (TPXPin* P = PinUnder(Own, Name)) return P;
  for (cp::TComponent* R : PassRoots(Pin->OwnerComponent)) {
    const std::string& RootName = R->Name();
    if (R == Own || RootName.empty() || Name.size() <= RootName.size() ||
        !Name.starts_with(RootName) || Name[RootName.size()] != '.')
      continue;
    if (TPXPin* P = PinUnder(R, Name.substr(RootName.size() + 1))) return P;
  }
  return nullptr;
}

TPXUnresolvedLinksHandler& Handler() {
  static TPXUnresolvedLinksHandler H;
  return H;
}

void CheckReadRoot(cp::TComponent* Root) {
  if (!Handler() || !RegistriesCreated) return;
  std::vector<TPXPendingLink> Left;
  for (TPXPendingLink& E : UnresolvedLinks())
    if (E.Root == Root) Left.push_back(std::move(E));
  if (Left.empty()) return;
  // A copy: the handler may replace itself.
  TPXUnresolvedLinksHandler H = Handler();
  H(Root, Left);
}

}  // namespace

std::vector<TPXPendingLink> PendingLinks() {
  std::vector<TPXPendingLink> Out;
  if (!RegistriesCreated) return Out;
  for (int32_t I = 0; I < PendingSinks->Count(); ++I) {
    TPXSinkPin* Sink = (*PendingSinks)[I];
    if (Sink->PendingSourceName.empty()) continue;  // taken out by the next pass
    TPXPendingLink E;
    E.Kind = TPXPendingKind::Source;
    E.Pin = Sink;
    E.PinPath = PinPathName(Sink, ".", false, true);
    E.AwaitedName = Sink->PendingSourceName;
    E.Root = RootOwner(Sink->OwnerComponent);
    Out.push_back(std::move(E));
  }
  for (int32_t I = 0; I < PendingSources->Count(); ++I) {
    TPXSourcePin* Source = (*PendingSources)[I];
    if (!Source->PendingSinkNames) continue;
    const std::string Path = PinPathName(Source, ".", false, true);
    for (const auto& [Key, Name] : *Source->PendingSinkNames) {
      TPXPendingLink E;
      E.Kind = TPXPendingKind::Sink;
      E.Pin = Source;
      E.PinPath = Path;
      E.AwaitedName = Name;
      E.Root = RootOwner(Source->OwnerComponent);
      Out.push_back(std::move(E));
    }
  }
  for (int32_t I = 0; I < PendingPinLists->Count(); ++I)
    AddPinListEntries((*PendingPinLists)[I], Out);
  return Out;
}

bool CanResolveNow(const TPXPendingLink& Entry) {
  if (!Entry.Pin) return false;
  for (cp::TComponent* R : PassRoots(Entry.Pin->OwnerComponent))
    if (FindCandidate(Entry.Pin, R, Entry.AwaitedName, true)) return true;
  // A pin list hands its names over with the pin's own root, before any pass.
  if (Entry.PinList && FindCandidate(Entry.Pin, nullptr, Entry.AwaitedName, true)) return true;
  return false;
}

std::vector<TPXPendingLink> UnresolvedLinks() {
  std::vector<TPXPendingLink> Out;
  for (TPXPendingLink& E : PendingLinks())
    if (!CanResolveNow(E)) Out.push_back(std::move(E));
  return Out;
}

std::string DescribePendingLink(const TPXPendingLink& Entry) {
  std::string S;
  if (Entry.Root) S = (Entry.Root->Name().empty() ? "(unnamed root)" : Entry.Root->Name()) + ": ";
  S += Entry.PinPath.empty() ? "(unpublished pin)" : Entry.PinPath;
  const bool WantsSource =
      Entry.Kind == TPXPendingKind::Source || Entry.Kind == TPXPendingKind::PinListSource;
  S += WantsSource ? " waits for source " : " waits for sink ";
  S += Entry.AwaitedName;
  if (Entry.PinList && !Entry.Pin)
    S += std::string(WantsSource ? " (no sink pin" : " (no source pin") + " at position " +
         cp::IntToStr(Entry.Position) + " yet)";
  // A name that finds a pin its lookup passes over (its kind or stream types do not fit): why.
  // Only a refused type test leads to CheckLink, which then stops before any test that could run
  // a pass, so describing changes nothing.
  if (Entry.Pin)
    if (TPXPin* Named = PinNamed(Entry.Pin, Entry.AwaitedName); Named && !Entry.Pin->CanLinkWith(Named))
      if (const TPXLinkCheck Check = CheckLink(Entry.Pin, Named); !Check.CanLink())
        S += ", which it cannot link to: " + Check.Message;
  // A stored name may hold any byte: control characters would act on the terminal it is
  // printed to. They read '?', as formconv shows them.
  return cp::MaskControlChars(S);
}

void SetUnresolvedLinksHandler(TPXUnresolvedLinksHandler NewHandler) {
  static const int32_t Key = cp::AddRootReadObserver(&CheckReadRoot);
  (void)Key;
  Handler() = std::move(NewHandler);
}

}  // namespace plexa
