#include <plexa/pins/Registries.h>

#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <plexa/pins/Naming.h>
#include <plexa/pins/PinList.h>
#include <plexa/pins/SinkPin.h>
#include <plexa/pins/SourcePin.h>
#include <plexa/pins/StreamTypes.h>
#include <plexa/platform/core/Text.h>
#include <plexa/platform/forms/Forms.h>

namespace plexa {

cp::TList<TPXSourcePin*>* PendingSources = nullptr;
cp::TList<TPXSinkPin*>* PendingSinks = nullptr;
cp::TList<TPXPinList*>* PendingPinLists = nullptr;
bool Resolving = false;
bool AllResolved = false;
bool RegistriesCreated = false;

namespace detail {

bool Quiet = false;
TPassProc PassProc = nullptr;
TLookupProc LookupProc = nullptr;

void RaiseNoRegistries() {
  throw cp::EInvalidOperation("The pin framework has not been started");
}

}  // namespace detail

cp::TComponent* RootOwner(cp::TComponent* C) {
  static const cp::TClassInfo* const App = &cp::TApplication::StaticClass();
  static const cp::TClassInfo* const Module = &cp::TDataModule::StaticClass();
  static const cp::TClassInfo* const Form = &cp::TCustomForm::StaticClass();
  while (C) {
    cp::TComponent* Owner = C->Owner();
    if (!Owner) return C;
    if (Owner->ClassType().InheritsFrom(App)) return C;
    const cp::TClassInfo& K = C->ClassType();
    if (K.InheritsFrom(Module) || K.InheritsFrom(Form)) return C;
    C = Owner;
  }
  return nullptr;
}

namespace {

// ---- Due retries ----
//
// Every member has a registration number (the registries are in that order). A member is due
// when its retry may answer differently from its last one; a source is due name by name. Each
// pass retries the due members in registration order (and a due source's due names in the order
// of its sorted list), in every walk of the pass, and then lets go of what was due before it
// began: what became due during it stays due for the next one. Every pending name waits under
// the component names that it could find: its first part (a component of the pin's own root)
// and its second (the component, when the first names another root).

struct TTextLess {
  bool operator()(std::string_view A, std::string_view B) const {
    return cp::CompareText(A, B) < 0;
  }
};

}  // namespace

namespace detail {

// The waiters of one component name, linked through their slots: filing and leaving cost no
// allocation beyond the name's own entry.
struct TWaitList {
  TWaitSlot* First = nullptr;
  size_t Count = 0;
};

// A pending name of a member (TNameWait), filed under the component names that could find it:
// its slots link it into those lists, so that it leaves them in O(1) when its member stops
// waiting. Name views what holds the name: the member's sink name, or the source's entry in its
// list of pending names, which keeps the wait.
struct TMember {
  uint64_t Seq = 0;
  int Kind = 0;
  uint64_t DueIn = 0;  // the pass during which it last became due (sinks, pin lists, all names)
  bool Due = false;
  // Sources: due names (viewing their entries), and the pass they became due in.
  std::map<std::string_view, uint64_t, TTextLess> DueNames;
  std::string SinkName;  // sinks: the pending source name
  TNameWait SinkWait;    // sinks: filed under SinkName
  TNameWait* SourceWaits = nullptr;  // sources: the waits of its names, linked
};

}  // namespace detail

namespace {

using detail::TMember;
using detail::TNameWait;
using detail::TWaitList;
using detail::TWaitSlot;

// Heterogeneous lookup, so that a part of a name is found without making a string of it.
struct TNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view S) const { return std::hash<std::string_view>{}(S); }
};
using TWaitLists = std::unordered_map<std::string, TWaitList, TNameHash, std::equal_to<>>;
using TWaitNode = TWaitLists::value_type;

std::unordered_map<const cp::TObject*, TMember> Members;
std::map<uint64_t, const cp::TObject*> DueMembers[3];  // by registration number, per kind
TWaitLists Waiting;                                     // by component name
// Pending pins by their owner component: a component leaving its owner takes its pins, and
// those of the components it owns, into another root.
std::unordered_map<const cp::TComponent*, std::vector<const cp::TObject*>> ByOwner;
uint64_t NextSeq = 0;
uint64_t Pass = 0;         // the number of the current or last pass
bool DesignSeen = false;   // design-time passes look at varying roots: retry everything

