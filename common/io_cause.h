// What the operator reads of a call of the file system that failed: one line
// on standard error that names the call, the file and the system's reason,
// "vok-setup: writing ZIBBA.DAT: No space left on device, 106,496 of 204,800
// bytes written". Standard output keeps the run's own lines as they are;
// this line is said beside them, where the failure is found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/io_status.h"

namespace common {

// The system's reason, as its own message for the error number gives it
// ("No space left on device"), and on Windows its own code after it ("(code
// 112)"); for a failure that the system gave no error for, what went wrong
// ("the disk took no more bytes", "not a regular file").
std::string Reason(const IoFault& fault);

// "writing ZIBBA.DAT", "listing the directory": the call and its name, the
// name escaped as check escapes names.
std::string CallOn(const IoFault& fault);

// "106,496": a count in groups of three digits.
std::string Grouped(std::uint64_t count);

// "vok-setup: writing ZIBBA.DAT: No space left on device" and `detail` after
// a comma where there is one ("106,496 of 204,800 bytes written"), with its
// line end.
std::string CauseLine(std::string_view program, const IoFault& fault, std::string_view detail = {});

}  // namespace common
