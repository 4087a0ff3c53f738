// `vok-config lsp`: the language server run as a process, its messages
// framed on standard input and output, its boards the directories on disk.
#pragma once

#include "common/outcome.h"
#include "common/run_context.h"

namespace vok_config {

// The server on standard input and output; standard error says what it
// refused. Ok when the client shut it down before its exit.
common::Outcome RunLanguageServer(const common::RunContext& context);

}  // namespace vok_config
