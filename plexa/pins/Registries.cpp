#include <plexa/pins/Registries.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <plexa/pins/Naming.h>
#include <plexa/pins/PinList.h>
#include <plexa/pins/SinkPin.h>
#include <plexa/pins/SourcePin.h>
#include <plexa/pins/StreamTypes.h>
#include <plexa/platform/core/Cast.h>
#include <plexa/platform/core/Text.h>
#include <plexa/platform/forms/Forms.h>

#if defined(PLX_TEST_SEAMS)
#include <plexa/pins/tests/Seams.h>
#endif

namespace plexa {

cp::TList<TPXSourcePin*>* PendingSources = nullptr;
cp::TList<TPXSinkPin*>* PendingSinks = nullptr;
cp::TList<TPXPinList*>* PendingPinLists = nullptr;
bool RegistriesCreated = false;

namespace detail {

TNoPass NoPass;
static_assert(sizeof(TNoPass) == sizeof(uint32_t));
bool Rootless = false;

void RaiseNoRegistries() {
  throw cp::EInvalidOperation("The pin framework has not been started");
}

}  // namespace detail

namespace {

// What the root tests ask of a class, kept per class.
enum : uint8_t { ckApplication = 1, ckOwnRoot = 2 /* a data module or a form */ };
detail::TClassMemo<uint8_t> ClassKinds;

uint8_t KindsOf(const cp::TClassInfo& K) {
  return ClassKinds.Get(K, [](const cp::TClassInfo& C) -> uint8_t {
    return (C.InheritsFrom(&cp::TApplication::StaticClass()) ? ckApplication : 0) |
           (C.InheritsFrom(&cp::TDataModule::StaticClass()) ||
                    C.InheritsFrom(&cp::TCustomForm::StaticClass())
                ? ckOwnRoot
                : 0);
  });
}

// Whether C is its own root (see RootOwner).
bool IsOwnRoot(const cp::TComponent* C) {
  const cp::TComponent* Owner = C->Owner();
  return !Owner || (KindsOf(Owner->ClassType()) & ckApplication) ||
         (KindsOf(C->ClassType()) & ckOwnRoot);
}

}  // namespace

cp::TComponent* RootOwner(cp::TComponent* C) {
  if (!C) return nullptr;
  // IsOwnRoot up the chain (the tests are of classes, so their order does not matter), each
  // class asked once: an owner's kinds are its own at the next step.
  uint8_t Kinds = KindsOf(C->ClassType());
  for (;;) {
    if (Kinds & ckOwnRoot) return C;
    cp::TComponent* Owner = C->Owner();
    if (!Owner) return C;
    const uint8_t OwnerKinds = KindsOf(Owner->ClassType());
    if (OwnerKinds & ckApplication) return C;
    C = Owner;
    Kinds = OwnerKinds;
  }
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

using detail::TMember;
struct TFiled;

// A pending name waiting under a component name: a sink's (Key nil) or one of a source's.
struct TWait {
  TMember* Member;
  const std::string* Key;  // the key of the source's name, held by its member
  TFiled* Filed;           // where the name keeps its place in this list
  int Slot;
};
// Heterogeneous lookup, so that a part of a name is found without making a string of it.
struct TNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view S) const { return cp::NameHash(S); }
};
// The waits under one component name, in no particular order; the live ones are Items[Head]
// on. The first live wait leaves by moving Head, without moving another wait into its place (a
// pass retries names in the order they were filed, and the moved wait's member would be read
// for nothing); the others leave as the last takes their place. The dead front is dropped when a
// wait joins and it is more than half the list (a list that only drains is freed when empty, and
// its waits are never moved). A place counts from the first wait ever kept here (Base: those
// dropped from the front), so that dropping the dead front tells no wait of it. Most lists hold
// one wait or a few: a vector, not a deque.
struct TWaitList {
  std::vector<TWait> Items;
  size_t Head = 0;  // Items before it have left
  size_t Base = 0;  // the place of Items[0]
  bool Empty() const { return Head == Items.size(); }
  size_t Size() const { return Items.size() - Head; }
};
using TWaits = std::unordered_map<std::string, TWaitList, TNameHash, std::equal_to<>>;

// Where one pending name is filed in Waiting: in one or two lists, at a place it is told when
// it moves.
struct TFiled {
  TWaits::value_type* In[2];
  size_t At[2];
  int Count = 0;
  TFiled() = default;
  TFiled(const TFiled&) = delete;  // the waits point at it
  TFiled& operator=(const TFiled&) = delete;
};

