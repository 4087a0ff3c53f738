// What a check learned of the bytes of a board's files (a data file all
// Ctrl-Z, the index's records still in the 2a layout), kept from one check
// to the next while each file's size and modification time stay as they
// were: the language server checks the same board at every keystroke, and a
// message base of gigabytes is not read again for each.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace vok_config {

// A file's size and its modification time, in nanoseconds.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  bool operator==(const FileStamp&) const = default;
};

class KeptFileFacts {
 public:
  // `stamp` tells an entry's stamp as it is now; none where it cannot be
  // told, and nothing of that entry is then kept.
  using Stamp = std::function<std::optional<FileStamp>(const std::string& entry)>;
  explicit KeptFileFacts(Stamp stamp) : stamp_(std::move(stamp)) {}

  // The fact `what` of the entry, as kept; else as `learn` finds it, kept
  // where it is known and the file did not change while it was learned.
  std::optional<std::uint64_t> Fact(const std::string& entry, const std::string& what,
                                    const std::function<std::optional<std::uint64_t>()>& learn);

 private:
  struct Kept {
    FileStamp stamp;
    std::uint64_t value = 0;
  };
  Stamp stamp_;
  std::map<std::pair<std::string, std::string>, Kept> kept_;
};

}  // namespace vok_config
