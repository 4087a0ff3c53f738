// One call of the page: the board's files entered as the browser platform's
// directory, a run of one of the programs over it with the page's standard
// streams, and the board's files told back to the page as the run left them.
#pragma once

#include <cstddef>
#include <functional>

#include "common/outcome.h"
#include "common/run_context.h"
#include "common/web_directory.h"
#include "web/findings_change.h"

namespace web {

// What the module keeps of one board of the page from call to call: the
// directory each call enters, and check's findings as the last call of
// check's changes answered them. The page makes one (vok_board) and hands
// it to every call; the module holds nothing of a board elsewhere.
struct Board {
  common::WebDirectory directory;
  FindingsChanges findings;
};

// `names` holds the board's file names, a NUL after each, in the order of
// the page's files 0, 1, 2, ... Returns the exit code of what `run`
// returns.
int CallOnBoard(Board& board, const char* names, std::size_t size,
                const std::function<common::Outcome(const common::RunContext& context)>& run);

}  // namespace web