void SetQuietOff() { detail::Quiet = false; }

void MakeDue(const cp::TObject* Obj, TMember& M) {
  if (!M.Due) {
    M.Due = true;
    DueMembers[M.Kind][M.Seq] = Obj;
  }
  M.DueIn = Pass;
  SetQuietOff();
}

void MakeNameDue(TNameWait& W) {
  TMember& M = *W.Member;
  // Due as a whole since this pass, the member retries every name, and lets go of them all
  // when it lets go of this one.
  if (M.Due && M.DueIn == Pass) {
    SetQuietOff();
    return;
  }
  M.DueNames.insert_or_assign(W.Name, Pass);
  DueMembers[M.Kind][M.Seq] = W.Obj;
  SetQuietOff();
}

// Each part once: a name whose first two parts are equal waits once under that name.
template <class F>
void ForEachKey(std::string_view Name, F&& Add) {
  const size_t Dot = Name.find('.');
  if (Dot == std::string_view::npos) return;
  const std::string_view First = Name.substr(0, Dot);
  Add(First);
  const std::string_view Rest = Name.substr(Dot + 1);
  const size_t Dot2 = Rest.find('.');
  if (Dot2 != std::string_view::npos && Rest.substr(0, Dot2) != First) Add(Rest.substr(0, Dot2));
}

void File(TNameWait& W) {
  ForEachKey(W.Name, [&](std::string_view Key) {
    const auto It = Waiting.try_emplace(std::string(Key)).first;
    TWaitSlot& S = W.Slot[W.Slot[0].Node ? 1 : 0];
    TWaitList& List = It->second;
    S.Wait = &W;
    S.Node = &*It;
    S.Prev = nullptr;
    S.Next = List.First;
    if (List.First) List.First->Prev = &S;
    List.First = &S;
    ++List.Count;
  });
}

// Takes W's entries out; a list left empty goes.
void Unfile(TNameWait& W) {
  for (TWaitSlot& S : W.Slot) {
    TWaitNode* Node = S.Node;
    if (!Node) continue;
    TWaitList& List = Node->second;
    if (S.Prev)
      S.Prev->Next = S.Next;
    else
      List.First = S.Next;
    if (S.Next) S.Next->Prev = S.Prev;
    S = TWaitSlot{};
    if (--List.Count == 0) Waiting.erase(Node->first);  // by key: one lookup
  }
}

// Files a sink under its pending source name as it is now, and under no other.
void SyncSinkWait(const cp::TObject* Obj, TMember& M) {
  const std::string& Name = static_cast<const TPXSinkPin*>(Obj)->PendingSourceName;
  TNameWait& W = M.SinkWait;
  if (M.SinkName == Name && W.Obj) return;
  Unfile(W);
  M.SinkName = Name;
  W.Obj = Obj;
  W.Member = &M;
  W.Name = M.SinkName;
  File(W);
}

TNameWait& WaitForSinkName(const cp::TObject* Obj, TMember& M, TNameWait& W);

// Files the wait of the source's name at Index.
TNameWait& WaitForSinkName(const cp::TObject* Obj, TMember& M, int32_t Index) {
  TPXNameList& Names = *static_cast<const TPXSourcePin*>(Obj)->PendingSinkNames;
  return WaitForSinkName(Obj, M, Names.WaitAt(Index));
}

// Files W, the wait of one of the source's names, unless it is filed; its Name views the entry.
TNameWait& WaitForSinkName(const cp::TObject* Obj, TMember& M, TNameWait& W) {
  if (!W.Member) {
    W.Obj = Obj;
    W.Member = &M;
    W.Prev = nullptr;
    W.Next = M.SourceWaits;
    if (M.SourceWaits) M.SourceWaits->Prev = &W;
    M.SourceWaits = &W;
    File(W);
  }
  return W;
}

