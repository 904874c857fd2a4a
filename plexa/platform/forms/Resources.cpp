/*
 * Keeps copies of resource bytes in one map whose keys are upper-cased on every access, which is
 * what makes names ignore letter case.
 */
#include <plexa/platform/forms/Resources.h>

#include <map>
#include <string>
#include <vector>

#include <plexa/platform/core/Errors.h>
#include <plexa/platform/core/Text.h>

namespace cp {

namespace {
std::map<std::string, std::vector<uint8_t>, std::less<>>& Registry() {
  // Built on first use, so registering works even from another file's static initialiser.
  static std::map<std::string, std::vector<uint8_t>, std::less<>> R;
  return R;
}
}  // namespace

void RegisterResource(std::string_view Name, std::span<const uint8_t> Data) {
  Registry()[UpperCase(Name)].assign(Data.begin(), Data.end());
}

void UnregisterResource(std::string_view Name) {
  auto& R = Registry();
  auto It = R.find(UpperCase(Name));
  if (It != R.end()) R.erase(It);
}

std::optional<std::span<const uint8_t>> FindResource(std::string_view Name) {
  auto& R = Registry();
  auto It = R.find(UpperCase(Name));
  if (It == R.end()) return std::nullopt;
  // A resource of zero bytes still answers a span, an empty one, unlike a missing name.
  return std::span<const uint8_t>(It->second);
}

std::span<const uint8_t> LoadResource(std::string_view Name) {
  if (auto Data = FindResource(Name)) return *Data;
  throw EResNotFound("Resource " + UpperCase(Name) + " not found");
}

}  // namespace cp
