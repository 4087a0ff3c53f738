/*
 * Counts findings by severity on their way to a sink, and turns a finding into its console line.
 * Both forms of Add end in the same count and the same Take.
 */
#include "vok-config/findings.h"

#include <string_view>
#include <utility>

namespace vok_config {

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
  // The line end is added after escaping, so that it stays a real line break while one inside a
  // message does not.
  return Escaped(text) + '\n';
}

void ConsoleFindings::Take(const Finding& finding) { out_.Write(FindingLine(finding)); }

void Findings::Add(const Finding& finding) {
  // The severity's number is the index (kNote 0, kError 2), so kSeverities must grow with the
  // enum.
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
