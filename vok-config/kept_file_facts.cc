/*
 * Remembers numbers learned from files, each under its entry and the fact's name, and gives them
 * back while the file's stamp is unchanged.
 */
#include "vok-config/kept_file_facts.h"

namespace vok_config {

std::optional<std::uint64_t> KeptFileFacts::Fact(
    const std::string& entry, const std::string& what,
    const std::function<std::optional<std::uint64_t>()>& learn) {
  const std::pair<std::string, std::string> key{entry, what};
  const std::optional<FileStamp> before = stamp_(entry);
  if (!before) {
    kept_.erase(key);
    return learn();
  }
  if (const auto found = kept_.find(key); found != kept_.end() && found->second.stamp == *before) {
    return found->second.value;
  }
  const std::optional<std::uint64_t> value = learn();
  // The second stamp catches a file that changed during learning: its value is still returned, but
  // not kept for the next call.
  if (value && stamp_(entry) == before) {
    kept_[key] = {*before, *value};
  } else {
    kept_.erase(key);
  }
  return value;
}

}  // namespace vok_config
