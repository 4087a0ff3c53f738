// What the bytes of the startup file show that its lines, as setup reads
// them, hide: a file in UTF-16, a NUL byte that ends a line early, CR line
// ends without LF. Setup takes each in silence.
#pragma once

#include <string>

#include "common/file_system.h"
#include "common/interrupts.h"
#include "common/outcome.h"
#include "vok-config/findings.h"

namespace vok_config {

// Reads the startup file once more, a byte at a time, and warns of each.
// `file` is its entry as it stands in the directory.
void CheckStartupBytes(common::FileSystem& fs, Findings& findings, const std::string& file,
                       const common::InterruptFlag& interrupts);
// The same over the startup file opened already (or held), read from its
// start; it is closed after.
void CheckStartupBytes(common::File& handle, Findings& findings, const std::string& file,
                       const common::InterruptFlag& interrupts);

}  // namespace vok_config
