// The message index converter's run: rewrites the 2a records of "zibba.idx"
// in place in the 2b layout (index_records.h) and lists the date and time of
// every record, under an undo journal (undo_journal.h).
#pragma once

#include <cstddef>
#include <string>

#include "common/console.h"
#include "common/file_system.h"
#include "common/outcome.h"
#include "common/program_main.h"
#include "common/run_context.h"

namespace idxconv {

// What --help says of idxconv, and the name the operator types.
std::string AboutText();
inline constexpr common::ProgramText kProgramText{"vok-idxconv", "usage: vok-idxconv [-C DIR]\n",
                                                  AboutText};

// How many batches one journal group holds at most: 2048 batches are
// 240 MiB of index and a journal of 12 MiB.
inline constexpr std::size_t kGroupBatches = 2048;

// Runs the converter in the context's directory. Its outcome, said on
// standard output: ok, also when there is no index; failed ("Read error!",
// "Write error!", and "Can't open" for an index that is there but cannot be
// opened for reading and writing); unlisted when
// the directory cannot be listed; interrupted when an interrupt stopped it
// between two batches. Tests make the groups smaller.
common::Outcome Run(const common::RunContext& context, std::size_t group_batches = kGroupBatches);
// A run that nothing interrupts: its exit code.
int Run(common::Directory& fs, common::Console& console);

}  // namespace idxconv