void DropSinkName(TNameWait& W) {
  TMember& M = *W.Member;
  Unfile(W);
  M.DueNames.erase(W.Name);
  if (W.Prev)
    W.Prev->Next = W.Next;
  else
    M.SourceWaits = W.Next;
  if (W.Next) W.Next->Prev = W.Prev;
  W.Member = nullptr;
  W.Prev = W.Next = nullptr;
}

// The due names view their waits: they go with them.
void DropSourceWaits(TMember& M) {
  for (TNameWait* W = M.SourceWaits; W;) {
    TNameWait* Next = W->Next;
    Unfile(*W);
    W->Member = nullptr;
    W->Prev = W->Next = nullptr;
    W = Next;
  }
  M.SourceWaits = nullptr;
  M.DueNames.clear();
}

void DropWaits(TMember& M) {
  Unfile(M.SinkWait);
  M.SinkWait = TNameWait{};
  M.SinkName.clear();
  DropSourceWaits(M);
}

// A component named Name may have come within reach: what waits for that name is due. Nothing
// here calls out or changes the index, so the list is walked in place.
void NameChanged(const std::string& Name) {
  auto It = Waiting.find(Name);
  if (It == Waiting.end()) return;
  for (TWaitSlot* S = It->second.First; S; S = S->Next) {
    TNameWait& W = *S->Wait;
    if (W.Member->Kind == 1)
      MakeNameDue(W);
    else
      MakeDue(W.Obj, *W.Member);
  }
}

void EverythingDue() {
  for (auto& [Obj, M] : Members) MakeDue(Obj, M);
  SetQuietOff();
}

void BranchLeft(const cp::TComponent* C) {
  if (auto It = ByOwner.find(C); It != ByOwner.end())
    for (const cp::TObject* Obj : It->second)
      if (auto M = Members.find(Obj); M != Members.end()) MakeDue(Obj, M->second);
  for (int32_t I = 0; I < C->ComponentCount(); ++I) BranchLeft(C->Components(I));
}

void ComponentChanged(cp::TComponent* C, cp::TComponentChange Change) {
  if (!RegistriesCreated) return;
  switch (Change) {
    case cp::TComponentChange::ccRemoved:
      // Its names can find nothing new, but its pending pins look from another root now.
      if (!ByOwner.empty()) BranchLeft(C);
      break;
    case cp::TComponentChange::ccNamed:
      // A root's name is the first part of the names that reach into it.
      if (RootOwner(C) == C)
        EverythingDue();
      else
        NameChanged(C->Name());
      break;
    case cp::TComponentChange::ccDesigning:
      DesignSeen = true;
      EverythingDue();
      break;
    case cp::TComponentChange::ccInserted:
    case cp::TComponentChange::ccShown:
      // Whole branches and the roots of pending pins may move: rare enough to retry everything.
      EverythingDue();
      break;
  }
}

template <class T>
T* MemberOfKind(const cp::TObject* Obj) {
  return static_cast<T*>(const_cast<cp::TObject*>(Obj));
}

// Deletes Member from Registry when its retry found nothing left pending. The retry may have
// taken it out already (a handler destroying the pin).
template <class T>
void Settle(cp::TList<T*>& Registry, const cp::TObject* Member, bool Done) {
  if (!Done) return;
  const int32_t J = detail::PositionIn(Registry, Member);
  if (J < 0) return;
  Registry.Delete(J);
  detail::Unregistered(Member);
}

