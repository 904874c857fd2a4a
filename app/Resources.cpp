/*
 * Registers the form description and the icon, two byte arrays produced by the build, under the
 * names that later look-ups such as LoadResource("TFORM1") use.
 */
#include "app/Resources.h"

#include <cstddef>
#include <cstdint>
#include <span>

#include <plexa/platform/forms/Resources.h>

// Generated at build time (see CMakeLists.txt).
extern const std::uint8_t Unit1Form[];
extern const std::size_t Unit1Form_Size;
extern const std::uint8_t MainIcon[];
extern const std::size_t MainIcon_Size;

const cp::TUnit Project1ResourcesUnit{
    "Project1Resources",
    [] {
      cp::RegisterResource("TFORM1", std::span(Unit1Form, Unit1Form_Size));
      cp::RegisterResource("MAINICON", std::span(MainIcon, MainIcon_Size));
    },
    [] {
      // Taken back in the reverse order of registration.
      cp::UnregisterResource("MAINICON");
      cp::UnregisterResource("TFORM1");
    },
};