// What only a source's member keeps: its names one by one, by key.
struct TSourceNames {
  std::map<std::string, uint64_t, TNameKeyLess> Due;  // with the pass it became due in
  std::unordered_map<std::string, TFiled, TNameHash, std::equal_to<>> Filed;
};

}  // namespace

// Kept small (sinks are the many members, and a pass reads each one): what only sources need
// lies apart. A sink points at its own (TPXSinkPin::Membership) while it is a member.
struct detail::TMember {
  const cp::TComponent* Owner = nullptr;  // its key in Members
  const cp::TObject* Obj = nullptr;
  uint64_t Seq = 0;
  TKind Kind = Sink;
  // What is due, each with the pass during which it last became due: the member as a whole,
  // or (sources) single names (Names->Due). Listed in Due while anything is.
  bool Listed = false;
  bool Whole = false;
  uint64_t WholeSince = 0;
  std::string SinkName;  // sinks: the name filed
  TFiled SinkFiled;
  std::unique_ptr<TSourceNames> Names;  // sources: made with their first name
};

namespace {

// The pin of a sink's member.
TPXSinkPin& SinkOf(const TMember& M) {
  return *static_cast<TPXSinkPin*>(const_cast<cp::TObject*>(M.Obj));
}

TSourceNames& NamesOf(TMember& M) {
  if (!M.Names) M.Names = std::make_unique<TSourceNames>();
  return *M.Names;
}

// The members of one registry with something due, by registration number. They mostly become
// due in the order they came, so an entry is appended, and the list sorted only when one came
// out of order. An entry names its member by key and number: one that left the registry, or a
// new member at its address, is passed over, and dropped at the end of the pass.
struct TDueList {
  struct TEntry {
    uint64_t Seq;
    const cp::TComponent* Owner;
    const cp::TObject* Obj;
  };
  std::vector<TEntry> Entries;
  bool Sorted = true;
  size_t Next = 0;  // where the entry after the one last answered was: a walk goes on from there

