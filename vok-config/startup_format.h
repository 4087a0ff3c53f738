// The startup file formatted, for `vok-config format` and the language
// server's formatting: in each block of setting lines (lines that setup
// applies, one after another), the values stand in one column, a topic's
// description and an event's number and type in columns of their own, as
// the example file has them. Only the blanks between the words that setup
// reads change, and blanks at the end of a line that stores none of them:
// the file compiles to the same ZIBBA.SYS; comments, shown lines and every
// line that setup reports keep their bytes; a line that setup would read
// in pieces (255 characters or more, before or after), or whose bytes
// setup drops (CR, 0x8D, Ctrl-Z) or stops at (NUL), stays as it is.
// Formatting a formatted file changes nothing.
#pragma once

#include <string>

namespace vok_config {

std::string FormattedStartup(const std::string& bytes);

}  // namespace vok_config
