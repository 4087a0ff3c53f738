/*
 * Steps through a NUL-terminated line by pointer. NUL is neither a delimiter nor a digit, so the
 * loops stop at it, and at the end of a line the word is empty and the value 0.
 */
#include "setup/startup_words.h"

#include "common/ascii.h"

namespace setup {

bool IsDelimiter(unsigned char c) { return c == '\t' || c == ' ' || c == ',' || c == ';'; }

unsigned char* SkipDelimiters(unsigned char* p) {
  while (IsDelimiter(*p)) ++p;
  return p;
}

unsigned char* NextWord(unsigned char* p) {
  while (*p != 0 && !IsDelimiter(*p)) ++p;
  return SkipDelimiters(p);
}

void CopyWord(unsigned char* destination, const unsigned char* p) {
  std::size_t n = 0;
  while (n + 1 < kLineSize && p[n] != 0 && !IsDelimiter(p[n])) {
    destination[n] = p[n];
    ++n;
  }
  destination[n] = 0;
}

std::uint16_t DecimalValue(const unsigned char* p) {
  std::uint16_t value = 0;
  for (; common::IsDigit(*p); ++p) {
    // The cast drops the bits above 16 at each digit: 65536 comes to 6553 * 10 + 6 and is stored
    // as 0.
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(*p - '0'));
  }
  return value;
}

void LowerCase(unsigned char* text) {
  for (; *text != 0; ++text) *text = common::ToLower(*text);
}

void UpperCase(unsigned char* text) {
  for (; *text != 0; ++text) *text = common::ToUpper(*text);
}

}  // namespace setup
