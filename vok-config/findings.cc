#include "vok-config/findings.h"

#include <string_view>
#include <utility>

namespace vok_config {

std::string Escaped(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  // What lies between the bytes escaped goes in whole.
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte <= 0x7E) continue;
    constexpr std::string_view kDigits = "0123456789abcdef";
    escaped.append(text, from, i - from);
    escaped += "\\x";
    escaped += kDigits[byte >> 4];
    escaped += kDigits[byte & 15];
    from = i + 1;
  }
  escaped.append(text, from);
  return escaped;
}

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kNote:
      return "note";
    case Severity::kWarning:
      return "warning";
    case Severity::kError:
      return "error";
  }
  return "error";
}

std::string FindingLine(const Finding& finding) {
  std::string text = finding.file + ":";
  if (finding.line != 0) text += std::to_string(finding.line) + ":";
  text += std::string(" ") + SeverityName(finding.severity) + ": " + finding.message;
  return Escaped(text) + '\n';
}

void ConsoleFindings::Take(const Finding& finding) { out_.Write(FindingLine(finding)); }

void Findings::Add(const Finding& finding) {
  ++counts_[static_cast<std::size_t>(finding.severity)];
  sink_.Take(finding);
}

void Findings::Add(const std::string& file, std::uint32_t line, Severity severity, FindingCode code,
                   const std::string& message) {
  Finding finding;
  finding.file = file;
  finding.line = line;
  finding.severity = severity;
  finding.code = code;
  finding.message = message;
  Add(finding);
}

}  // namespace vok_config
