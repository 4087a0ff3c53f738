#include "web/json_bytes.h"

namespace web {

std::string JsonBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      quoted += byte;
    } else {
      quoted += "\\u00";
      quoted += kHex[c >> 4];
      quoted += kHex[c & 15u];
    }
  }
  return quoted + "\"";
}

}  // namespace web