// Retries the due names of Source, in the order of its sorted list. Names that become due
// during the walk are visited when they come after the one being retried.
bool RetryDueNames(TPXSourcePin* Source, cp::TComponent* Root) {
  if (!Source->PendingSinkNames) return true;
  TPinDestroyWatch Watch(Source->DestroyWatch);
  std::string Cursor;
  bool First = true;
  for (;;) {
    auto It = Members.find(Source);
    if (It == Members.end()) break;
    TMember& M = It->second;
    if (M.Due) {
      // Every name: the plain retry.
      const bool Done = Source->ResolvePendingSinks(Root);
      return Watch.Alive() ? Done : true;
    }
    auto N = First ? M.DueNames.begin() : M.DueNames.upper_bound(Cursor);
    if (N == M.DueNames.end()) break;
    Cursor = N->first;
    First = false;
    if (!Source->PendingSinkNames) break;
    int32_t At;
    if (!Source->PendingSinkNames->Find(Cursor, At)) continue;  // gone meanwhile
    // A due name views the entry that holds it: the name at At is Cursor, letter case and all.
    const std::string& Name = Cursor;
    const uint64_t Version = Source->PendingSinkNames->Version();
    const bool Linked = Source->ConnectByName(Root, Name, false, true);
    if (!Watch.Alive()) return true;
    if (!Source->PendingSinkNames) break;  // a handler disconnected this source
    if (Linked) {
      const int32_t Now = Source->PendingSinkNames->Version() == Version
                              ? At
                              : Source->PendingSinkNames->IndexOf(Name);
      if (Now >= 0) Source->PendingSinkNames->Delete(Now);  // its wait goes with it
    }
  }
  if (Source->PendingSinkNames && !Source->PendingSinkNames->Empty()) return false;
  Source->PendingSinkNames.reset();
  return true;
}

// One walk over the due members of one kind, in registration order; members that become due
// during the walk are visited when they come after the one being retried.
template <class T, class F>
void WalkDue(int Kind, cp::TList<T*>& Registry, F Retry) {
  auto& Due = DueMembers[Kind];
  uint64_t Cursor = 0;
  for (;;) {
    auto It = Due.upper_bound(Cursor);
    if (It == Due.end()) return;
    Cursor = It->first;
    const cp::TObject* Obj = It->second;
    Settle(Registry, Obj, Retry(MemberOfKind<T>(Obj)));
  }
}

// The plain walk: every member, in registry order. Design-time passes use it.
template <class T, class F>
void RetryAll(cp::TList<T*>& Registry, F Retry) {
  int32_t I = 0;
  while (I < Registry.Count()) {
    T* Member = Registry[I];
    const bool Done = Retry(Member);
    int32_t J = I < Registry.Count() && Registry[I] == Member ? I : Registry.IndexOf(Member);
    if (J < 0) continue;  // it left the registry: position I holds the next member now
    if (Done) {
      Registry.Delete(J);
      detail::Unregistered(Member);
      I = J;
    } else {
      I = J + 1;
    }
  }
}

bool WalkEverything = false;  // the pass under way retries every member
int RootWalks = 0;            // walks of the pass under way with a root
int ListWalks = 0;            // walks of the pass under way over pin lists

// After a pass that completed: what was due before it began has been retried in every walk.
void SettlePass() {
  for (int Kind = 0; Kind < 3; ++Kind) {
    if (Kind < 2 ? RootWalks == 0 : ListWalks == 0) continue;
    auto& Due = DueMembers[Kind];
    for (auto It = Due.begin(); It != Due.end();) {
      auto M = Members.find(It->second);
      if (M == Members.end()) {
        It = Due.erase(It);
        continue;
      }
      TMember& X = M->second;
      if (X.Due && X.DueIn < Pass) X.Due = false;
      for (auto N = X.DueNames.begin(); N != X.DueNames.end();)
        N = N->second < Pass ? X.DueNames.erase(N) : std::next(N);
      It = X.Due || !X.DueNames.empty() ? std::next(It) : Due.erase(It);
    }
  }
}

std::vector<cp::TComponent*> LastRoots;

}  // namespace

