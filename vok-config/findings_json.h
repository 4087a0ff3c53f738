// `vok-config check --format=json`: the findings as one JSON document, which
// the schema vok-config-check.schema.json describes.
#pragma once

#include <string>
#include <vector>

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

// One finding's record as the compact document holds it among its findings.
std::string FindingRecord(const Finding& finding);

}  // namespace vok_config
