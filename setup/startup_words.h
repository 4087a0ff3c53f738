// The words of a startup-file line: delimiters, words, decimal numbers and
// case, on NUL-terminated runs of bytes worked on in place by position. The
// reader, the topic and event lines and the checker all split a line so.
#pragma once

#include <cstddef>
#include <cstdint>

namespace setup {

// The line buffer holds at most 255 characters of a line and its NUL; the
// keyword and value buffers are as large.
inline constexpr std::size_t kLineSize = 256;

// Tab, space, comma and semicolon.
bool IsDelimiter(unsigned char c);
unsigned char* SkipDelimiters(unsigned char* p);
// Past the word at p (if p is on one), then past the delimiters after it.
unsigned char* NextWord(unsigned char* p);
// Copies the word at p into `destination`, which holds kLineSize bytes.
void CopyWord(unsigned char* destination, const unsigned char* p);
// The low 16 bits of the decimal number that the leading digits spell.
std::uint16_t DecimalValue(const unsigned char* p);
// ASCII letters only; every other byte, those with the high bit set
// included, is left as it is.
void LowerCase(unsigned char* text);
void UpperCase(unsigned char* text);

}  // namespace setup
