// The program's embedded resources (form descriptions, the application icon) by name. How the
// bytes get into the program is the program's business; it registers them here at start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace cp {

// Keeps a copy of Data under Name (letter case ignored), replacing what was there.
void RegisterResource(std::string_view Name, std::span<const uint8_t> Data);
void UnregisterResource(std::string_view Name);
// The bytes registered under Name; valid until Name is registered again or unregistered.
std::optional<std::span<const uint8_t>> FindResource(std::string_view Name);
// The same, raising EResNotFound when the program carries no such resource.
std::span<const uint8_t> LoadResource(std::string_view Name);

}  // namespace cp
