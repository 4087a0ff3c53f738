#include "common/file_system.h"

#include "common/ascii.h"

namespace common {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToUpper(static_cast<unsigned char>(a[i])) != ToUpper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> MatchName(const std::vector<std::string>& entries,
                                     std::string_view name) {
  const std::string* best = nullptr;
  for (const std::string& entry : entries) {
    if (SameNameIgnoringCase(entry, name) && (best == nullptr || entry < *best)) best = &entry;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

}  // namespace common
