/*
 * Fills the one shared directory from the page's name list, runs a program over it, then reports
 * each remaining entry to the host and empties the directory, so calls must not nest.
 */
#include "web/board_call.h"

#include <cstdint>
#include <string>

#include "common/os_file_system.h"
#include "common/web_directory.h"
#include "common/web_host.h"

namespace web {

int CallOnBoard(const char* names, std::size_t size,
                const std::function<common::Outcome(const common::RunContext& context)>& run) {
  std::vector<common::WebEntry>& directory = common::WebDirectory();
  directory.clear();
  std::int32_t file = 0;
  for (std::size_t at = 0; at < size;) {
    const std::string name(names + at);
    // The 1 steps over the NUL: for "A", NUL, "BC", NUL the size is 5 and at goes 0, 2, 5.
    at += name.size() + 1;
    directory.push_back({name, file++});
  }
  common::OsFileSystem fs;
  common::StdoutConsole out(common::kNeverInterrupted);
  common::StderrConsole status(common::kNeverInterrupted);
  const int code = run({fs, out, status, common::kNeverInterrupted}).ExitCode();
  for (const common::WebEntry& entry : directory) {
    VokHostEntry(entry.name.data(), static_cast<std::int32_t>(entry.name.size()), entry.file);
  }
  directory.clear();
  return code;
}

}  // namespace web