namespace detail {

bool IsRegistered(const cp::TObject* Member, int Kind) {
  auto It = Members.find(Member);
  return It != Members.end() && It->second.Kind == Kind;
}

uint64_t RegistrationOf(const cp::TObject* Member) {
  auto It = Members.find(Member);
  return It == Members.end() ? 0 : It->second.Seq;
}

void Registered(const cp::TObject* Member, int Kind) {
  TMember& M = Members[Member];
  DropWaits(M);
  M = TMember{};  // waits dropped: nothing points at the old state
  M.Seq = ++NextSeq;
  M.Kind = Kind;
  // A new member is retried by the next pass: that pass may look at other roots than the
  // lookup that left it pending.
  MakeDue(Member, M);
  if (Kind < 2) ByOwner[static_cast<const TPXPin*>(Member)->OwnerComponent].push_back(Member);
  if (Kind == 0) {
    SyncSinkWait(Member, M);
  } else if (Kind == 1) {
    if (auto* Names = static_cast<const TPXSourcePin*>(Member)->PendingSinkNames.get())
      for (int32_t I = 0; I < Names->Count(); ++I) WaitForSinkName(Member, M, I);
  }
}

void Unregistered(const cp::TObject* Member) {
  auto It = Members.find(Member);
  if (It == Members.end()) return;
  if (It->second.Kind < 2) {
    auto O = ByOwner.find(static_cast<const TPXPin*>(Member)->OwnerComponent);
    if (O != ByOwner.end()) {
      std::erase(O->second, Member);
      if (O->second.empty()) ByOwner.erase(O);
    }
  }
  DueMembers[It->second.Kind].erase(It->second.Seq);
  DropWaits(It->second);
  Members.erase(It);
  // The registries may be empty now: the next pass says so.
  Quiet = false;
}

void SinkNameChanged(TPXSinkPin* Sink) {
  auto It = Members.find(Sink);
  if (It == Members.end()) return;
  MakeDue(Sink, It->second);
  SyncSinkWait(Sink, It->second);
}

void SourceNameAdded(TPXSourcePin* Source, const std::string& Name, bool Added, int32_t Index) {
  auto It = Members.find(Source);
  if (It == Members.end()) return;
  TMember& M = It->second;
  TNameWait& W = Source->PendingSinkNames->WaitAt(Index);
  if (Added)
    MakeNameDue(WaitForSinkName(Source, M, W));
  else if (W.Member && W.Name == Name)
    MakeNameDue(W);
  else
    MakeDue(Source, M);  // held but not filed as given: nothing says which of its names to retry
}

void NameWaitGone(TNameWait& W) {
  DropSinkName(W);
}

void MemberChanged(const cp::TObject* Member) {
  auto It = Members.find(Member);
  if (It == Members.end()) return;
  TMember& M = It->second;
  MakeDue(Member, M);
  if (M.Kind == 0) {
    SyncSinkWait(Member, M);
  } else if (M.Kind == 1 && !static_cast<const TPXSourcePin*>(Member)->PendingSinkNames) {
    DropSourceWaits(M);
  }
}

void ComponentPinsChanged(cp::TComponent* C) {
  if (C && RegistriesCreated) NameChanged(C->Name());
}

size_t AwaitedNameCount() {
  return Waiting.size();
}

size_t WaitersUnder(const std::string& ComponentName) {
  auto It = Waiting.find(ComponentName);
  return It == Waiting.end() ? 0 : It->second.Count;
}

}  // namespace detail

void RetryAllPendingLinks() {
  EverythingDue();
}

void ResolvePendingIn(cp::TComponent* Root) {
  if (!RegistriesCreated) return;
  const bool All = WalkEverything || !Resolving;
  if (Root) {
    Root = RootOwner(Root);
    ++RootWalks;
    const auto Sink = [Root](TPXSinkPin* P) { return P->TryResolveSource(Root, true); };
    if (All) {
      RetryAll(*PendingSinks, Sink);
      RetryAll(*PendingSources, [Root](TPXSourcePin* P) { return P->ResolvePendingSinks(Root); });
    } else {
      WalkDue(0, *PendingSinks, Sink);
      WalkDue(1, *PendingSources, [Root](TPXSourcePin* P) { return RetryDueNames(P, Root); });
    }
  }
  ++ListWalks;
  const auto List = [](TPXPinList* L) { return L->ResolvePending(); };
  if (All)
    RetryAll(*PendingPinLists, List);
  else
    WalkDue(2, *PendingPinLists, List);
  if (PendingPinLists->Empty() && PendingSources->Empty() && PendingSinks->Empty())
    AllResolved = true;
}

