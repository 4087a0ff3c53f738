// ASCII character classes and case mapping, the same on every system: no
// locale is consulted, and every byte outside A to Z (those with the high
// bit set included) keeps its case.
#pragma once

#include <string>

namespace common {

constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsLower(unsigned char c) { return c >= 'a' && c <= 'z'; }

constexpr unsigned char ToLower(unsigned char c) {
  return IsUpper(c) ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}
constexpr unsigned char ToUpper(unsigned char c) {
  return IsLower(c) ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// The text with its letters A to Z lower-cased.
inline std::string ToLower(std::string text) {
  for (char& c : text) c = static_cast<char>(ToLower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace common
