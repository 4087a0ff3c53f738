#include <cerrno>
#include <string>

#include "common/whole_file.h"

namespace common {

// The page writes no file: what it makes, the operator downloads.
std::string WriteWholeFile(std::string_view, std::string_view, const std::string&) {
  return "error " + std::to_string(ENOTSUP);
}

}  // namespace common
