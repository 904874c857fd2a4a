// Roots and the registries of pending links. A link stored by path name whose other end does not
// exist yet is recorded as pending, in the pin and in one of three registries; every operation
// that looks at a pin's links first runs ResolvePendingLinks, which retries the pending names
// against the roots loaded at that moment.
//
// A pass retries only what may have changed since it was last retried: a pending name waits
// under the component names it could find (see Naming.h), and only a change that can make it
// found makes it due again (a component of that name appearing, renamed or moved; pins or pin
// list entries of such a component coming or changing; a form or data module shown; the pin's
// own pending state changing). While nothing is due a look at a pin's links costs the same flag
// tests as with nothing pending. The registries keep their order and every walk its order, so
// the links, their order and their announcements are those of a pass that retries everything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#include <string>

#include <plexa/platform/core/Component.h>
#include <plexa/platform/core/List.h>
#include <plexa/platform/core/Units.h>

namespace plexa {

class TPXPin;
class TPXSourcePin;
class TPXSinkPin;
class TPXPinList;

// Members by identity, each at most once; the registries never free them.
extern cp::TList<TPXSourcePin*>* PendingSources;  // sources holding pending sink names
extern cp::TList<TPXSinkPin*>* PendingSinks;      // sinks holding a pending source name
extern cp::TList<TPXPinList*>* PendingPinLists;   // pin lists with read entries still waiting
extern bool Resolving;                            // a resolution pass runs
extern bool AllResolved;                          // the last pass found all three registries empty
extern bool RegistriesCreated;                    // the three registries exist

// The naming scope of C: C itself when it has no owner, is owned by the application, or is a
// data module or a form; otherwise the root of its owner.
cp::TComponent* RootOwner(cp::TComponent* C);

namespace detail {
void ResolutionPass(cp::TComponent* C);
bool WatchedPass(cp::TComponent* C, int32_t*& Watch);
[[noreturn]] void RaiseNoRegistries();

// Names are pending, but nothing that could resolve one changed since the last pass.
extern bool Quiet;

// What the pins tell the bookkeeping of due retries.
// The roots that a pass started for C retries against, in its order (none for nil).
void RootsFor(cp::TComponent* C, std::vector<cp::TComponent*>& Roots);
void Registered(const cp::TObject* Member, int Kind);  // 0 sink, 1 source, 2 pin list
void Unregistered(const cp::TObject* Member);
void SinkNameChanged(TPXSinkPin* Sink);  // its pending source name was set or cleared
// Name was given to Source to keep pending, and its list holds it at Index; Added: it was not
// held yet. A name taken out of the list leaves the bookkeeping with its entry.
void SourceNameAdded(TPXSourcePin* Source, const std::string& Name, bool Added, int32_t Index);
// A member's pending state changed otherwise (names dropped, pins of a list, stream types).
void MemberChanged(const cp::TObject* Member);
void ComponentPinsChanged(cp::TComponent* C);  // pins of C came or took stream types

// The index of awaited component names, for tests: how many names members wait under, and how
// many waiters one of them has.
size_t AwaitedNameCount();
size_t WaitersUnder(const std::string& ComponentName);

// The pass and the name lookup in use. Tests put plain versions in their place to compare with;
// with a pass of their own in place, every look at links runs it.
using TPassProc = void (*)(cp::TComponent* C);
using TLookupProc = TPXPin* (*)(TPXPin* Pin, cp::TComponent* Root, const std::string& Name,
                                bool UseIndexNames);
extern TPassProc PassProc;
extern TLookupProc LookupProc;
}  // namespace detail

// Whether a resolution pass would return at once: nothing is pending, nothing pending can have
// changed, or a pass is already running.
inline bool NoPassDue() { return AllResolved || Resolving || detail::Quiet; }

// One resolution pass for the roots that matter to C (nil: pin lists only). Returns at once when
// no pass is due.
inline void ResolvePendingLinks(cp::TComponent* C) {
  if (NoPassDue()) return;
  detail::ResolutionPass(C);
}

// ResolvePendingLinks for an operation that goes on using its pin: answers false when the pass
// destroyed the pin whose DestroyWatch is Watch. The fast path is the same flag tests.
inline bool ResolvePendingLinksFor(cp::TComponent* C, int32_t*& Watch) {
  if (NoPassDue()) return true;
  return detail::WatchedPass(C, Watch);
}

// Makes every pending name due at the next pass. Code that changes what a pin accepts other
// than through the framework (AcceptAnyStream, LinkChecks, an override's own state) calls it.
void RetryAllPendingLinks();

// Retries every pending name against the root of Root; pin lists also when Root is nil.
void ResolvePendingIn(cp::TComponent* Root);

// Appends Member unless it is there already; a new member clears AllResolved. Raises
// EInvalidOperation when the framework has not been started.
namespace detail {
inline int KindOf(const TPXSinkPin*) { return 0; }
inline int KindOf(const TPXSourcePin*) { return 1; }
inline int KindOf(const TPXPinList*) { return 2; }
// Whether Member is in the registry of that kind; its registration number (registries are in
// registration order), or 0 when it is in none.
bool IsRegistered(const cp::TObject* Member, int Kind);
uint64_t RegistrationOf(const cp::TObject* Member);

// The position of Member in Registry, found by its registration number, or -1.
template <class T>
int32_t PositionIn(const cp::TList<T*>& Registry, const cp::TObject* Member) {
  // A pass settles the oldest members first.
  if (!Registry.Empty() && static_cast<const cp::TObject*>(Registry[0]) == Member) return 0;
  const uint64_t Key = RegistrationOf(Member);
  if (Key == 0) return -1;
  int32_t Lo = 0, Hi = Registry.Count();
  while (Lo < Hi) {
    const int32_t Mid = Lo + (Hi - Lo) / 2;
    if (RegistrationOf(Registry[Mid]) < Key)
      Lo = Mid + 1;
    else
      Hi = Mid;
  }
  return Lo < Registry.Count() && static_cast<const cp::TObject*>(Registry[Lo]) == Member ? Lo
                                                                                         : -1;
}
}  // namespace detail

template <class T>
void AddToRegistry(cp::TList<T*>* Registry, T* Member) {
  if (!RegistriesCreated) detail::RaiseNoRegistries();
  const cp::TObject* Key = Member;
  if (detail::IsRegistered(Key, detail::KindOf(Member))) return;
  Registry->Add(Member);
  detail::Registered(Key, detail::KindOf(Member));
  AllResolved = false;
}

// Takes out the member that is Obj, if it is one.
template <class T>
void RemoveFromRegistry(cp::TList<T*>& Registry, const cp::TObject* Obj) {
  if (!detail::IsRegistered(Obj, detail::KindOf(static_cast<T*>(nullptr)))) return;
  const int32_t I = detail::PositionIn(Registry, Obj);
  if (I >= 0) Registry.Delete(I);
  detail::Unregistered(Obj);
}

// Start: clears Resolving, creates the registries, sets RegistriesCreated, clears AllResolved.
// End: frees the registries and empties StreamTypeNames.
extern const cp::TUnit PlexaPinsUnit;

}  // namespace plexa
