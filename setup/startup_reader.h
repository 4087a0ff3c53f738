// The startup file reader: turns "VOK.SET" into settings of the system record.
//
// A line holds a keyword and a value word separated by delimiters (tab, space,
// comma); a semicolon starts a comment; a line whose first word begins with an
// asterisk is shown and not applied. Bad lines are reported with the file
// name, line number and line, and reading goes on.
//
// Texts are NUL-terminated runs of bytes, worked on in place by position
// (startup_words.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/buffered_io.h"
#include "common/console.h"
#include "common/file_system.h"
#include "setup/keywords.h"
#include "setup/line_messages.h"
#include "setup/startup_words.h"
#include "setup/system_record.h"

namespace setup {

// A line of the startup file as the reader hands it on.
struct StartupLine {
  std::uint32_t number;       // the reader's count: each piece of an over-long line counts
  std::uint32_t editor_line;  // the file's own count of lines, as an editor shows it
  const unsigned char* text;  // as cut by CutComment
  // 0 for a line's first 255 characters; 1 for the next 255 of an over-long
  // line, which the reader takes as a line of its own, and so on.
  std::uint32_t piece = 0;
};

// The words of a setting line, as the reader split them.
struct SettingWords {
  std::string_view keyword;    // the keyword word as the line has it, whole
  const unsigned char* value;  // the value word, lower-cased
  const unsigned char* rest;   // the line from the value word on, as applied
  std::string_view word;       // the value word as the line has it
  const unsigned char* after;  // what follows the value word and its delimiters
};

// What the reader tells while it reads: `setup` prints it its way, the
// checker its way.
class StartupObserver {
 public:
  virtual ~StartupObserver() = default;
  // There is no startup file.
  virtual void MissingFile(const char* name) = 0;
  // There is one, but it cannot be opened or read to its end.
  virtual void UnreadableFile(const char* name) = 0;
  // A line whose first word begins with an asterisk.
  virtual void ShownLine(const unsigned char* line) = 0;
  // A line of delimiters or a comment alone, or an empty one: counted and
  // skipped.
  virtual void SkippedLine(const StartupLine&) {}
  // A line that is reported, with `setup`'s message.
  virtual void BadLine(const StartupLine& line, LineMessage message) = 0;
  // A line whose setting was applied, with its keyword's row and its words.
  virtual void AppliedLine(const StartupLine& line, const KeywordRow& row,
                           const SettingWords& words) = 0;
};

// `setup`'s own report: each message on standard output as it comes.
class StartupReport final : public StartupObserver {
 public:
  StartupReport(common::Console& console, const char* name) : console_(console), name_(name) {}
  void MissingFile(const char* name) override;
  void UnreadableFile(const char* name) override;
  void ShownLine(const unsigned char* line) override;
  void BadLine(const StartupLine& line, LineMessage message) override;
  void AppliedLine(const StartupLine&, const KeywordRow&, const SettingWords&) override {}

 private:
  common::Console& console_;
  const char* name_;
};

enum class StartupStatus {
  kRead,         // read to its end
  kMissing,      // there is none: the settings are unchanged
  kUnreadable,   // it cannot be opened, or a read failed part-way: the
                 // settings are not to be used
  kInterrupted,  // an interrupt stopped the reading
};

// Reads the startup file into `settings`, telling the observer what it
// meets, and looking at `interrupts` as it goes.
StartupStatus ReadStartupFile(common::FileSystem& fs, StartupObserver& observer,
                              BoardSettings& settings, const char* name,
                              const common::InterruptFlag& interrupts = common::kNeverInterrupted);
// Reads it with `setup`'s own report on the console.
StartupStatus ReadStartupFile(common::FileSystem& fs, common::Console& console,
                              BoardSettings& settings, const char* name);

// The settings that `setup` writes over a system file whose record is `old`
// (CarriedForNewFile() for a new one): the carried words, the defaults, then
// the startup file. `status`, when given, tells how the reading went.
BoardSettings CompileStartupFile(
    common::FileSystem& fs, StartupObserver& observer, const SystemRecord& old, const char* name,
    StartupStatus* status = nullptr,
    const common::InterruptFlag& interrupts = common::kNeverInterrupted);

// Reads the next line, at most size - 1 characters, into `buffer`. CR, 0x8D
// and Ctrl-Z are dropped; LF ends the line. False at the end of the file.
// `line_end`, when given, tells whether the line ended at its LF.
bool ReadLine(common::ByteReader& file, unsigned char* buffer, std::size_t size,
              bool* line_end = nullptr);

// Ends the line at its first semicolon, dropping the delimiters before it.
void CutComment(unsigned char* line);

// Applies a line of the keyword's row. Returns kApplied, or the message
// that describes the error.
LineMessage ApplySetting(BoardSettings& settings, const KeywordRow& row, unsigned char* value,
                         unsigned char* rest, std::uint16_t number);

// Writes the message with the file name and line number, then the line.
void ReportLine(common::Console& console, const char* file_name, std::uint32_t line_number,
                const unsigned char* line, const char* message);

}  // namespace setup
