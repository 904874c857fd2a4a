// Roots and the registries of pending links. A link stored by path name whose other end does not
// exist yet is recorded as pending, in the pin and in one of three registries; every operation
// that looks at a pin's links first runs ResolvePendingLinks, which retries the pending names
// against the roots loaded at that moment and costs one flag test when nothing is pending.
#pragma once

#include <cstdint>

#include <plexa/platform/core/Component.h>
#include <plexa/platform/core/List.h>
#include <plexa/platform/core/Units.h>

namespace plexa {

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
}  // namespace detail

// One resolution pass for the roots that matter to C (nil: pin lists only). Returns at once when
// nothing is pending or a pass is already running.
inline void ResolvePendingLinks(cp::TComponent* C) {
  if (AllResolved || Resolving) return;
  detail::ResolutionPass(C);
}

// ResolvePendingLinks for an operation that goes on using its pin: answers false when the pass
// destroyed the pin whose DestroyWatch is Watch. The fast path is the same flag test.
inline bool ResolvePendingLinksFor(cp::TComponent* C, int32_t*& Watch) {
  if (AllResolved || Resolving) return true;
  return detail::WatchedPass(C, Watch);
}

// Retries every pending name against the root of Root; pin lists also when Root is nil.
void ResolvePendingIn(cp::TComponent* Root);

// Appends Member unless it is there already; a new member clears AllResolved. Raises
// EInvalidOperation when the framework has not been started.
template <class T>
void AddToRegistry(cp::TList<T*>* Registry, T* Member) {
  if (!RegistriesCreated) detail::RaiseNoRegistries();
  if (Registry->IndexOf(Member) >= 0) return;
  Registry->Add(Member);
  AllResolved = false;
}

// Takes out the first member that is Obj.
template <class T>
void RemoveFromRegistry(cp::TList<T*>& Registry, const cp::TObject* Obj) {
  for (int32_t I = 0; I < Registry.Count(); ++I)
    if (static_cast<const cp::TObject*>(Registry[I]) == Obj) {
      Registry.Delete(I);
      return;
    }
}

// Start: clears Resolving, creates the registries, sets RegistriesCreated, clears AllResolved.
// End: frees the registries and empties StreamTypeNames.
extern const cp::TUnit PlexaPinsUnit;

}  // namespace plexa
