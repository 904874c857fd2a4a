/// @file
/// The unit for the framework's basic stream types. It defines none yet; its start and end steps
/// run right after and right before those of PlexaPinsUnit and do nothing.
#pragma once

#include <plexa/platform/core/Units.h>

namespace plexa {

/// The unit; list it after plexa::PlexaPinsUnit.
extern const cp::TUnit PlexaBasicStreamTypesUnit;

}  // namespace plexa
