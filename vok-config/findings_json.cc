/*
 * Builds the JSON report of a check from the findings it is given: each becomes an object with its
 * fixes and their edits nested inside, and the counts are taken from the same list in the same
 * pass, so they agree with it. Objects keep the order in which their members are written here, as
 * the JSON type is the ordered one.
 */
#include "vok-config/findings_json.h"

#include <array>
#include <nlohmann/json.hpp>

#include "common/program_main.h"

namespace vok_config {

namespace {

using Json = nlohmann::ordered_json;

Json EditJson(const TextEdit& edit) {
  return {{"line", edit.line},
          {"first_column", edit.first_column},
          {"end_column", edit.end_column},
          {"text", Escaped(edit.text)}};
}

Json FindingJson(const Finding& finding) {
  Json fixes = Json::array();
  for (const Fix& fix : finding.fixes) {
    Json edits = Json::array();
    for (const TextEdit& edit : fix.edits) edits.push_back(EditJson(edit));
    fixes.push_back({{"title", Escaped(fix.title)}, {"edits", std::move(edits)}});
  }
  return {{"file", Escaped(finding.file)},
          {"line", finding.line},
          {"first_column", finding.first_column},
          {"last_column", finding.last_column},
          {"severity", SeverityName(finding.severity)},
          {"code", std::string(CodeName(finding.code))},
          {"message", Escaped(finding.message)},
          {"fixes", std::move(fixes)}};
}

}  // namespace

std::string ReportJson(const CheckReport& report, JsonLayout layout) {
  std::array<int, kSeverities> counts{};
  Json findings = Json::array();
  for (const Finding& finding : report.findings) {
    // The severity's number is the index, so kSeverities has to grow with the enum.
    ++counts[static_cast<std::size_t>(finding.severity)];
    findings.push_back(FindingJson(finding));
  }
  const auto count = [&counts](Severity severity) {
    return counts[static_cast<std::size_t>(severity)];
  };
  const Json document = {
      {"program", "vok-config"},
      {"version", common::ToolsVersion()},
      {"directory", Escaped(report.directory)},
      {"findings", std::move(findings)},
      {"counts",
       {{"error", count(Severity::kError)},
        {"warning", count(Severity::kWarning)},
        {"note", count(Severity::kNote)}}},
      {"exit_code", report.exit_code},
  };
  // An indent of -1 makes dump write no line breaks at all.
  const int indent = layout == JsonLayout::kIndented ? 2 : -1;
  // The true asks for pure ASCII output; the replace handler puts a substitute for malformed UTF-8
  // where the default one would throw.
  return document.dump(indent, ' ', true, Json::error_handler_t::replace) + "\n";
}

}  // namespace vok_config
