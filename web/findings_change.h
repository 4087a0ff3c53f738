// Check's findings for the page as a change to those it answered last: an
// edit of a startup file with tens of thousands of findings changes a few
// of them, and the page redraws only those.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/outcome.h"
#include "common/run_context.h"
#include "vok-config/startup_recheck.h"

namespace web {

class FindingsChanges {
 public:
  // Checks the board, reading again only what an edit of its startup file
  // changed (vok-config/startup_recheck.h), and writes on standard output
  // one line: {"head":H,"tail":T,"findings":[...]}; the exit code is the
  // call's. The findings now are the first H of those the last
  // answer left, then the findings given, then the last T of those it left;
  // each record as check's compact document has it. `whole`: as though there
  // were no last answer (H and T are 0). A check that stopped writes nothing
  // and leaves no findings.
  common::Outcome Answer(const common::RunContext& context, bool whole);

 private:
  vok_config::StartupRecheck recheck_;
  std::vector<std::shared_ptr<const std::string>> last_;
};

}  // namespace web
