#include "vok-config/findings.h"

namespace vok_config {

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
  text += '\n';
  out_.Write(text.data(), text.size());
}

}  // namespace vok_config
