// Turns a system record back into a startup file that `setup` compiles into
// the same record over the same system file.
//
// The plain settings are one line each. A text field keeps, behind the NUL
// of its text, the bytes of longer texts stored before it; those texts are
// given too, longest first, so that each leaves its bytes where the record
// has them. Topics and events keep their slots, since each line takes the
// next one.
#pragma once

#include <string>
#include <vector>

#include "setup/system_record.h"

namespace vok_config {

struct RecordDump {
  std::string text;                   // the startup file, LF line ends
  std::vector<std::string> problems;  // each field that no startup file can give, and why
};

// Everything that a startup file can give; the rest named in `problems`.
RecordDump DumpRecord(const setup::SystemRecord& record);

}  // namespace vok_config
