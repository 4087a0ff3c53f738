/*
 * Cuts a text at its first NUL, then to kMaxTextShown; the pointer overloads end in the
 * string_view one.
 */
#include "common/console.h"

#include <cstring>

namespace common {

std::string ShownText(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  return std::string(text.substr(0, kMaxTextShown));
}

std::string ShownText(const char* text) {
  // strlen must not be given a null pointer.
  if (text == nullptr) return "";
  return ShownText(std::string_view(text, std::strlen(text)));
}

std::string ShownText(const unsigned char* text) {
  return ShownText(reinterpret_cast<const char*>(text));
}

}  // namespace common
