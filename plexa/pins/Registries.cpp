#include <plexa/pins/Registries.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <plexa/pins/Naming.h>
#include <plexa/pins/PinList.h>
#include <plexa/pins/SinkPin.h>
#include <plexa/pins/SourcePin.h>
#include <plexa/pins/StreamTypes.h>
#include <plexa/platform/forms/Forms.h>

#if defined(PLX_TEST_SEAMS)
#include <plexa/pins/tests/Seams.h>
#endif

namespace plexa {

cp::TList<TPXSourcePin*>* PendingSources = nullptr;
cp::TList<TPXSinkPin*>* PendingSinks = nullptr;
cp::TList<TPXPinList*>* PendingPinLists = nullptr;
bool Resolving = false;
bool AllResolved = false;
bool RegistriesCreated = false;

namespace detail {

bool Quiet = false;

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

// ---- The bookkeeping of due retries ----
//
// Every member has a registration number, and the registries are in that order. A member is due
// when its retry may answer differently from its last one; a source is due as a whole or name
// by name. A pass walks the due members of each registry in registration order (a due source's
// due names in the order of its list), in every walk of the pass, and at its end lets go of
// what was due before it began: what became due during it stays due for the next one. A
// pending name waits under the component names that could find it (Waiting): its first part
// (a component of the pin's own root) and, for a name of three parts or more, its second (the
// component, when the first names another root).

enum TKind : int { Sink, Source, List };

struct TMember;

// A pending name waiting under a component name: a sink's (Key nil) or one of a source's.
struct TWait {
  TMember* Member;
  const std::string* Key;  // the key of the source's name, held by its TNameWaits
};
using TWaits = std::multimap<std::string, TWait, std::less<>>;

// Where one pending name is filed in Waiting.
struct TFiled {
  TWaits::iterator At[2];
  int Count = 0;
};

struct TMember {
  const cp::TObject* Obj = nullptr;
  uint64_t Seq = 0;
  TKind Kind = Sink;
  std::string SinkName;  // sinks: the name filed
  TFiled SinkFiled;
  std::map<std::string, TFiled, std::less<>> SourceNames;  // sources: filed names, by key
};

// A due member (OneName false) or one due name of a source, in walk order.
struct TDueKey {
  TKind Kind;
  uint64_t Seq;
  bool OneName;
  std::string Key;
  friend bool operator<(const TDueKey& A, const TDueKey& B) {
    if (A.Kind != B.Kind) return A.Kind < B.Kind;
    if (A.Seq != B.Seq) return A.Seq < B.Seq;
    if (A.OneName != B.OneName) return B.OneName;
    return A.Key < B.Key;
  }
};
struct TDue {
  const cp::TObject* Obj;
  uint64_t Since;  // the pass during which it last became due
};

// All of it, from the framework's start to its end. Pins may outlive the end (a program that
// ends with exit() frees global components during static destruction): then it is gone and
// every call finds nothing to do.
struct TBookkeeping {
  std::unordered_map<const cp::TObject*, TMember> Members;
  std::map<TDueKey, TDue> Due;
  TWaits Waiting;
  // Pending pins by their owner component: a component leaving its owner takes its pins, and
  // those of the components it owns, into another root.
  std::unordered_multimap<const cp::TComponent*, const cp::TObject*> ByOwner;
  std::vector<cp::TComponent*> Roots, LastRoots;  // of the pass under way, and of the last
  uint64_t NextSeq = 0;
  uint64_t Pass = 0;        // the number of the pass under way or of the last one
  bool DesignSeen = false;  // design-time passes look at varying roots: retry everything
  bool WalkedRoots = false, WalkedLists = false;  // kinds the pass under way has walked
};
TBookkeeping* Books = nullptr;

TMember* MemberOf(const cp::TObject* Obj) {
  if (!Books) return nullptr;
  auto It = Books->Members.find(Obj);
  return It == Books->Members.end() ? nullptr : &It->second;
}

void MakeDue(TMember& M) {
  Books->Due.insert_or_assign(TDueKey{M.Kind, M.Seq, false, {}}, TDue{M.Obj, Books->Pass});
  detail::Quiet = false;
}

void MakeNameDue(TMember& M, const std::string& Key) {
  Books->Due.insert_or_assign(TDueKey{M.Kind, M.Seq, true, Key}, TDue{M.Obj, Books->Pass});
  detail::Quiet = false;
}

void EverythingDue() {
  if (!Books) return;
  for (auto& [Obj, M] : Books->Members) MakeDue(M);
  detail::Quiet = false;
}

// Files Name under the component names that could find it; Key is the source's key, or nil.
TFiled File(TMember& M, std::string_view Name, const std::string* Key) {
  TFiled F;
  const auto Add = [&](std::string_view Part) {
    F.At[F.Count++] = Books->Waiting.emplace(std::string(Part), TWait{&M, Key});
  };
  const size_t Dot = Name.find('.');
  if (Dot == std::string_view::npos) return F;
  const std::string_view First = Name.substr(0, Dot);
  Add(First);
  const std::string_view Rest = Name.substr(Dot + 1);
  const size_t Dot2 = Rest.find('.');
  if (Dot2 != std::string_view::npos && Rest.substr(0, Dot2) != First) Add(Rest.substr(0, Dot2));
  return F;
}

void Unfile(TFiled& F) {
  for (int I = 0; I < F.Count; ++I) Books->Waiting.erase(F.At[I]);
  F.Count = 0;
}

// Files a sink under its pending source name as it is now, and under no other.
void SyncSinkName(TMember& M) {
  const std::string& Name = static_cast<const TPXSinkPin*>(M.Obj)->PendingSourceName;
  if (M.SinkName == Name && M.SinkFiled.Count > 0) return;
  Unfile(M.SinkFiled);
  M.SinkName = Name;
  M.SinkFiled = File(M, M.SinkName, nullptr);
}

// Files the source's name held under Key, unless it is filed.
void FileSourceName(TMember& M, const std::string& Key, const std::string& Name) {
  auto [It, New] = M.SourceNames.try_emplace(Key);
  if (New) It->second = File(M, Name, &It->first);
}

void DropSourceName(TMember& M, const std::string& Key) {
  auto It = M.SourceNames.find(Key);
  if (It == M.SourceNames.end()) return;
  Unfile(It->second);
  M.SourceNames.erase(It);
  Books->Due.erase(TDueKey{M.Kind, M.Seq, true, Key});
}

void DropWaits(TMember& M) {
  Unfile(M.SinkFiled);
  for (auto& [Key, F] : M.SourceNames) Unfile(F);
  M.SourceNames.clear();
}

// The due entries of M: itself first, then its names.
std::map<TDueKey, TDue>::iterator FirstDue(const TMember& M) {
  return Books->Due.lower_bound(TDueKey{M.Kind, M.Seq, false, {}});
}

// A component named Name may have come within reach: what waits for that name is due. Nothing
// here calls out or changes the index, so it is walked in place.
void NameChanged(std::string_view Name) {
  const auto [First, Last] = Books->Waiting.equal_range(Name);
  for (auto It = First; It != Last; ++It) {
    TWait& W = It->second;
    if (W.Key)
      MakeNameDue(*W.Member, *W.Key);
    else
      MakeDue(*W.Member);
  }
}

void BranchLeft(const cp::TComponent* C) {
  const auto [First, Last] = Books->ByOwner.equal_range(C);
  for (auto It = First; It != Last; ++It)
    if (TMember* M = MemberOf(It->second)) MakeDue(*M);
  for (int32_t I = 0; I < C->ComponentCount(); ++I) BranchLeft(C->Components(I));
}

void ComponentChanged(cp::TComponent* C, cp::TComponentChange Change) {
  if (!Books) return;
  if (Change == cp::TComponentChange::ccDesigning) Books->DesignSeen = true;
  if (Books->Members.empty()) return;  // nothing waits
  switch (Change) {
    case cp::TComponentChange::ccRemoved:
      // Its names can find nothing new, but its pending pins look from another root now.
      if (!Books->ByOwner.empty()) BranchLeft(C);
      break;
    case cp::TComponentChange::ccNamed:
      // A root's name is the first part of the names that reach into it.
      if (RootOwner(C) == C)
        EverythingDue();
      else
        NameChanged(C->Name());
      break;
    case cp::TComponentChange::ccDesigning:
    case cp::TComponentChange::ccInserted:
    case cp::TComponentChange::ccShown:
      // Whole branches and the roots of pending pins may move: rare enough to retry everything.
      EverythingDue();
      break;
  }
}

void Register(const cp::TObject* Obj, TKind Kind) {
  TMember& M = Books->Members[Obj];
  M.Obj = Obj;
  M.Seq = ++Books->NextSeq;
  M.Kind = Kind;
  // A new member is retried by the next pass: that pass may look at other roots than the
  // lookup that left it pending.
  MakeDue(M);
  if (Kind == List) return;
  Books->ByOwner.emplace(static_cast<const TPXPin*>(Obj)->OwnerComponent, Obj);
  if (Kind == Sink) {
    SyncSinkName(M);
  } else if (auto* Names = static_cast<const TPXSourcePin*>(Obj)->PendingSinkNames.get()) {
    for (const auto& [Key, Name] : *Names) FileSourceName(M, Key, Name);
  }
}

void Unregister(const cp::TObject* Obj) {
  auto It = Books->Members.find(Obj);
  if (It == Books->Members.end()) return;
  TMember& M = It->second;
  if (M.Kind != List) {
    auto [First, Last] = Books->ByOwner.equal_range(static_cast<const TPXPin*>(Obj)->OwnerComponent);
    for (auto O = First; O != Last; ++O)
      if (O->second == Obj) {
        Books->ByOwner.erase(O);
        break;
      }
  }
  Books->Due.erase(FirstDue(M), Books->Due.lower_bound(TDueKey{M.Kind, M.Seq + 1, false, {}}));
  DropWaits(M);
  Books->Members.erase(It);
  // The registries may be empty now: the next pass says so.
  detail::Quiet = false;
}

// The position of Member in Registry (in registration order), or -1.
template <class T>
int32_t PositionIn(const cp::TList<T*>& Registry, const TMember& Member) {
  // A pass takes the oldest members out first.
  if (!Registry.Empty() && static_cast<const cp::TObject*>(Registry[0]) == Member.Obj) return 0;
  int32_t Lo = 0, Hi = Registry.Count();
  while (Lo < Hi) {
    const int32_t Mid = Lo + (Hi - Lo) / 2;
    const TMember* M = MemberOf(Registry[Mid]);
    if (M && M->Seq < Member.Seq)
      Lo = Mid + 1;
    else
      Hi = Mid;
  }
  return Lo < Registry.Count() && static_cast<const cp::TObject*>(Registry[Lo]) == Member.Obj ? Lo
                                                                                            : -1;
}

template <class T>
void Add(cp::TList<T*>* Registry, T* Member, TKind Kind) {
  if (!RegistriesCreated || !Books) detail::RaiseNoRegistries();
  const cp::TObject* Obj = Member;
  if (TMember* M = MemberOf(Obj); M && M->Kind == Kind) return;
  Registry->Add(Member);
  Register(Obj, Kind);
  AllResolved = false;
}

// Takes Obj out of Registry when it is the member registered as Seq (0: whichever).
template <class T>
void Remove(cp::TList<T*>& Registry, const cp::TObject* Obj, TKind Kind, uint64_t Seq = 0) {
  const TMember* M = MemberOf(Obj);
  if (!M || M->Kind != Kind || (Seq != 0 && M->Seq != Seq)) return;
  const int32_t I = PositionIn(Registry, *M);
  if (I >= 0) Registry.Delete(I);
  Unregister(Obj);
}

// The next name of Source to retry after the one held under Key (from the first when First):
// every name, or with DueOnly those due, all of them while the source is due as a whole.
const TPXNameList::value_type* NextName(const TPXSourcePin& Source, bool DueOnly, bool First,
                                        const std::string& Key) {
  const TPXNameList& Names = *Source.PendingSinkNames;
  const TMember* M = nullptr;
  if (DueOnly) {
    M = MemberOf(&Source);
    if (!M) return nullptr;  // no longer registered: nothing is due
    if (Books->Due.count(TDueKey{M->Kind, M->Seq, false, {}})) M = nullptr;
  }
  if (!M) {
    const auto It = First ? Names.begin() : Names.upper_bound(Key);
    return It == Names.end() ? nullptr : &*It;
  }
  auto D = First ? Books->Due.lower_bound(TDueKey{M->Kind, M->Seq, true, {}})
                 : Books->Due.upper_bound(TDueKey{M->Kind, M->Seq, true, Key});
  for (; D != Books->Due.end() && D->first.Kind == M->Kind && D->first.Seq == M->Seq; ++D) {
    const auto It = Names.find(D->first.Key);
    if (It != Names.end()) return &*It;  // else it went meanwhile
  }
  return nullptr;
}

// One walk of a pass over the due members of one registry, in registration order, each retried
// against Root; members that become due during the walk are visited when they come after the
// one being retried. A member whose retry answers that nothing is left pending leaves the
// registry.
template <class T, class F>
void WalkDue(cp::TList<T*>& Registry, TKind Kind, F Retry) {
  uint64_t Cursor = 0;
  while (Books) {
    const auto It = Books->Due.lower_bound(TDueKey{Kind, Cursor + 1, false, {}});
    if (It == Books->Due.end() || It->first.Kind != Kind) return;
    Cursor = It->first.Seq;
    const cp::TObject* Obj = It->second.Obj;
    // The retry may free the member, and a new one may take its address: the number tells.
    if (Retry(static_cast<T*>(const_cast<cp::TObject*>(Obj))) && Books)
      Remove(Registry, Obj, Kind, Cursor);
  }
}

// After a pass that completed: what was due before it began has been retried in every walk.
void ForgetRetried() {
  const uint64_t Pass = Books->Pass;
  for (auto It = Books->Due.begin(); It != Books->Due.end();) {
    const bool Walked = It->first.Kind == List ? Books->WalkedLists : Books->WalkedRoots;
    It = Walked && It->second.Since < Pass ? Books->Due.erase(It) : std::next(It);
  }
}

// Visits the roots that a pass started for C retries against, in its order; the forms and data
// modules are counted afresh at each step, so one shown during the pass is visited too.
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

void AddToRegistry(cp::TList<TPXSinkPin*>* Registry, TPXSinkPin* Member) {
  Add(Registry, Member, Sink);
}
void AddToRegistry(cp::TList<TPXSourcePin*>* Registry, TPXSourcePin* Member) {
  Add(Registry, Member, Source);
}
void AddToRegistry(cp::TList<TPXPinList*>* Registry, TPXPinList* Member) {
  Add(Registry, Member, List);
}
void RemoveFromRegistry(cp::TList<TPXSinkPin*>& Registry, const cp::TObject* Obj) {
  Remove(Registry, Obj, Sink);
}
void RemoveFromRegistry(cp::TList<TPXSourcePin*>& Registry, const cp::TObject* Obj) {
  Remove(Registry, Obj, Source);
}
void RemoveFromRegistry(cp::TList<TPXPinList*>& Registry, const cp::TObject* Obj) {
  Remove(Registry, Obj, List);
}

namespace detail {

bool IsRegistered(const cp::TObject* Member) {
  return MemberOf(Member) != nullptr;
}

void SinkNameChanged(TPXSinkPin* Sink) {
  if (TMember* M = MemberOf(Sink)) {
    MakeDue(*M);
    SyncSinkName(*M);
  }
}

void SinkNameGiven(TPXSourcePin* Source, const std::string& Key) {
  // A name given again is retried at the next pass as a new one is: whoever gives it may know
  // of a change that the framework does not see.
  TMember* M = MemberOf(Source);
  if (!M || !Source->PendingSinkNames) return;
  const auto It = Source->PendingSinkNames->find(Key);
  if (It == Source->PendingSinkNames->end()) return;
  FileSourceName(*M, It->first, It->second);
  MakeNameDue(*M, It->first);
}

void MemberChanged(const cp::TObject* Member) {
  TMember* M = MemberOf(Member);
  if (!M) return;
  MakeDue(*M);
  if (M->Kind == Sink) {
    SyncSinkName(*M);
  } else if (M->Kind == Source && !static_cast<const TPXSourcePin*>(Member)->PendingSinkNames) {
    DropWaits(*M);
  }
}

void RetryFailed(const cp::TObject* Member) {
#if defined(PLX_TEST_SEAMS)
  if (ForgetFailedRetries) return;
#endif
  if (TMember* M = MemberOf(Member)) MakeDue(*M);
}

void ComponentPinsChanged(cp::TComponent* C) {
  if (C && Books && !Books->Members.empty()) NameChanged(C->Name());
}

bool RetrySinkNames(TPXSourcePin& Source, cp::TComponent* Root, bool DueOnly) {
  if (!Source.PendingSinkNames) return true;
  TPinDestroyWatch Watch(Source.DestroyWatch);
  std::string Key, Name;
  for (bool First = true; Source.PendingSinkNames; First = false) {
    const TPXNameList::value_type* Next = NextName(Source, DueOnly, First, Key);
    if (!Next) break;
    // Copies: a handler may drop the names.
    Key = Next->first;
    Name = Next->second;
    const bool Linked = Source.ConnectByName(Root, Name, false, true);
    if (!Watch.Alive()) return true;
    if (Linked && Source.PendingSinkNames) {
      Source.PendingSinkNames->erase(Key);
      if (TMember* M = MemberOf(&Source)) DropSourceName(*M, Key);
    }
  }
  if (Source.PendingSinkNames && !Source.PendingSinkNames->empty()) return false;
  Source.PendingSinkNames.reset();
  return true;
}

}  // namespace detail

void RetryAllPendingLinks() {
  EverythingDue();
}

void ResolvePendingIn(cp::TComponent* Root) {
  if (!RegistriesCreated || !Books) return;
  // Called on its own, it retries everything.
  if (!Resolving) EverythingDue();
  if (Root) {
    Root = RootOwner(Root);
    Books->WalkedRoots = true;
    WalkDue(*PendingSinks, Sink, [Root](TPXSinkPin* P) { return P->TryResolveSource(Root, true); });
    WalkDue(*PendingSources, Source,
            [Root](TPXSourcePin* P) { return detail::RetrySinkNames(*P, Root, true); });
  }
  if (!Books) return;
  Books->WalkedLists = true;
  WalkDue(*PendingPinLists, List, [](TPXPinList* L) { return L->ResolvePending(); });
  if (PendingPinLists->Empty() && PendingSources->Empty() && PendingSinks->Empty())
    AllResolved = true;
}

namespace detail {

void RootsFor(cp::TComponent* C, std::vector<cp::TComponent*>& Roots) {
  Roots.clear();
  if (C) ForEachPassRoot(C, [&](cp::TComponent* R) { Roots.push_back(R); });
}

void ResolutionPass(cp::TComponent* C) {
  if (!RegistriesCreated || !Books) return;
#if defined(PLX_TEST_SEAMS)
  if (PassProc) {
    PassProc(C);
    return;
  }
#endif
  // Cleared however the pass ends: an error ending it must not switch resolution off for good.
  struct TPassScope {
    TPassScope() { Resolving = true; }
    ~TPassScope() { Resolving = false; }
  } Scope;
  TBookkeeping& B = *Books;
  ++B.Pass;
  B.WalkedRoots = B.WalkedLists = false;
  // What was retried against some roots may find something in others.
  RootsFor(C, B.Roots);
  if (C && !B.Roots.empty()) {
    for (cp::TComponent* R : B.Roots)
      if (std::find(B.LastRoots.begin(), B.LastRoots.end(), R) == B.LastRoots.end()) {
        EverythingDue();
        break;
      }
    B.LastRoots = B.Roots;
  }
  if (B.DesignSeen) EverythingDue();
  if (!C)
    ResolvePendingIn(nullptr);
  else
    ForEachPassRoot(C, [](cp::TComponent* R) { ResolvePendingIn(R); });
  if (!Books) return;  // a handler ended the framework
  if (!B.DesignSeen) ForgetRetried();
  Quiet = B.Due.empty() && !B.DesignSeen && !AllResolved && !B.Members.empty();
}

bool WatchedPass(cp::TComponent* C, int32_t*& Watch) {
  TPinDestroyWatch Guard(Watch);
  ResolutionPass(C);
  return Guard.Alive();
}

}  // namespace detail

#if defined(PLX_TEST_SEAMS)
namespace detail {

TPassProc PassProc = nullptr;
TLookupProc LookupProc = nullptr;
bool ForgetFailedRetries = false;

size_t AwaitedNameCount() {
  if (!Books) return 0;
  size_t N = 0;
  for (auto It = Books->Waiting.begin(); It != Books->Waiting.end();
       It = Books->Waiting.upper_bound(It->first))
    ++N;
  return N;
}

size_t WaitersUnder(const std::string& ComponentName) {
  return Books ? Books->Waiting.count(ComponentName) : 0;
}

}  // namespace detail
#endif

namespace {

void Initialization() {
  Resolving = false;
  PendingSources = new cp::TList<TPXSourcePin*>;
  PendingSinks = new cp::TList<TPXSinkPin*>;
  PendingPinLists = new cp::TList<TPXPinList*>;
  Books = new TBookkeeping;
  RegistriesCreated = true;
  AllResolved = false;
  detail::Quiet = false;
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
  // Pins still alive keep their names, but nothing of the bookkeeping points at them.
  delete Books;
  Books = nullptr;
  detail::Quiet = false;
  StreamTypeNames.Clear();
}

}  // namespace

const cp::TUnit PlexaPinsUnit{"PlexaPins", &Initialization, &Finalization};

}  // namespace plexa
