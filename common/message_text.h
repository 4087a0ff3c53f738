// Pieces of the programs' messages, written one way: a text in double
// quotes, a byte in hexadecimal, a list of names "A and B", a name or an
// argument that a terminal shows as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/directory.h"

namespace common {

// "\"text\"": the text as it is, between double quotes.
std::string Quoted(std::string_view text);

// The text with each control byte and each byte above 0x7E as "\x" and two
// lower-case hex digits: a name or an argument that the programs print, so
// that no byte of it reaches a terminal as a command (ESC, BEL).
std::string Escaped(std::string_view text);

// "0x8D": two upper-case hexadecimal digits.
std::string Hex(unsigned char c);

// "1 byte", "2 bytes".
std::string Bytes(std::uint64_t count);

// Adds `item` to the list: "A", then "A and B".
void AppendWithAnd(std::string& list, std::string_view item);
// The same with another word between the items: "A; B".
void AppendSeparated(std::string& list, std::string_view item, std::string_view between);

// What an entry that is no regular file is: "a directory, not a file", or
// "not a regular file (a FIFO, a device, a socket or a link to nothing)".
std::string NotAFile(EntryKind kind);

}  // namespace common
