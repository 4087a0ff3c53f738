// The check of the startup file's lines, kept from one check of a board to
// the next, for a program that checks the same board at every edit (the
// page). A check of the file after an edit reads it again from a point
// before the edit only up to the first point after it where the reading
// stands as it stood before, at the same bytes: the settings, the reader's
// counts and what the findings depend on all alike. From there on, the
// findings and the record are the last check's, since the same reading
// would make them again.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "setup/startup_reader.h"
#include "setup/system_record.h"
#include "vok-config/findings.h"
#include "vok-config/startup_findings.h"

namespace vok_config {

// A finding of the startup file's lines: how bad, and its record as the
// compact document holds it. A finding that the next check makes again is
// the same record, shared.
struct KeptFinding {
  Severity severity = Severity::kNote;
  std::shared_ptr<const std::string> record;
};

class StartupRecheck {
 public:
  // Reads the startup file as setup reads it over the record `old`, with
  // `entry` its entry as the directory spells it. False where the file
  // cannot be read whole: nothing is then kept, and the check reads it its
  // usual way.
  bool Read(common::FileSystem& fs, const std::string& entry, const setup::SystemRecord& old);

  // What the last Read that returned true found, in the order of the lines.
  const std::vector<KeptFinding>& Found() const { return found_; }
  std::array<int, kSeverities> Counts() const;
  // The record that the file compiles to.
  const setup::SystemRecord& Compiled() const { return compiled_; }
  // The file's bytes as it read them.
  const std::vector<unsigned char>& Bytes() const { return bytes_; }
  // The lines (and pieces of over-long lines) that it read.
  std::size_t LinesRead() const { return lines_read_; }

 private:
  // Where a reading stood between two lines, and all that the lines after
  // it depend on besides their bytes.
  struct Mark {
    setup::StartupPoint point;
    setup::BoardSettings settings;
    StartupFindings::GivenAt given{};
    std::size_t found = 0;  // the findings of the lines before it
  };

  // Reads the bytes from `from` (one of marks_) on; the findings, marks and
  // record from the last reading that a point of this one meets are taken
  // over.
  void ReadFrom(std::size_t from, std::vector<unsigned char> bytes);

  // What the last Read kept (no marks where it kept nothing): the entry,
  // the settings before the first line, the bytes.
  std::string entry_;
  setup::BoardSettings start_;
  std::vector<unsigned char> bytes_;
  std::vector<Mark> marks_;
  std::vector<KeptFinding> found_;
  setup::SystemRecord compiled_{};
  std::size_t lines_read_ = 0;
};

}  // namespace vok_config
