/*
 * Lists the page's files in the board's directory, runs one program over them, then reports each
 * remaining entry to the page and empties the list.
 */
#include "web/board_call.h"

#include <cstdint>
#include <string>
#include <vector>

#include "common/web_host.h"

namespace web {

int CallOnBoard(Board& board, const char* names, std::size_t size,
                const std::function<common::Outcome(const common::RunContext& context)>& run) {
  std::vector<common::WebEntry>& entries = board.directory.Entries();
  entries.clear();
  std::int32_t file = 0;
  for (std::size_t at = 0; at < size;) {
    const std::string name(names + at);
    // Steps over the name and its NUL: `a`, NUL, `bc`, NUL is 5 bytes, read at 0 and 2.
    at += name.size() + 1;
    entries.push_back({name, file++});
  }
  common::StdoutConsole out(common::kNeverInterrupted);
  common::StderrConsole status(common::kNeverInterrupted);
  const int code = run({board.directory, out, status, common::kNeverInterrupted}).ExitCode();
  for (const common::WebEntry& entry : entries) {
    VokHostEntry(entry.name.data(), static_cast<std::int32_t>(entry.name.size()), entry.file);
  }
  entries.clear();
  return code;
}

}  // namespace web
