#include "vok-config/startup_fixes.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "setup/startup_reader.h"

namespace vok_config {

namespace {

// Where each line of the bytes starts, and where its bytes end, before its
// line end (LF, or CR LF).
struct LineSpan {
  std::size_t first;
  std::size_t end;
  bool clean;  // no byte that setup drops or stops at
};

std::vector<LineSpan> SpansOf(const std::string& bytes) {
  std::vector<LineSpan> spans;
  std::size_t first = 0;
  for (;;) {
    std::size_t end = bytes.find('\n', first);
    const bool last = end == std::string::npos;
    if (last) end = bytes.size();
    const std::size_t after = end;
    if (end > first && bytes[end - 1] == '\r') --end;
    const bool clean = setup::ReadAsTheyStand(std::string_view(bytes).substr(first, end - first));
    spans.push_back({first, end, clean});
    if (last) break;
    first = after + 1;
  }
  return spans;
}

// An edit as a range of the bytes.
struct Splice {
  std::size_t first;
  std::size_t end;
  std::string text;
};

}  // namespace

FixedStartup ApplyMechanicalFixes(const std::string& bytes, const std::vector<Finding>& findings,
                                  const std::string& file) {
  const std::vector<LineSpan> spans = SpansOf(bytes);
  std::vector<Splice> made;
  FixedStartup fixed;
  for (const Finding& finding : findings) {
    if (finding.file != file) continue;
    for (const Fix& fix : finding.fixes) {
      if (!fix.mechanical || fix.edits.empty()) continue;
      std::vector<Splice> splices;
      bool fits = true;
      for (const TextEdit& edit : fix.edits) {
        if (edit.line == 0 || edit.line > spans.size() || edit.first_column == 0 ||
            edit.end_column < edit.first_column) {
          fits = false;
          break;
        }
        const LineSpan& span = spans[edit.line - 1];
        const std::size_t first = span.first + edit.first_column - 1;
        const std::size_t end = span.first + edit.end_column - 1;
        if (!span.clean || end > span.end) {
          fits = false;
          break;
        }
        splices.push_back({first, end, edit.text});
      }
      // Edits that overlap, or meet, are left for the next round: two at one
      // place would land in either order.
      const auto overlaps = [&made](const Splice& s) {
        return std::any_of(made.begin(), made.end(),
                           [&s](const Splice& m) { return s.first <= m.end && m.first <= s.end; });
      };
      if (!fits || std::any_of(splices.begin(), splices.end(), overlaps)) continue;
      made.insert(made.end(), splices.begin(), splices.end());
      ++fixed.applied;
      // One fix of a finding: its others are other readings of it.
      break;
    }
  }
  std::sort(made.begin(), made.end(),
            [](const Splice& a, const Splice& b) { return a.first < b.first; });
  std::size_t at = 0;
  for (const Splice& splice : made) {
    fixed.bytes.append(bytes, at, splice.first - at);
    fixed.bytes += splice.text;
    at = splice.end;
  }
  fixed.bytes.append(bytes, at, std::string::npos);
  return fixed;
}

FixedStartup FixAll(const std::string& bytes, const StartupCheck& check, const std::string& file) {
  FixedStartup fixed{bytes, 0};
  for (int round = 0; round < kFixRounds; ++round) {
    const FixedStartup step = ApplyMechanicalFixes(fixed.bytes, check(fixed.bytes), file);
    if (step.applied == 0) break;
    fixed.bytes = step.bytes;
    fixed.applied += step.applied;
  }
  return fixed;
}

}  // namespace vok_config
