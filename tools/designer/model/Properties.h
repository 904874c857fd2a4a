// The published properties of a component as an inspector shows and takes them: each kind the
// platform has, as text. Pins are not listed (they are edited by linking); a pin list shows its
// Count; an object of the component's own (a font) shows its properties under its name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <plexa/platform/core/Component.h>

#include "Document.h"

namespace designer {

std::vector<TPropertyInfo> ListProperties(cp::TComponent& C, cp::TComponent* Root);

// The property of C at Path ("Caption", "Font.Height"), or nullptr; Owner is then the object
// that holds it.
const cp::TPropInfo* FindPropertyPath(cp::TComponent& C, std::string_view Path, cp::TObject*& Owner);

// Sets the property of C at Path from Text. Answers why a text is refused (the empty text when
// the value was set); what the property's setter raises passes on.
std::string SetPropertyText(cp::TComponent& C, cp::TComponent* Root, std::string_view Path,
                            std::string_view Text);

}  // namespace designer
