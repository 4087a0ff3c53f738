#include "vok-config/findings_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "common/program_main.h"

namespace vok_config {
namespace {

using Json = nlohmann::ordered_json;

// The document as a general JSON printer lays it out, built as a tree: the
// layout that the document has always had, which the schema's readers and
// the page parse.
std::string PrintedByTree(const CheckReport& report, int indent) {
  Json findings = Json::array();
  int counts[3] = {0, 0, 0};
  for (const Finding& finding : report.findings) {
    ++counts[static_cast<int>(finding.severity)];
    Json fixes = Json::array();
    for (const Fix& fix : finding.fixes) {
      Json edits = Json::array();
      for (const TextEdit& edit : fix.edits) {
        edits.push_back({{"line", edit.line},
                         {"first_column", edit.first_column},
                         {"end_column", edit.end_column},
                         {"text", Escaped(edit.text)}});
      }
      fixes.push_back({{"title", Escaped(fix.title)}, {"edits", std::move(edits)}});
    }
    findings.push_back({{"file", Escaped(finding.file)},
                        {"line", finding.line},
                        {"first_column", finding.first_column},
                        {"last_column", finding.last_column},
                        {"severity", SeverityName(finding.severity)},
                        {"code", std::string(CodeName(finding.code))},
                        {"message", Escaped(finding.message)},
                        {"fixes", std::move(fixes)}});
  }
  const Json document = {
      {"program", "vok-config"},
      {"version", common::ToolsVersion()},
      {"directory", Escaped(report.directory)},
      {"findings", std::move(findings)},
      {"counts",
       {{"error", counts[static_cast<int>(Severity::kError)]},
        {"warning", counts[static_cast<int>(Severity::kWarning)]},
        {"note", counts[static_cast<int>(Severity::kNote)]}}},
      {"exit_code", report.exit_code},
  };
  return document.dump(indent, ' ', true) + "\n";
}

// Written as it is walked, the document is byte for byte what a tree of it
// prints, indented and on one line: no findings, findings with and without
// fixes, a fix of several edits, quotes, backslashes and bytes that are no
// printable ASCII in every text.
TEST(ReportJsonTest, AsATreeOfItPrints) {
  CheckReport empty{"/board", {}, 0};
  Finding plain;
  plain.file = "VOK.SET";
  plain.line = 3;
  plain.severity = Severity::kWarning;
  plain.code = FindingCode::kUnknownKeyword;
  plain.message = "did you mean \"node\"? a\\b \x1b\x8d";
  plain.fixes = {{"Write \"node\"", {{3, 1, 4, "node"}, {3, 6, 6, "\\ \""}}}, {"Remove it", {}}};
  Finding whole;
  whole.file = "zibba.sys\x01";
  whole.severity = Severity::kError;
  whole.code = FindingCode::kNotAFile;
  whole.message = "a directory";
  Finding note;
  note.file = "ZIBBA.CLR";
  note.line = 0;
  note.first_column = 2;
  note.last_column = 9;
  note.message = "missing; vok-setup will make it (14000 bytes)";
  const CheckReport reports[] = {
      empty,
      {"d\"ir\\", {plain}, 1},
      {".", {whole, plain, note, note}, 1},
  };
  for (const CheckReport& report : reports) {
    SCOPED_TRACE(report.directory);
    EXPECT_EQ(ReportJson(report), PrintedByTree(report, 2));
    EXPECT_EQ(ReportJson(report, JsonLayout::kCompact), PrintedByTree(report, -1));
  }
}

}  // namespace
}  // namespace vok_config
