#include "common/file_system.h"

#include <algorithm>
#include <cerrno>
#include <utility>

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

Opened NotOpened(Lookup found, std::string_view name) {
  if (found.Unknown()) return {nullptr, Presence::kUnknown, std::move(found.status)};
  return {nullptr, found.presence, Outcome::Failed(IoFault{"open", std::string(name), ENOENT})};
}

Opened TakenName(const Lookup& found) {
  return {nullptr, Presence::kFound, Outcome::Failed(IoFault{"create", found.Entry(), EEXIST})};
}

Lookup MatchName(const std::vector<std::string>& entries, std::string_view name) {
  Lookup found;
  for (const std::string& entry : entries) {
    if (SameNameIgnoringCase(entry, name)) found.entries.push_back(entry);
  }
  if (found.entries.empty()) return found;
  std::sort(found.entries.begin(), found.entries.end());
  found.presence = Presence::kFound;
  return found;
}

}  // namespace common
