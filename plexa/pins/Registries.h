/// @file
/// Roots and the registries of pending links. A link stored by path name whose other end does not
/// exist yet is recorded as pending, in the pin and in one of three registries; every operation
/// that looks at a pin's links first runs ResolvePendingLinks, which retries the pending names
/// against the roots loaded at that moment.
///
/// A pass retries only what may have changed since it was last retried: a pending name waits
/// under the component names it could find (see Naming.h), and only a change that can make it
/// found makes it due again (a component of that name appearing, renamed or moved; pins or pin
/// list entries of such a component coming or changing; a form or data module shown; the pin's
/// own pending state changing; its last retry ending with an error). While nothing is due a look
/// at a pin's links costs the same flag tests as with nothing pending. The registries keep their
/// order and every walk its order, so the links, their order and their announcements are those
/// of a pass that retries everything.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <plexa/platform/core/Component.h>
#include <plexa/platform/core/List.h>
#include <plexa/platform/core/Units.h>

namespace plexa {

class TPXPin;
class TPXSourcePin;
class TPXSinkPin;
class TPXPinList;

/// @name The pending registries
/// Members by identity, each at most once, in the order they came; the registries never free
/// them. They exist while PlexaPinsUnit stands (nil outside it); read them, change them only
/// through AddToRegistry and RemoveFromRegistry. Diagnostics.h lists what they hold in words.
/// @{
extern cp::TList<TPXSourcePin*>* PendingSources;  ///< sources holding pending sink names
extern cp::TList<TPXSinkPin*>* PendingSinks;      ///< sinks holding a pending source name
extern cp::TList<TPXPinList*>* PendingPinLists;   ///< pin lists with read entries still waiting
/// @}
namespace detail {
// The three reasons for a pass to return at once, side by side, so that NoPassDue reads them as
// one word (Spare stays false).
struct alignas(uint32_t) TNoPass {
  bool AllResolved = false;
  bool Resolving = false;
  bool Quiet = false;
  bool Spare = false;
};
extern TNoPass NoPass;
}  // namespace detail
/// A resolution pass runs.
inline constexpr bool& Resolving = detail::NoPass.Resolving;
/// The last pass found all three registries empty.
inline constexpr bool& AllResolved = detail::NoPass.AllResolved;
extern bool RegistriesCreated;  ///< the three registries exist

/// The naming scope of C: C itself when it has no owner, is owned by the application, or is a
/// data module or a form; otherwise the root of its owner. Path names are built, and stored
/// names looked up, among the components of one root. nullptr for nil.
cp::TComponent* RootOwner(cp::TComponent* C);

namespace detail {
// An answer kept per class for the program's life: what a class is does not change. Plain data,
// so that it serves until the very end; a class may take any of four places from where its
// address points, so that the few classes a program asks about do not push each other out.
template <class T>
class TClassMemo {
 public:
  template <class F>
  T Get(const cp::TClassInfo& K, F&& Compute) {
    // Class descriptions lie at regular distances: the address is mixed before it picks a place.
    const size_t Home = static_cast<size_t>(
        (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&K)) * 0x9E3779B97F4A7C15u) >> 58);
    for (size_t I = 0; I < 4; ++I) {
      TSlot& S = FSlots[(Home + I) % 64];
      if (S.Class == &K) return S.Value;
      if (!S.Class) return Keep(S, K, Compute);
    }
    return Keep(FSlots[Home], K, Compute);  // all four taken: the first gives way
  }

 private:
  struct TSlot {
    const cp::TClassInfo* Class = nullptr;
    T Value{};
  };
  template <class F>
  static T Keep(TSlot& S, const cp::TClassInfo& K, F& Compute) {
    S.Value = Compute(K);
    S.Class = &K;
    return S.Value;
  }
  TSlot FSlots[64];
};

void ResolutionPass(cp::TComponent* C);
bool WatchedPass(cp::TComponent* C, int32_t*& Watch);
[[noreturn]] void RaiseNoRegistries();

// Names are pending, but nothing that could resolve one changed since the last pass.
inline constexpr bool& Quiet = NoPass.Quiet;
// No form and no data module was on the screen when the last pass ended, and none has been shown
// since: a pass at run time, which visits only those, would visit no root and change nothing.
extern bool Rootless;

// The roots that a pass started for C retries against, in its order (none for nil).
void RootsFor(cp::TComponent* C, std::vector<cp::TComponent*>& Roots);

