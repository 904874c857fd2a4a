/// @file
/// The entry point of a designer plugin: a shared library that brings component classes of its
/// own to the designer (plexa-designer --plugin LIB.so), so that forms of them can be opened,
/// edited and saved there.
///
/// The plugin defines one exported C function, PlexaRegisterClasses, which the designer calls once
/// after loading the library. It registers the plugin's component classes (cp::RegisterClass) and
/// may name their stream types (plexa::RegisterStreamName); it must not start or end the
/// platform's units, which the designer has started already. The plugin links Plexa's shared
/// libraries, as the designer does: a plugin that carries its own copy of the libraries would
/// register its classes where the designer never looks.
///
/// @code
///   PLX_DESIGNER_PLUGIN {
///     cp::RegisterClass(TMeter::StaticClass());
///   }
/// @endcode
#pragma once

/// The name of the entry point, for code that looks it up.
#define PLX_DESIGNER_PLUGIN_ENTRY "PlexaRegisterClasses"

/// Declares and begins the definition of the entry point.
#define PLX_DESIGNER_PLUGIN \
  extern "C" __attribute__((visibility("default"))) void PlexaRegisterClasses()
