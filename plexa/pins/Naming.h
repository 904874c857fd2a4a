/// @file
/// Naming of pins by path: component "." property, a pin-list entry as component "." property
/// "._Pin" k, and, across roots, the root's name and "." in front. Nothing is cached: every
/// lookup walks the components and lists their published properties again.
///
/// The parameters these functions share:
/// - Separator: what joins the component's name and the property's (and a prefix and the
///   component). Stored links and every lookup use "."; another separator gives names for
///   display that no lookup finds.
/// - UseIndexNames: true names a pin-list entry by its position, `Inputs._Pin0`, as stored links
///   do; false by the list's name for the entry (TPXPinList::PinName, "Pin [0]" when it has
///   none), for display.
/// - TypeTestOnly: which test admits a candidate: true, CanLinkWith (pin kind and stream types,
///   as the lookups of stored names use); false, CanConnectTo, which also refuses the asking pin
///   itself and a link that would close a loop.
///
/// TPXPathOptions and TPXCandidateOptions name them, with the defaults stored links use.
#pragma once

#include <string>
#include <string_view>

#include <plexa/platform/core/Component.h>
#include <plexa/platform/core/StringList.h>

namespace plexa {

class TPXPin;
class TPXPinList;

/// Whether Obj's class or one of its ancestors bears exactly the name ClassName (letter case
/// counts); false for nil.
bool InheritsFromClassName(const cp::TObject* Obj, std::string_view ClassName);

/// Appends (entry name, pin) for every pin that a published property of C holds, and one entry
/// per pin of a published pin list, in property order. A value counts as a pin when its class
/// or an ancestor is named BaseClassName (the framework passes "TPXPin"). Errors raised while
/// reading the properties end the listing silently; the entries appended before stay.
void ListPinProperties(cp::TComponent* C, std::string_view BaseClassName, cp::TStrings& Entries,
                       bool UseIndexNames);

/// The path name of P: its owner's name, Separator and the property that publishes it
/// ("Sensor1.Output"); with QualifyWithRoot, the root's name and "." in front
/// ("Module1.Sensor1.Output"), as a pin of another root names it. "(Disconnected)" for nil; the
/// empty text when the owner does not publish P.
std::string PinPathName(TPXPin* P, std::string_view Separator, bool QualifyWithRoot,
                        bool UseIndexNames);

/// How PinPathName names a pin, with the defaults of a stored link within one root. The call
/// `PinPathName(P, ".", false, true)` reads `PinPathName(P)`, and
/// `PinPathName(P, ".", true, true)` reads `PinPathName(P, {.QualifyWithRoot = true})`.
struct TPXPathOptions {
  /// Put the root's name and "." in front: how a pin under another root stores this one.
  bool QualifyWithRoot = false;
  /// Name pin-list entries by position (`Inputs._Pin0`); false by their entry names.
  bool UseIndexNames = true;
};
/// PinPathName with separator "." and the options named.
inline std::string PinPathName(TPXPin* P, const TPXPathOptions& Options = {}) {
  return PinPathName(P, ".", Options.QualifyWithRoot, Options.UseIndexNames);
}

/// Appends (path name, pin) for every pin under R, depth first, that P could be linked with:
/// CanLinkWith when TypeTestOnly, else CanConnectTo. R's own pins are never candidates. With a
/// Prefix, names read Prefix, Separator, component, Separator, property. The list is not
/// cleared; errors raised by the type tests end the walk and pass to the caller.
void CollectPins(cp::TStrings& List, cp::TComponent* R, TPXPin* P, std::string_view Separator,
                 bool TypeTestOnly, std::string_view Prefix, bool UseIndexNames);
/// CollectPins under the root of C.
void CollectPinsFrom(cp::TStrings& List, cp::TComponent* C, TPXPin* P, std::string_view Separator,
                     bool TypeTestOnly, std::string_view Prefix, bool UseIndexNames);
/// CollectPins under the root of P's owner, without a prefix: the pins P could be linked with
/// by the names a link within its root stores.
void CollectPinsInRoot(cp::TStrings& List, TPXPin* P, std::string_view Separator, bool TypeTestOnly,
                       bool UseIndexNames);

/// How CollectPinsInRoot admits and names candidates, with the defaults of the stored names'
/// lookups. The call `CollectPinsInRoot(List, P, ".", true, true)` reads
/// `CollectPinsInRoot(List, P)`; `{.TypeTestOnly = false}` lists only the pins P may be linked
/// with now.
struct TPXCandidateOptions {
  /// True: candidates that CanLinkWith admits (kind and stream types); false: those that
  /// CanConnectTo admits (also not P itself, and no loop).
  bool TypeTestOnly = true;
  /// Name pin-list entries by position (`Inputs._Pin0`); false by their entry names.
  bool UseIndexNames = true;
};
/// CollectPinsInRoot with separator "." and the options named.
inline void CollectPinsInRoot(cp::TStrings& List, TPXPin* P,
                              const TPXCandidateOptions& Options = {}) {
  CollectPinsInRoot(List, P, ".", Options.TypeTestOnly, Options.UseIndexNames);
}

/// What scanning Pin's candidates for the first whose path is exactly Name finds: under Root with
/// Root's name as prefix when Root is another root than Pin's own (nothing when Root has no
/// name), else under Pin's own root without one (type test CanLinkWith, separator ".").
/// Component names hold no dot, so only the components that Name's component part names can
/// hold such a candidate: the others are passed over without listing their pins. nullptr when
/// nothing matches.
TPXPin* FindCandidate(TPXPin* Pin, cp::TComponent* Root, std::string_view Name, bool UseIndexNames);

namespace detail {
// FindCandidate that also tells whether it looked under Pin's own root and found no component
// of the name's component part there, so that no code of any component ran: then nothing has
// changed since, and a retry there now would answer the same.
TPXPin* LookUp(TPXPin* Pin, cp::TComponent* Root, std::string_view Name, bool UseIndexNames,
               bool& Untouched);
// The published property of C that holds List, found by the walk of C's pin listing; the empty
// text when there is none.
std::string PinListProperty(cp::TComponent* C, const TPXPinList* List);
}  // namespace detail

}  // namespace plexa
