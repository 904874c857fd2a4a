/// @file
/// The pin framework. A component publishes pins as properties: a source pin offers values, a
/// sink pin consumes them. Whether two pins may be linked is decided by stream types (GUIDs that
/// are also interface identifiers); a value travels over a link through the handler chosen when
/// the link was made. Links can be made by path name and wait, pending, until their other end
/// exists.
///
/// Start the framework with cp::TUnitScope{&cp::FormsUnit, &plexa::PlexaPinsUnit,
/// &plexa::PlexaBasicStreamTypesUnit}; free pins with Free() (or delete) in their owner's
/// destructor, and clear the owner's reference to a pin before freeing it.
#pragma once

#include <plexa/pins/Diagnostics.h>
#include <plexa/pins/LinkCheck.h>
#include <plexa/pins/LinkGraph.h>
#include <plexa/pins/Naming.h>
#include <plexa/pins/Pin.h>
#include <plexa/pins/PinList.h>
#include <plexa/pins/PlexaBasicStreamTypes.h>
#include <plexa/pins/PostingSource.h>
#include <plexa/pins/Registries.h>
#include <plexa/pins/SinkPin.h>
#include <plexa/pins/SourcePin.h>
#include <plexa/pins/StreamTypes.h>
#include <plexa/pins/ValueStreams.h>
