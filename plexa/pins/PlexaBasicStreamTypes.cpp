/*
 * Defines the constant for a unit without start or end work.
 */
#include <plexa/pins/PlexaBasicStreamTypes.h>

namespace plexa {

// The nulls fill the start and end procedure slots.
const cp::TUnit PlexaBasicStreamTypesUnit{"PlexaBasicStreamTypes", nullptr, nullptr};

}  // namespace plexa
