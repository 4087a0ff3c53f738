// `vok-config list`: the listing that idxconv would print after converting
// the message index, whichever layout each record is in now, without
// converting anything; then, on standard error, how many records are in each
// layout and the bytes after the last whole record.
#pragma once

#include "common/outcome.h"
#include "common/run_context.h"

namespace vok_config {

// Ok; failed (exit code 2) when there is no index to read; unlisted;
// interrupted.
common::Outcome ListIndex(const common::RunContext& context);

}  // namespace vok_config