// What the pins tell the bookkeeping of due retries. KeepPending registers the pin (raising
// EInvalidOperation when the framework has not been started); the others do nothing for a pin
// that is in no registry, nor once the framework has ended.
void SinkNameChanged(TPXSinkPin* Sink);  // its pending source name was set or cleared
// Sink's pending source name, or the Name that Source holds under Key, is to wait: the pin
// joins its registry unless it is there. Retried: a lookup of the name has just found nothing
// under the pin's own root without running any code of a component (LookUp in Naming.h); a
// pass would find nothing there either, and a name of fewer than three parts nowhere else, so
// such a name is not due. Otherwise it is, also when it was held already: whoever gives it
// again may know of a change that the framework does not see.
void KeepPending(TPXSinkPin* Sink, bool Retried);
void KeepPending(TPXSourcePin* Source, const std::string& Key, const std::string& Name,
                 bool Retried);
// A member's pending state changed otherwise (names dropped, pins of a list, stream types).
void MemberChanged(const TPXPin* Member);
void MemberChanged(const TPXSinkPin* Member);
void MemberChanged(const TPXPinList* Member);
// A retry of Member ended with an error: whatever it left, the next pass retries it.
void RetryFailed(const TPXSinkPin* Member);
void ComponentPinsChanged(cp::TComponent* C);  // pins of C came or took stream types

// Retries the pending sink names of Source against Root in their order, linking every one that
// names a candidate; with DueOnly, only those that a pass has found due. Answers true when none
// is left (and the list is gone).
bool RetrySinkNames(TPXSourcePin& Source, cp::TComponent* Root, bool DueOnly);
}  // namespace detail

/// Whether a resolution pass would return at once: nothing is pending, nothing pending can have
/// changed, or a pass is already running.
inline bool NoPassDue() {
  uint32_t Any;
  std::memcpy(&Any, &detail::NoPass, sizeof Any);
  return Any != 0;
}
/// The same for a pass started for C: also when it would find no root to visit (C is not nil
/// and not designing, and no form or data module is on the screen). AllResolved is set only by
/// a pass that visits a root, so in a program without forms or data modules it stays clear; this
/// test keeps such a program's looks at links as cheap as they are with one.
inline bool NoPassDue(const cp::TComponent* C) {
  return NoPassDue() || (detail::Rootless && C && !C->IsDesigning());
}

/// One resolution pass for the roots that matter to C (nil: pin lists only): the pending names
/// that a change may have made resolvable are retried, among the forms and data modules on the
/// screen (or, for a designing component, the application's), and those that match are linked.
/// Returns at once when no pass is due. Every look at a pin's links runs it; a program calls it
/// itself only to have links made before it looks at them otherwise.
inline void ResolvePendingLinks(cp::TComponent* C) {
  if (NoPassDue(C)) return;
  detail::ResolutionPass(C);
}

/// ResolvePendingLinks for an operation that goes on using its pin: answers false when the pass
/// destroyed the pin whose DestroyWatch is Watch. The fast path is the same flag tests.
inline bool ResolvePendingLinksFor(cp::TComponent* C, int32_t*& Watch) {
  if (NoPassDue(C)) return true;
  return detail::WatchedPass(C, Watch);
}

/// Makes every pending name due at the next pass. Code that changes what a pin accepts other
/// than through the framework (AcceptAnyStream, LinkChecks, an override's own state) calls it.
void RetryAllPendingLinks();

/// Retries every pending name against the root of Root; pin lists also when Root is nil.
void ResolvePendingIn(cp::TComponent* Root);

/// @name Registry membership
/// The pins and pin lists join and leave their registries themselves.
/// @{

/// Appends Member unless it is there already; a new member clears AllResolved. Raises
/// EInvalidOperation when the framework has not been started.
void AddToRegistry(cp::TList<TPXSinkPin*>* Registry, TPXSinkPin* Member);
/// AddToRegistry for a source.
void AddToRegistry(cp::TList<TPXSourcePin*>* Registry, TPXSourcePin* Member);
/// AddToRegistry for a pin list.
void AddToRegistry(cp::TList<TPXPinList*>* Registry, TPXPinList* Member);
/// Takes out the member that is Pin, if it is one.
void RemoveFromRegistry(cp::TList<TPXSinkPin*>& Registry, const TPXPin* Pin);
/// RemoveFromRegistry for a source.
void RemoveFromRegistry(cp::TList<TPXSourcePin*>& Registry, const TPXPin* Pin);
/// Takes out the member that is Obj, if it is one.
void RemoveFromRegistry(cp::TList<TPXPinList*>& Registry, const cp::TObject* Obj);
/// @}

/// The pin framework's unit, which a program starts after cp::FormsUnit and before any pin
/// exists. Start: clears Resolving, creates the registries and the bookkeeping of due retries,
/// sets RegistriesCreated, clears AllResolved. End: frees them and empties StreamTypeNames; pins
/// that outlive it leave nothing behind when they go.
extern const cp::TUnit PlexaPinsUnit;

}  // namespace plexa
