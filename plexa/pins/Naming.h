// Naming of pins by path: component "." property, a pin-list entry as component "." property
// "._Pin" k, and, across roots, the root's name and "." in front. Nothing is cached: every
// lookup walks the components and lists their published properties again.
#pragma once

#include <string>
#include <string_view>

#include <plexa/platform/core/Component.h>
#include <plexa/platform/core/StringList.h>

namespace plexa {

class TPXPin;
class TPXPinList;

// Whether Obj's class or one of its ancestors bears exactly the name ClassName.
bool InheritsFromClassName(const cp::TObject* Obj, std::string_view ClassName);

// Appends (entry name, pin) for every pin that a published property of C holds, and one entry
// per pin of a published pin list, in property order. Errors raised while reading the
// properties end the listing silently.
void ListPinProperties(cp::TComponent* C, std::string_view BaseClassName, cp::TStrings& Entries,
                       bool UseIndexNames);

// "(Disconnected)" for nil; the empty text when the owner does not publish P.
std::string PinPathName(TPXPin* P, std::string_view Separator, bool QualifyWithRoot,
                        bool UseIndexNames);

// Appends (path name, pin) for every pin under R, depth first, that P could be linked with:
// CanLinkWith when TypeTestOnly, else CanConnectTo. R's own pins are never candidates.
void CollectPins(cp::TStrings& List, cp::TComponent* R, TPXPin* P, std::string_view Separator,
                 bool TypeTestOnly, std::string_view Prefix, bool UseIndexNames);
// CollectPins under the root of C.
void CollectPinsFrom(cp::TStrings& List, cp::TComponent* C, TPXPin* P, std::string_view Separator,
                     bool TypeTestOnly, std::string_view Prefix, bool UseIndexNames);
// CollectPins under the root of P's owner, without a prefix.
void CollectPinsInRoot(cp::TStrings& List, TPXPin* P, std::string_view Separator, bool TypeTestOnly,
                       bool UseIndexNames);

// What scanning Pin's candidates for the first whose path is exactly Name finds: under Root with
// Root's name as prefix when Root is another root than Pin's own (nothing when Root has no
// name), else under Pin's own root without one (type test CanLinkWith, separator ".").
// Component names hold no dot, so only the components that Name's component part names can
// hold such a candidate: the others are passed over without listing their pins.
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
