// The findings of `vok-config check`, as records: where (the file as
// spelled, a line, columns), how bad, what kind (a stable code), the message,
// and the fixes that check knows. The console shows each one a line in the
// form that editors jump to: "VOK.SET:7: error: Not a command: \"nod 5\"",
// or without a line number for a whole file: "ZIBBA.DAT: error: ...". Such a
// line is printable ASCII: every other byte of it is written as \x1b.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/message_text.h"
#include "vok-config/finding_codes.h"

namespace vok_config {

using common::Bytes;
using common::Escaped;
// How a finding names an entry that is not a regular file, as setup does.
using common::NotAFile;

enum class Severity { kNote, kWarning, kError };
inline constexpr std::size_t kSeverities = 3;

// A change of the startup file: the bytes from `first_column` up to, not
// including, `end_column` of a line (columns count bytes from 1) become
// `text`, the file's own bytes.
struct TextEdit {
  std::uint32_t line = 0;
  std::uint32_t first_column = 0;
  std::uint32_t end_column = 0;
  std::string text;
};

// A fix that check offers: what it does, and its edits. A mechanical fix is
// the one reading of its line, no guess at what was meant (the value that
// setup stores written plainly, words it ignores removed, a line that a
// later one overrides emptied): `check --fix` and the editor's fix-all
// apply those.
struct Fix {
  std::string title;
  std::vector<TextEdit> edits;
  bool mechanical = false;
};

struct Finding {
  std::string file;        // the entry as spelled in the directory
  std::uint32_t line = 0;  // 0: the whole file
  // The bytes of the line that the finding is about, from the first column
  // to the last, both counted from 1; 0 and 0: the whole line.
  std::uint32_t first_column = 0;
  std::uint32_t last_column = 0;
  Severity severity = Severity::kNote;
  FindingCode code = FindingCode::kNotACommand;
  std::string message;  // as the file's bytes have it, unescaped
  std::vector<Fix> fixes;
};

// The severity's word: "note", "warning", "error".
const char* SeverityName(Severity severity);

// The finding as the console shows it, its line end included.
std::string FindingLine(const Finding& finding);

// Where findings go as they are made.
class FindingSink {
 public:
  virtual ~FindingSink() = default;
  virtual void Take(const Finding& finding) = 0;
};

// Shows each finding on the console as it is made.
class ConsoleFindings final : public FindingSink {
 public:
  explicit ConsoleFindings(common::Console& out) : out_(out) {}
  void Take(const Finding& finding) override;

 private:
  common::Console& out_;
};

// Keeps the findings.
class KeptFindings final : public FindingSink {
 public:
  void Take(const Finding& finding) override { all.push_back(finding); }
  std::vector<Finding> all;
};

class Findings {
 public:
  explicit Findings(FindingSink& sink) : sink_(sink) {}
  void Add(const Finding& finding);
  // A finding without columns or fixes; `line` 0: about the whole file.
  void Add(const std::string& file, std::uint32_t line, Severity severity, FindingCode code,
           const std::string& message);
  // Findings that went elsewhere (kept by a recheck of the startup file),
  // counted here.
  void Counted(const std::array<int, kSeverities>& counts) {
    for (std::size_t i = 0; i < kSeverities; ++i) counts_[i] += counts[i];
  }
  int ErrorCount() const { return Count(Severity::kError); }
  int Count(Severity severity) const { return counts_[static_cast<std::size_t>(severity)]; }

 private:
  FindingSink& sink_;
  std::array<int, kSeverities> counts_{};
};

}  // namespace vok_config
