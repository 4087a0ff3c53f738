// The startup file reader: turns "VOK.SET" into settings of the system record.
//
// A line holds a keyword and a value word separated by delimiters (tab, space,
// comma); a semicolon starts a comment; a line whose first word begins with an
// asterisk is shown and not applied. Bad lines are reported with the file
// name, line number and line, and reading goes on.
//
// Texts are NUL-terminated runs of bytes, worked on in place by position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/buffered_io.h"
#include "common/console.h"
#include "common/file_system.h"
#include "setup/system_record.h"

namespace setup {

// The line buffer holds at most 255 characters of a line and its NUL; the
// keyword and value buffers are as large.
inline constexpr std::size_t kLineSize = 256;
inline constexpr std::size_t kKeywordLength = 9;

// Reads the startup file into `settings` and prints its messages. False when
// the file cannot be opened; the settings are then unchanged.
bool read_startup_file(common::FileSystem& fs, common::Console& console, BoardSettings& settings,
                       const char* name);

// Reads the next line, at most size - 1 characters, into `buffer`. CR, 0x8D
// and Ctrl-Z are dropped; LF ends the line. False at the end of the file.
bool read_line(common::ByteReader& file, unsigned char* buffer, std::size_t size);

// Ends the line at its first semicolon, dropping the delimiters before it.
void cut_comment(unsigned char* line);

bool is_delimiter(unsigned char c);
unsigned char* skip_delimiters(unsigned char* p);
// Past the word at p (if p is on one), then past the delimiters after it.
unsigned char* next_word(unsigned char* p);
// Copies the word at p into `destination`, which holds kLineSize bytes.
void copy_word(unsigned char* destination, const unsigned char* p);
// The low 16 bits of the decimal number that the leading digits spell.
std::uint16_t decimal_value(const unsigned char* p);
// ASCII letters only; every other byte, those with the high bit set
// included, is left as it is.
void lower_case(unsigned char* text);
void upper_case(unsigned char* text);

// Applies the keyword of table index `index`. Returns "" on success, else the
// message that describes the error.
const char* apply_setting(BoardSettings& settings, int index, unsigned char* value,
                          unsigned char* rest, std::uint16_t number);

// Writes the message with the file name and line number, then the line.
void report_line(common::Console& console, const char* file_name, std::uint32_t line_number,
                 const unsigned char* line, const char* message);

}  // namespace setup
