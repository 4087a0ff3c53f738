// `vok-config check --format=json`: the findings as one JSON document, which
// the schema vok-config-check.schema.json describes.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/console.h"
#include "vok-config/findings.h"

namespace vok_config {

// What a check found, and how it ends.
struct CheckReport {
  std::string directory;  // the board's directory as the command line gave it
  std::vector<Finding> findings;
  int exit_code = 0;
};

// How the document is laid out: indented for people (the command line), or
// on one line for a program that only parses it (the page), a third of the
// bytes.
enum class JsonLayout { kIndented, kCompact };

// The document, with a line end after it. Text that is no printable ASCII
// stands escaped as on the console ("\x8d"), so the document is plain ASCII.
std::string ReportJson(const CheckReport& report, JsonLayout layout = JsonLayout::kIndented);

// The same document written to a console as the findings come, each as it
// is made, so that its size costs no memory: nothing before the first
// finding, or before Finish where there is none; Finish ends it with the
// counts and the exit code. A document never finished (a check interrupted)
// stops where the check stopped.
class JsonFindings final : public FindingSink {
 public:
  JsonFindings(common::Console& out, std::string directory, JsonLayout layout);
  ~JsonFindings() override;
  JsonFindings(const JsonFindings&) = delete;
  JsonFindings& operator=(const JsonFindings&) = delete;
  void Take(const Finding& finding) override;
  void Finish(int exit_code);

 private:
  class Writer;
  void Begin();
  void Flush();

  common::Console& out_;
  std::string directory_;
  std::string held_;
  std::unique_ptr<Writer> json_;
  std::array<int, kSeverities> counts_{};
  bool begun_ = false;
};

// One finding's record as the compact document holds it among its findings.
std::string FindingRecord(const Finding& finding);

}  // namespace vok_config
