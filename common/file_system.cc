/*
 * Compares names with ASCII case folded and picks from a listing the entries that match, sorted so
 * that the choice among twins never depends on listing order.
 */
#include "common/file_system.h"

#include <algorithm>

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

Lookup MatchName(const std::vector<std::string>& entries, std::string_view name) {
  Lookup found;
  for (const std::string& entry : entries) {
    if (SameNameIgnoringCase(entry, name)) found.entries.push_back(entry);
  }
  // `found` still says kAbsent here, its default, and its Entry() must not be called.
  if (found.entries.empty()) return found;
  std::sort(found.entries.begin(), found.entries.end());
  found.presence = Presence::kFound;
  return found;
}

}  // namespace common
