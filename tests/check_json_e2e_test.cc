// `vok-config check --format=json` against its text: over random startup
// files, the document holds the findings that the text shows, line for line,
// with the same exit code and counts; and each fix it offers, applied to
// VOK.SET, takes its finding away.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/random_startup.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using Json = nlohmann::json;

RunResult Check(const TempDir& dir, bool json) {
  RunOptions options;
  options.args = {"check"};
  if (json) options.args.insert(options.args.begin(), "--format=json");
  return RunProgram(VOK_CONFIG_PROGRAM, dir.Path(), options);
}

// A finding of the document as the console shows it.
std::string Line(const Json& finding) {
  std::string line = finding["file"].get<std::string>() + ":";
  if (finding["line"].get<unsigned>() != 0)
    line += std::to_string(finding["line"].get<unsigned>()) + ":";
  return line + " " + finding["severity"].get<std::string>() + ": " +
         finding["message"].get<std::string>() + "\n";
}

// The text with one edit made: the bytes of a line from a first column up to
// an end column become the edit's text.
std::string Edited(const std::string& text, const Json& edit) {
  std::size_t at = 0;
  for (unsigned line = 1; line < edit["line"].get<unsigned>(); ++line) at = text.find('\n', at) + 1;
  const std::size_t first = at + edit["first_column"].get<std::size_t>() - 1;
  const std::size_t end = at + edit["end_column"].get<std::size_t>() - 1;
  return text.substr(0, first) + edit["text"].get<std::string>() + text.substr(end);
}

// How many findings of the code the document has on the line.
int CountOf(const Json& document, const std::string& code, unsigned line) {
  int count = 0;
  for (const Json& finding : document["findings"]) {
    if (finding["file"] == "VOK.SET" && finding["code"] == code && finding["line"] == line) ++count;
  }
  return count;
}

TEST(CheckJsonEndToEnd, HoldsWhatTheTextShowsAndItsFixesWork) {
  // Where the documents go for the schema's test (tests/web), when it asks.
  const char* keep = std::getenv("VOK_JSON_DOCUMENTS");
  testing_support::RandomStartup random(31);
  int fixes_tried = 0;
  for (int board = 0; board < 250; ++board) {
    SCOPED_TRACE(board);
    TempDir dir;
    const std::string startup = random.File(12);
    dir.Write("VOK.SET", startup);
    const RunResult text = Check(dir, false);
    const RunResult json = Check(dir, true);
    ASSERT_EQ(json.error_output, "");
    const Json document = Json::parse(json.output, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << json.output;
    if (keep != nullptr) {
      std::ofstream(std::string(keep) + "/board-" + std::to_string(board) + ".json") << json.output;
    }
    EXPECT_EQ(json.exit_code, text.exit_code);
    EXPECT_EQ(document["exit_code"], text.exit_code);
    EXPECT_EQ(document["directory"], ".");
    std::string lines;
    int counts[3] = {};
    for (const Json& finding : document["findings"]) {
      lines += Line(finding);
      const std::string severity = finding["severity"];
      ++counts[severity == "error" ? 0 : severity == "warning" ? 1 : 2];
    }
    EXPECT_EQ(lines, text.output);
    EXPECT_EQ(document["counts"]["error"], counts[0]);
    EXPECT_EQ(document["counts"]["warning"], counts[1]);
    EXPECT_EQ(document["counts"]["note"], counts[2]);

    for (const Json& finding : document["findings"]) {
      for (const Json& fix : finding["fixes"]) {
        SCOPED_TRACE(fix["title"].get<std::string>());
        std::string fixed = startup;
        for (const Json& edit : fix["edits"]) fixed = Edited(fixed, edit);
        dir.Write("VOK.SET", fixed);
        const Json after = Json::parse(Check(dir, true).output);
        const unsigned line = finding["line"];
        EXPECT_LT(CountOf(after, finding["code"], line), CountOf(document, finding["code"], line))
            << fixed;
        ++fixes_tried;
      }
    }
  }
  // The random files hold every kind of fix many times over.
  EXPECT_GT(fixes_tried, 50);
}

TEST(CheckJsonEndToEnd, NamesTheDirectoryAndRefusesOtherCommands) {
  TempDir dir;
  dir.Write("VOK.SET", "node 5\n");
  RunOptions options;
  options.args = {"-C", ".", "--format", "json", "check"};
  const Json document = Json::parse(RunProgram(VOK_CONFIG_PROGRAM, dir.Path(), options).output);
  EXPECT_EQ(document["directory"], ".");
  EXPECT_EQ(document["program"], "vok-config");
  for (const char* command : {"dump", "list"}) {
    options.args = {"--format=json", command};
    const RunResult refused = RunProgram(VOK_CONFIG_PROGRAM, dir.Path(), options);
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(refused.error_output, "vok-config: --format=json is for check alone\n");
  }
  options.args = {"--format=yaml", "check"};
  const RunResult wrong = RunProgram(VOK_CONFIG_PROGRAM, dir.Path(), options);
  EXPECT_EQ(wrong.exit_code, 2);
  EXPECT_EQ(wrong.error_output,
            "vok-config: option --format takes text or json, not yaml\n"
            "usage: vok-config [-C DIR] check|dump|format|list|lsp\n");
}

}  // namespace
