/// @file
/// Link diagnostics: which stored names still wait for their other end, and a way to hear of the
/// names that a read of a form leaves without any match. Looking changes nothing: no resolution
/// pass runs, and the names stay pending and are retried as before.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <plexa/platform/core/Component.h>

namespace plexa {

class TPXPin;
class TPXPinList;

/// What waits for a name.
enum class TPXPendingKind {
  Source,         ///< a sink pin waits for the source pin that the name names
  Sink,           ///< a source pin waits for one of its sink pins
  PinListSource,  ///< a pin-list position waits to hand a source name to its sink pin
  PinListSinks,   ///< a pin-list position waits to hand a sink name to its source pin
};

/// One pending name, as PendingLinks lists it. The pointers are valid until the next change to
/// pins or components.
struct TPXPendingLink {
  TPXPendingKind Kind = TPXPendingKind::Source;  ///< what waits
  /// The waiting pin; nil for a pin-list position that holds no pin of the right kind yet.
  TPXPin* Pin = nullptr;
  TPXPinList* PinList = nullptr;  ///< pin-list entries only
  int32_t Position = -1;          ///< pin-list entries: the position the name is stored for
  /// The waiting end as a path name ("Label1.Input", "Bank1.Pins._Pin3"); empty when its
  /// component does not publish it.
  std::string PinPath;
  std::string AwaitedName;         ///< the stored name
  cp::TComponent* Root = nullptr;  ///< the root of the waiting end; nil when it is not known
};

/// Every name still pending, in registry order: the sinks of PendingSinks, then the sources of
/// PendingSources (one entry per name, in the pin's order), then the stored positions of the
/// lists in PendingPinLists. Empty when the framework has not been started.
std::vector<TPXPendingLink> PendingLinks();

/// Whether a resolution pass run now would find the entry's name: its position holds a pin of
/// the right kind, and one of the roots such a pass visits holds a pin of that name that the
/// waiting pin may be linked with.
bool CanResolveNow(const TPXPendingLink& Entry);

/// The pending names that nothing loaded now matches: misspelt names, components that are gone,
/// or "(Disconnected)" stored for a link that was unresolved when the form was written.
std::vector<TPXPendingLink> UnresolvedLinks();

/// One line for the entry: "Form1: Label1.Input waits for source Clock1.Output". Control
/// characters of a stored name read '?', so the line is safe to print.
std::string DescribePendingLink(const TPXPendingLink& Entry);

/// Told after a root has been read (see cp::AddRootReadObserver) when names of that root are
/// left without a match, with those entries. What the handler raises passes to whoever read the
/// root.
using TPXUnresolvedLinksHandler =
    std::function<void(cp::TComponent* Root, const std::vector<TPXPendingLink>& Unresolved)>;
/// Installs Handler in place of the one before; an empty handler stops the calls.
void SetUnresolvedLinksHandler(TPXUnresolvedLinksHandler Handler);

}  // namespace plexa