namespace detail {

namespace {

// Visits the roots that a pass started for C retries against, in the pass's order; the forms
// and data modules are counted afresh at each step, so one shown during the pass is visited too.
template <class F>
void ForEachPassRoot(cp::TComponent* C, F&& Visit) {
  if (C->IsDesigning()) {
    cp::TComponent* App = RootOwner(C)->Owner();
    if (App && App->Is<cp::TApplication>()) {
      for (int32_t I = 0; I < App->ComponentCount(); ++I) {
        cp::TComponent* X = App->Components(I);
        if (X->Is<cp::TCustomForm>() || X->Is<cp::TDataModule>()) Visit(X);
      }
    } else {
      Visit(C);
    }
  } else if (cp::Screen) {
    for (int32_t I = 0; I < cp::Screen->CustomFormCount(); ++I) Visit(cp::Screen->CustomForms(I));
    for (int32_t I = 0; I < cp::Screen->DataModuleCount(); ++I) Visit(cp::Screen->DataModules(I));
  }
}

}  // namespace

void RootsFor(cp::TComponent* C, std::vector<cp::TComponent*>& Roots) {
  Roots.clear();
  if (C) ForEachPassRoot(C, [&](cp::TComponent* R) { Roots.push_back(R); });
}

void ResolutionPass(cp::TComponent* C) {
  if (!RegistriesCreated) return;
  if (PassProc) {
    PassProc(C);
    return;
  }
  // Cleared however the pass ends: an error ending it must not switch resolution off for good.
  struct TPassScope {
    TPassScope() { Resolving = true; }
    ~TPassScope() {
      Resolving = false;
      WalkEverything = false;
    }
  } Scope;
  ++Pass;
  RootWalks = ListWalks = 0;
  // What was retried against some roots is not settled for others.
  static std::vector<cp::TComponent*> Roots;
  RootsFor(C, Roots);
  if (C && !Roots.empty()) {
    for (cp::TComponent* R : Roots)
      if (std::find(LastRoots.begin(), LastRoots.end(), R) == LastRoots.end()) {
        EverythingDue();
        break;
      }
    LastRoots = Roots;
  }
  WalkEverything = DesignSeen;
  if (!C)
    ResolvePendingIn(nullptr);
  else
    ForEachPassRoot(C, [](cp::TComponent* R) { ResolvePendingIn(R); });
  if (!DesignSeen) SettlePass();
  const bool AnyDue = !DueMembers[0].empty() || !DueMembers[1].empty() || !DueMembers[2].empty();
  Quiet = !AnyDue && !DesignSeen && !AllResolved && !Members.empty();
}

bool WatchedPass(cp::TComponent* C, int32_t*& Watch) {
  TPinDestroyWatch Guard(Watch);
  ResolutionPass(C);
  return Guard.Alive();
}

}  // namespace detail

namespace {

void Initialization() {
  Resolving = false;
  PendingSources = new cp::TList<TPXSourcePin*>;
  PendingSinks = new cp::TList<TPXSinkPin*>;
  PendingPinLists = new cp::TList<TPXPinList*>;
  RegistriesCreated = true;
  AllResolved = false;
  detail::Quiet = false;
  DesignSeen = false;
  cp::AddComponentObserver(&ComponentChanged);
}

void Finalization() {
  cp::RemoveComponentObserver(&ComponentChanged);
  if (RegistriesCreated) {
    RegistriesCreated = false;
    delete PendingPinLists;
    PendingPinLists = nullptr;
    delete PendingSinks;
    PendingSinks = nullptr;
    delete PendingSources;
    PendingSources = nullptr;
  }
  // Names outlive the registries in pins still alive: they must not call back.
  for (auto& [Obj, M] : Members) DropWaits(M);
  Members.clear();
  for (auto& D : DueMembers) D.clear();
  Waiting.clear();
  ByOwner.clear();
  LastRoots.clear();
  detail::Quiet = false;
  StreamTypeNames.Clear();
}

}  // namespace

const cp::TUnit PlexaPinsUnit{"PlexaPins", &Initialization, &Finalization};

}  // namespace plexa
