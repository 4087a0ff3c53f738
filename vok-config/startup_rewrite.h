// The two commands of vok-config that write: `check --fix`, which makes
// check's mechanical fixes to VOK.SET, and `format`, which formats it
// (startup_format.h). Each runs under the board's lock, held exclusively
// by the caller, and writes the file whole (common/whole_file.h), or not
// at all where it would not change. Neither writes where two of the board's
// names are one file (common/linked_names.h), nor where an entry of the new
// file's name, in any case, is there: it then fails as a file it cannot
// write, which is as it was.
#pragma once

#include "common/board_layout.h"
#include "common/outcome.h"
#include "common/run_context.h"

namespace vok_config {

// The name under which the new VOK.SET is written before it is renamed.
inline constexpr const char* kStartupRewrite = common::kNewStartupFile;

// Makes check's mechanical fixes to VOK.SET in rounds (startup_fixes.h) and
// says on standard error how many it made. Ok when it made them or had none
// to make (no VOK.SET among them); failed, exit code 2, when the file cannot
// be read or written.
common::Outcome FixStartupFile(const common::RunContext& context);

// Formats VOK.SET, and says so on standard error where that changed it;
// with `check_only`, writes nothing and fails with exit code 1 where it
// would change it. Failed with exit code 2 without a VOK.SET, or one that
// cannot be read or written.
common::Outcome FormatStartupFile(const common::RunContext& context, bool check_only);

}  // namespace vok_config
