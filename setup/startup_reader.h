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
  // The line's last piece: it ended at its line end, or at the end of the
  // file.
  bool last_piece = true;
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
  // The call that failed there, said before UnreadableFile where a call of
  // the file system failed.
  virtual void ReadFailed(const common::IoFault&) {}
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

// An observer that takes every line and says nothing: the base of those
// that look at a few kinds of line only.
class QuietObserver : public StartupObserver {
 public:
  void MissingFile(const char*) override {}
  void UnreadableFile(const char*) override {}
  void ShownLine(const unsigned char*) override {}
  void BadLine(const StartupLine&, LineMessage) override {}
  void AppliedLine(const StartupLine&, const KeywordRow&, const SettingWords&) override {}
};

// `setup`'s own report: each message on standard output as it comes, and
// the call that failed on `causes` (standard error) where there is one.
class StartupReport final : public StartupObserver {
 public:
  StartupReport(common::Console& console, const char* name, common::Console* causes = nullptr)
      : console_(console), name_(name), causes_(causes) {}
  void MissingFile(const char* name) override;
  void UnreadableFile(const char* name) override;
  void ReadFailed(const common::IoFault& fault) override;
  void ShownLine(const unsigned char* line) override;
  void BadLine(const StartupLine& line, LineMessage message) override;
  void AppliedLine(const StartupLine&, const KeywordRow&, const SettingWords&) override {}

 private:
  common::Console& console_;
  const char* name_;
  common::Console* causes_;
};

enum class StartupStatus {
  kRead,         // read to its end
  kMissing,      // there is none: the settings are unchanged
  kUnreadable,   // it cannot be opened, or a read failed part-way: the
                 // settings are not to be used
  kInterrupted,  // an interrupt stopped the reading
};

// Where a reading of the startup file stands between two lines: the offset
// of the next line's first byte, and the reader's counts so far.
struct StartupPoint {
  std::uint64_t offset = 0;
  std::uint32_t number = 0;            // the lines and pieces read
  std::uint32_t next_editor_line = 1;  // the editor's number of the next line
  std::uint32_t piece = 0;             // of the line read last
  bool line_end = true;                // whether the line read last ended at its LF
  bool operator==(const StartupPoint&) const = default;
};

// The lines of an open startup file, read one at a time from a point between
// two lines (the file's start, or a point that a reading of the same bytes
// reached), each applied to the settings and told to the observer. What
// follows a point depends only on the bytes from its offset on, the point's
// counts, the settings and the observer.
class StartupLines {
 public:
  // `file`'s position is `from.offset` already.
  StartupLines(common::File& file, const common::InterruptFlag& interrupts,
               const StartupPoint& from = {})
      : reader_(file, interrupts, from.offset), point_(from) {}
  // Reads the next line; false at the end of the file, or where a read
  // failed or an interrupt came.
  bool Next(StartupObserver& observer, BoardSettings& settings);
  // Where the next line starts.
  StartupPoint Point() const {
    StartupPoint point = point_;
    point.offset = reader_.Position();
    return point;
  }
  bool Failed() const { return reader_.Failed(); }
  // The failed read's status; done while none failed.
  const common::IoStatus& Status() const { return reader_.Status(); }
  bool Interrupted() const { return reader_.Interrupted(); }

 private:
  common::ByteReader reader_;
  StartupPoint point_;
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

// The bytes that ReadLine drops wherever they stand: CR, 0x8D and Ctrl-Z.
bool DroppedFromLine(unsigned char byte);

// Whether a line's bytes (its LF apart) are read as they stand: none of
// them dropped, and no NUL, where the line's text ends.
bool ReadAsTheyStand(std::string_view line);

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
