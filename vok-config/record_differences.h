// How a ZIBBA.SYS on the board differs from the one that vok-setup would
// write for the startup file: a line for each setting, in the record's order.
#pragma once

#include <string>
#include <vector>

#include "setup/system_record.h"

namespace vok_config {

// The settings in which the stored record differs from the compiled one, a
// line each in the order of their places in the record: "node: 5 -> 7",
// "event 3: free -> 2:30 60 A", with what differs behind a text's end where
// the two show alike.
std::vector<std::string> RecordDifferences(const setup::SystemRecord& stored,
                                           const setup::SystemRecord& compiled);

}  // namespace vok_config
