#include "vok-config/findings.h"

namespace vok_config {

std::string Escaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte <= 0x7E) {
      escaped += c;
    } else {
      const char digits[] = "0123456789abcdef";
      escaped += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
    }
  }
  return escaped;
}

void Findings::Add(const std::string& file, std::uint32_t line, Severity severity,
                   const std::string& message) {
  std::string text = file + ":";
  if (line != 0) text += std::to_string(line) + ":";
  switch (severity) {
    case Severity::kNote:
      text += " note: ";
      break;
    case Severity::kWarning:
      text += " warning: ";
      break;
    case Severity::kError:
      text += " error: ";
      ++errors_;
      break;
  }
  text += message;
  text = Escaped(text);
  text += '\n';
  out_.Write(text.data(), text.size());
}

}  // namespace vok_config
