// The record that the board's ZIBBA.SYS holds beside the one that setup
// would write over it for the startup file: each field, in the order of its
// place in the record, as the disk has it and as setup will write it, and
// whether the two differ. One JSON object on standard output:
// {"stored":true,"fields":[{"field":"node","offset":12,"disk":"5",
// "setup":"7","changed":true},...]}; "stored" false where the board has no
// readable ZIBBA.SYS (setup makes a new one), and no fields then. A text is
// the record's bytes up to its NUL, each as the character of the same number
// (the page shows them in the board's code page); a topic or event slot
// that is free on both sides is left out.
#pragma once

#include "common/outcome.h"
#include "common/run_context.h"

namespace web {

// Always done.
common::Outcome PrintRecordComparison(const common::RunContext& context);

}  // namespace web