  void Add(const TMember& M) {
    if (!Entries.empty() && Entries.back().Seq > M.Seq) Sorted = false;
    Entries.push_back({M.Seq, M.Owner, M.Obj});
  }
  // The first member after number Seq that is still there.
  TMember* After(uint64_t Seq);
  // The member numbered Seq, which After answered last, has left: its entry is dropped at the
  // end of the pass without a search.
  void Gone(uint64_t Seq) {
    if (Next > 0 && Next <= Entries.size() && Entries[Next - 1].Seq == Seq) Entries[Next - 1].Obj = nullptr;
  }
};

// All of it, from the framework's start to its end. Pins may outlive the end (a program that
// ends with exit() frees global components during static destruction): then it is gone and
// every call finds nothing to do.
struct TBookkeeping {
  // By the component that owns the member (nil for pin lists): a component leaving its owner
  // takes its pins, and those of the components it owns, into another root.
  using TMembers = std::unordered_multimap<const cp::TComponent*, TMember>;
  TMembers Members;
  TDueList Due[3];
  TWaits Waiting;
  TMember* Last = nullptr;  // the member MemberOf found last, while it is one
  std::vector<cp::TComponent*> Roots, LastRoots;  // of the pass under way, and of the last
  uint64_t NextSeq = 0;
  uint64_t Pass = 0;        // the number of the pass under way or of the last one
  // The components that were put in design state and have not left it nor been destroyed.
  // While there are any, no pass leaves the registries quiet: a design-time pass looks at the
  // roots of its component, which vary, and the next pass must run to compare its roots with
  // them (see ResolutionPass).
  std::unordered_set<const cp::TComponent*> Designing;
  bool DesignSeen() const { return !Designing.empty(); }
  bool WalkedRoots = false, WalkedLists = false;  // kinds the pass under way has walked
};
TBookkeeping* Books = nullptr;

const cp::TComponent* OwnerKey(const TPXPin* P) {
  return P->OwnerComponent;
}
const cp::TComponent* OwnerKey(const TPXPinList*) {
  return nullptr;
}

TBookkeeping::TMembers::iterator Find(const cp::TComponent* Owner, const cp::TObject* Obj) {
  auto [It, Last] = Books->Members.equal_range(Owner);
  while (It != Last && It->second.Obj != Obj) ++It;
  return It == Last ? Books->Members.end() : It;
}

template <class T>
TMember* MemberOf(const T* Obj) {
  if (!Books) return nullptr;
  if constexpr (std::is_same_v<T, TPXSinkPin>) return Obj->Membership;
  // A source retrying its names asks for itself again and again.
  if (Books->Last && Books->Last->Obj == Obj) return Books->Last;
  const auto It = Find(OwnerKey(Obj), Obj);
  if (It == Books->Members.end()) return nullptr;
  Books->Last = &It->second;
  return Books->Last;
}

// The member that a due entry names, if it is still the one.
TMember* Named(const TDueList::TEntry& E) {
  if (!E.Obj) return nullptr;  // told gone (TDueList::Gone)
  const auto It = Find(E.Owner, E.Obj);
  return It != Books->Members.end() && It->second.Seq == E.Seq ? &It->second : nullptr;
}

TMember* TDueList::After(uint64_t Seq) {
  if (!Sorted) {
    std::sort(Entries.begin(), Entries.end(),
              [](const TEntry& A, const TEntry& B) { return A.Seq < B.Seq; });
    Sorted = true;
  }
  // The first entry after Seq; a walk asks for the one after the last answer, which is checked
  // before it is searched for.
  size_t At = Next;
  const bool Fits = At <= Entries.size() && (At == 0 || Entries[At - 1].Seq <= Seq) &&
                    (At == Entries.size() || Entries[At].Seq > Seq);
  if (!Fits)
    At = static_cast<size_t>(std::upper_bound(Entries.begin(), Entries.end(), Seq,
                                              [](uint64_t S, const TEntry& E) { return S < E.Seq; }) -
                             Entries.begin());
  for (; At < Entries.size(); ++At)
    if (TMember* M = Named(Entries[At])) {
      Next = At + 1;
      return M;
    }
  Next = At;
  return nullptr;
}

void ListDue(TMember& M) {
  if (!M.Listed) {
    Books->Due[M.Kind].Add(M);
    M.Listed = true;
  }
  detail::Quiet = false;
}

void MakeDue(TMember& M) {
  M.Whole = true;
  M.WholeSince = Books->Pass;
  ListDue(M);
}

void MakeNameDue(TMember& M, const std::string& Key) {
  NamesOf(M).Due.insert_or_assign(Key, Books->Pass);
  ListDue(M);
}

bool AnyDue() {
  return !Books->Due[Sink].Entries.empty() || !Books->Due[Source].Entries.empty() ||
         !Books->Due[List].Entries.empty();
}

void EverythingDue() {
  if (!Books) return;
  for (auto& [Owner, M] : Books->Members) MakeDue(M);
  detail::Quiet = false;
}

// Files Name into F under the component names that could find it; Key is the source's key, or
// nil.
void File(TFiled& F, TMember& M, std::string_view Name, const std::string* Key) {
  F.Count = 0;
  const auto Add = [&](std::string_view Part) {
    auto It = Books->Waiting.find(Part);  // most names wait under a name already awaited
    if (It == Books->Waiting.end()) It = Books->Waiting.try_emplace(std::string(Part)).first;
    TWaitList& List = It->second;
    if (List.Head > List.Items.size() / 2) {  // drop the dead front
      List.Items.erase(List.Items.begin(), List.Items.begin() + static_cast<std::ptrdiff_t>(List.Head));
      List.Base += List.Head;
      List.Head = 0;
    }
    F.In[F.Count] = &*It;
    F.At[F.Count] = List.Base + List.Items.size();
    List.Items.push_back(TWait{&M, Key, &F, F.Count});
    ++F.Count;
  };
  const size_t Dot = Name.find('.');
  if (Dot == std::string_view::npos) return;
  const std::string_view First = Name.substr(0, Dot);
  Add(First);
  const std::string_view Rest = Name.substr(Dot + 1);
  const size_t Dot2 = Rest.find('.');
  if (Dot2 != std::string_view::npos && Rest.substr(0, Dot2) != First) Add(Rest.substr(0, Dot2));
}

// Takes F's waits out of their lists; the last of a list takes the place of one that leaves
// (unless it is the first), and a list left empty goes.
void Unfile(TFiled& F) {
  for (int I = 0; I < F.Count; ++I) {
    TWaitList& List = F.In[I]->second;
    const size_t At = F.At[I] - List.Base;
    if (At == List.Head) {
      ++List.Head;
    } else {
      if (At + 1 != List.Items.size()) {
        TWait& Moved = List.Items[At] = List.Items.back();
        Moved.Filed->At[Moved.Slot] = List.Base + At;
      }
      List.Items.pop_back();
    }
    if (List.Empty()) Books->Waiting.erase(Books->Waiting.find(F.In[I]->first));
  }
  F.Count = 0;
}

// Files a sink under its pending source name as it is now, and under no other.
void SyncSinkName(TMember& M) {
  const std::string& Name = static_cast<const TPXSinkPin*>(M.Obj)->PendingSourceName;
  if (M.SinkName == Name && M.SinkFiled.Count > 0) return;
  Unfile(M.SinkFiled);
  M.SinkName = Name;
  File(M.SinkFiled, M, M.SinkName, nullptr);
}

// Files the source's name held under Key, unless it is filed; answers whether it was not.
bool FileSourceName(TMember& M, const std::string& Key, const std::string& Name) {
  auto [It, New] = NamesOf(M).Filed.try_emplace(Key);
  if (New) File(It->second, M, Name, &It->first);
  return New;
}

void DropSourceName(TMember& M, const std::string& Key) {
  if (!M.Names) return;
  auto It = M.Names->Filed.find(Key);
  if (It == M.Names->Filed.end()) return;
  Unfile(It->second);
  M.Names->Filed.erase(It);
  M.Names->Due.erase(Key);
}

void DropWaits(TMember& M) {
  Unfile(M.SinkFiled);
  if (!M.Names) return;
  for (auto& [Key, F] : M.Names->Filed) Unfile(F);
  M.Names->Filed.clear();
}

// A component named Name may have come within reach: what waits for that name is due. Nothing
// here calls out or changes the index, so it is walked in place.
void NameChanged(std::string_view Name) {
  const auto It = Books->Waiting.find(Name);
  if (It == Books->Waiting.end()) return;
  const TWaitList& List = It->second;
  for (size_t I = List.Head; I < List.Items.size(); ++I) {
    const TWait& W = List.Items[I];
    if (W.Key)
      MakeNameDue(*W.Member, *W.Key);
    else
      MakeDue(*W.Member);
  }
}

void BranchLeft(const cp::TComponent* C) {
  const auto [First, Last] = Books->Members.equal_range(C);
  for (auto It = First; It != Last; ++It) MakeDue(It->second);
  for (int32_t I = 0; I < C->ComponentCount(); ++I) BranchLeft(C->Components(I));
}

// A pass visits R, which the last did not: under R's root only the names of the pins in it (it
// is their own root) and names qualified with its name can find anything. Design-time passes
// visit the roots of their component, so they come and go (a component freed from a designed
// form is a root of its own): this keeps each such change to what it can touch.
void RootInView(cp::TComponent* R) {
  cp::TComponent* Root = RootOwner(R);
  BranchLeft(Root);
  if (!Root->Name().empty()) NameChanged(Root->Name());
}

void ComponentChanged(cp::TComponent* C, cp::TComponentChange Change) {
  if (!Books) return;
  if (Change == cp::TComponentChange::ccShown) detail::Rootless = false;  // a root to visit
  if (Change == cp::TComponentChange::ccDesigning) {
    if (C->IsDesigning())
      Books->Designing.insert(C);
    else
      Books->Designing.erase(C);
  } else if (Change == cp::TComponentChange::ccRemoved && C->IsDestroying()) {
    // An owner takes each component out before it frees it. One freed without an owner is not
    // heard of: it keeps passes retrying everything, as they did while it lived.
    Books->Designing.erase(C);
  }
  if (Books->Members.empty()) return;  // nothing waits
  switch (Change) {
    case cp::TComponentChange::ccRemoved:
      // Its names can find nothing new, but its pending pins look from another root now.
      BranchLeft(C);
      break;
    case cp::TComponentChange::ccNamed:
      // A root's name is the first part of the names that reach into it.
      if (IsOwnRoot(C))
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

void Register(const cp::TComponent* Owner, const cp::TObject* Obj, TKind Kind, bool Due) {
  TMember& M = Books->Members
                   .emplace(std::piecewise_construct, std::forward_as_tuple(Owner),
                            std::forward_as_tuple())
                   ->second;
  M.Owner = Owner;
  M.Obj = Obj;
  M.Seq = ++Books->NextSeq;
  M.Kind = Kind;
  if (Kind == Sink) SinkOf(M).Membership = &M;
  // A new member is retried by the next pass, as a rule: that pass may look at other roots
  // than the lookup that left it pending (see KeepPending for the exception).
  if (Due) MakeDue(M);
  if (Kind == Sink) SyncSinkName(M);
  if (Kind == Source)
    if (auto* Names = static_cast<const TPXSourcePin*>(Obj)->PendingSinkNames.get())
      for (const auto& [Key, Name] : *Names) FileSourceName(M, Key, Name);
}

void Unregister(TBookkeeping::TMembers::iterator It) {
  TMember& M = It->second;
  if (Books->Last == &M) Books->Last = nullptr;
  // Only a live sink is a member: its destructor takes it out.
  if (M.Kind == Sink) SinkOf(M).Membership = nullptr;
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

// Answers whether Member was not there yet.
template <class T>
bool Add(cp::TList<T*>* Registry, T* Member, TKind Kind, bool Due = true) {
  if (!RegistriesCreated || !Books) detail::RaiseNoRegistries();
  if (TMember* M = MemberOf(Member); M && M->Kind == Kind) return false;
  Registry->Add(Member);
  Register(OwnerKey(Member), Member, Kind, Due);
  AllResolved = false;
  return true;
}

// Whether a pass may find Name under a root other than its pin's own: there it must read root
// "." component "." entry.
bool MayReachOtherRoots(std::string_view Name) {
  const size_t Dot = Name.find('.');
  return Dot != std::string_view::npos && Name.find('.', Dot + 1) != std::string_view::npos;
}

// Takes Obj out of Registry when it is the member registered as Seq (0: whichever).
// Answers whether it did.
template <class T>
bool Remove(cp::TList<T*>& Registry, const cp::TComponent* Owner, const cp::TObject* Obj,
            TKind Kind, uint64_t Seq = 0) {
  if (!Books) return false;
  const auto It = Find(Owner, Obj);
  if (It == Books->Members.end()) return false;
  const TMember& M = It->second;
  if (M.Kind != Kind || (Seq != 0 && M.Seq != Seq)) return false;
  const int32_t I = PositionIn(Registry, M);
  if (I >= 0) Registry.Delete(I);
  Unregister(It);
  return true;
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
    if (M->Whole) M = nullptr;
  }
  if (!M) {
    const auto It = First ? Names.begin() : Names.upper_bound(Key);
    return It == Names.end() ? nullptr : &*It;
  }
  if (!M->Names) return nullptr;
  const auto& Due = M->Names->Due;
  for (auto D = First ? Due.begin() : Due.upper_bound(Key); D != Due.end(); ++D) {
    const auto It = Names.find(D->first);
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
    const TMember* Next = Books->Due[Kind].After(Cursor);
    if (!Next) return;
    Cursor = Next->Seq;
    T* Member = static_cast<T*>(const_cast<cp::TObject*>(Next->Obj));
    const cp::TComponent* Owner = OwnerKey(Member);  // read while the member surely lives
    // The retry may free the member, and a new one may take its address: the number tells.
    if (Retry(Member) && Books && Remove(Registry, Owner, Member, Kind, Cursor))
      Books->Due[Kind].Gone(Cursor);
  }
}

// After a pass that completed: what was due before it began has been retried in every walk.
// Also drops the entries of members that left.
void ForgetRetried() {
  const uint64_t Pass = Books->Pass;
  for (TKind Kind : {Sink, Source, List}) {
    const bool Walked = Kind == List ? Books->WalkedLists : Books->WalkedRoots;
    std::erase_if(Books->Due[Kind].Entries, [&](const TDueList::TEntry& E) {
      TMember* M = Named(E);
      if (!M) return true;
      if (!Walked) return false;
      if (M->Whole && M->WholeSince < Pass) M->Whole = false;
      if (M->Names) std::erase_if(M->Names->Due, [Pass](const auto& N) { return N.second < Pass; });
      M->Listed = M->Whole || (M->Names && !M->Names->Due.empty());
      return !M->Listed;
    });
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
void RemoveFromRegistry(cp::TList<TPXSinkPin*>& Registry, const TPXPin* Pin) {
  Remove(Registry, Pin->OwnerComponent, Pin, Sink);
}
void RemoveFromRegistry(cp::TList<TPXSourcePin*>& Registry, const TPXPin* Pin) {
  Remove(Registry, Pin->OwnerComponent, Pin, Source);
}
void RemoveFromRegistry(cp::TList<TPXPinList*>& Registry, const cp::TObject* Obj) {
  Remove(Registry, nullptr, Obj, List);
}

namespace detail {

void SinkNameChanged(TPXSinkPin* Sink) {
  if (TMember* M = MemberOf(Sink)) {
    MakeDue(*M);
    SyncSinkName(*M);
  }
}

void KeepPending(TPXSinkPin* Pin, bool Retried) {
  const bool Due = !Retried || MayReachOtherRoots(Pin->PendingSourceName);
  Add(PendingSinks, Pin, Sink, Due);  // a member already is due: its name was just set
}

void KeepPending(TPXSourcePin* Pin, const std::string& Key, const std::string& Name,
                 bool Retried) {
  const bool Due = !Retried || MayReachOtherRoots(Name);
  // A source that joins the registry with other names held retries them all.
  if (Add(PendingSources, Pin, Source, Due || Pin->PendingSinkNames->size() > 1)) return;
  TMember& M = *MemberOf(Pin);
  FileSourceName(M, Key, Name);
  if (Due) MakeNameDue(M, Key);
}

void MemberChanged(const TPXPinList* Member) {
  if (TMember* M = MemberOf(Member)) MakeDue(*M);
}

namespace {
void PinChanged(TMember* M, const TPXPin* Member) {
  if (!M) return;
  MakeDue(*M);
  if (M->Kind == Sink) {
    SyncSinkName(*M);
  } else if (M->Kind == Source && !static_cast<const TPXSourcePin*>(Member)->PendingSinkNames) {
    DropWaits(*M);
  }
}
}  // namespace

void MemberChanged(const TPXPin* Member) {
  // Pins take their stream types as they are made: a sink answers without a search.
  if (auto* Sink = cp::CachedCast<TPXSinkPin>(const_cast<TPXPin*>(Member)))
    PinChanged(MemberOf(Sink), Member);
  else
    PinChanged(MemberOf(Member), Member);
}

void MemberChanged(const TPXSinkPin* Member) {
  PinChanged(MemberOf(Member), Member);
}

void RetryFailed(const TPXSinkPin* Member) {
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
  // What was retried against some roots may find something in others. Made due before the pass
  // begins, it is retried in every walk of this one and let go at its end.
  RootsFor(C, B.Roots);
  if (C && !B.Roots.empty()) {
    for (cp::TComponent* R : B.Roots)
      if (std::find(B.LastRoots.begin(), B.LastRoots.end(), R) == B.LastRoots.end())
        RootInView(R);
    B.LastRoots = B.Roots;
  }
  ++B.Pass;
  B.WalkedRoots = B.WalkedLists = false;
  if (!C)
    ResolvePendingIn(nullptr);
  else
    ForEachPassRoot(C, [](cp::TComponent* R) { ResolvePendingIn(R); });
  if (!Books) return;  // a handler ended the framework
  ForgetRetried();
  Quiet = !AnyDue() && !B.DesignSeen() && !AllResolved && !B.Members.empty();
  Rootless = !cp::Screen || (cp::Screen->CustomFormCount() == 0 && cp::Screen->DataModuleCount() == 0);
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
bool OneWalkTakesTheFirstType = false;
bool KeptAnswersOutliveNewTypes = false;

size_t PassCount() {
  return Books ? Books->Pass : 0;
}

size_t AwaitedNameCount() {
  return Books ? Books->Waiting.size() : 0;
}

size_t WaitersUnder(const std::string& ComponentName) {
  if (!Books) return 0;
  const auto It = Books->Waiting.find(ComponentName);
  return It == Books->Waiting.end() ? 0 : It->second.Size();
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
  detail::Rootless = false;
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
  if (Books)
    for (auto& [Owner, M] : Books->Members)
      if (M.Kind == Sink) SinkOf(M).Membership = nullptr;
  delete Books;
  Books = nullptr;
  detail::Quiet = false;
  detail::Rootless = false;
  StreamTypeNames.Clear();
}

}  // namespace

const cp::TUnit PlexaPinsUnit{"PlexaPins", &Initialization, &Finalization};

}  // namespace plexa
