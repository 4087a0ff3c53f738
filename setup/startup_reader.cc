#include "setup/startup_reader.h"

#include <algorithm>
#include <cstring>

#include "common/io_cause.h"
#include "setup/topics_events.h"

namespace setup {

namespace {

constexpr unsigned char kCtrlZ = 26;
constexpr unsigned char kCr = 13;
constexpr unsigned char kHighCr = 141;
constexpr unsigned char kLf = 10;

bool Equal(const unsigned char* text, const char* literal) {
  return std::strcmp(reinterpret_cast<const char*>(text), literal) == 0;
}

std::size_t Length(const unsigned char* text) {
  return std::strlen(reinterpret_cast<const char*>(text));
}

}  // namespace

void StartupReport::MissingFile(const char* name) {
  console_.Write(" * Can't find Startup File " + common::ShownText(name) + "\r\n");
}

void StartupReport::UnreadableFile(const char* name) {
  console_.Write(" * Can't read Startup File " + common::ShownText(name) + "\r\n");
}

void StartupReport::ReadFailed(const common::IoFault& fault) {
  if (causes_ != nullptr) causes_->Write(common::CauseLine("vok-setup", fault));
}

void StartupReport::ShownLine(const unsigned char* line) {
  console_.Write(reinterpret_cast<const char*>(line), Length(line));
  console_.Write("\n\r\n\n");
}

void StartupReport::BadLine(const StartupLine& line, LineMessage message) {
  ReportLine(console_, name_, line.number, line.text, MessageText(message));
}

StartupStatus ReadStartupFile(common::FileSystem& fs, common::Console& console,
                              BoardSettings& settings, const char* name) {
  StartupReport report(console, name);
  return ReadStartupFile(fs, report, settings, name);
}

BoardSettings CompileStartupFile(common::FileSystem& fs, StartupObserver& observer,
                                 const SystemRecord& old, const char* name, StartupStatus* status,
                                 const common::InterruptFlag& interrupts) {
  BoardSettings settings;
  settings.record = old;
  // The defaults go over the copied record, so the words they leave alone keep their old values.
  // This must come before the reading, or the defaults would overwrite what the file sets.
  SetDefaults(settings.record);
  const StartupStatus read = ReadStartupFile(fs, observer, settings, name, interrupts);
  if (status != nullptr) *status = read;
  return settings;
}

StartupStatus ReadStartupFile(common::FileSystem& fs, StartupObserver& observer,
                              BoardSettings& settings, const char* name,
                              const common::InterruptFlag& interrupts) {
  common::Opened opened = fs.OpenRead(name);
  if (!opened.file) {
    if (opened.presence == common::Presence::kFound) {
      if (opened.status.Fault()) observer.ReadFailed(*opened.status.Fault());
      observer.UnreadableFile(name);
      return StartupStatus::kUnreadable;
    }
    observer.MissingFile(name);
    return StartupStatus::kMissing;
  }
  common::FileHandle file = std::move(opened.file);
  StartupLines lines(*file, interrupts);
  while (lines.Next(observer, settings)) {
  }
  file->Close();
  ClearRejectedEvent(settings);
  if (lines.Interrupted()) return StartupStatus::kInterrupted;
  if (lines.Failed()) {
    if (lines.Status().Fault()) observer.ReadFailed(*lines.Status().Fault());
    observer.UnreadableFile(name);
    return StartupStatus::kUnreadable;
  }
  return StartupStatus::kRead;
}

bool StartupLines::Next(StartupObserver& observer, BoardSettings& settings) {
  unsigned char line[kLineSize];
  unsigned char keyword[kLineSize];
  unsigned char value[kLineSize];
  // A piece that follows one without its line end continues that line.
  const std::uint32_t piece = point_.line_end ? 0 : point_.piece + 1;
  bool line_end = false;
  if (!ReadLine(reader_, line, kLineSize, &line_end)) return false;
  point_.line_end = line_end;
  point_.piece = piece;
  ++point_.number;
  // A piece without its line end is the last where only Ctrl-Z, which the
  // reader skips, follows it to the end of the file (not to a failed read,
  // nor to an interrupt).
  bool last_piece = line_end;
  if (!line_end) {
    while (reader_.Peek() == kCtrlZ) reader_.Next();
    last_piece = reader_.Peek() < 0 && !reader_.Failed() && !reader_.Interrupted();
  }
  // An editor counts line ends: the pieces of an over-long line are one line.
  const StartupLine info{point_.number, point_.next_editor_line, line, piece, last_piece};
  if (point_.line_end) ++point_.next_editor_line;
  CutComment(line);
  unsigned char* p = SkipDelimiters(line);
  if (*p == 0) {
    observer.SkippedLine(info);
    return true;
  }
  if (*p == '*') {
    observer.ShownLine(line);
    return true;
  }
  CopyWord(keyword, p);
  const std::string_view keyword_word(reinterpret_cast<const char*>(p), Length(keyword));
  keyword[kKeywordLength] = 0;
  p = NextWord(p);
  CopyWord(value, p);
  if (value[0] == 0) {
    observer.BadLine(info, LineMessage::kIncompleteCommand);
    return true;
  }
  LowerCase(keyword);
  const std::string_view word(reinterpret_cast<const char*>(p), Length(value));
  LowerCase(value);
  std::uint16_t number = DecimalValue(value);
  if (Equal(value, "on") || Equal(value, "yes")) number = 1;
  const KeywordRow* row = FindKeyword(reinterpret_cast<const char*>(keyword));
  if (row == nullptr) {
    observer.BadLine(info, LineMessage::kNotACommand);
    return true;
  }
  const LineMessage message = ApplySetting(settings, *row, value, p, number);
  if (message != LineMessage::kApplied) {
    observer.BadLine(info, message);
  } else {
    observer.AppliedLine(info, *row, SettingWords{keyword_word, value, p, word, NextWord(p)});
  }
  return true;
}

bool DroppedFromLine(unsigned char byte) {
  return byte == kCr || byte == kHighCr || byte == kCtrlZ;
}

bool ReadAsTheyStand(std::string_view line) {
  return std::none_of(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == 0 || DroppedFromLine(byte);
  });
}

bool ReadLine(common::ByteReader& file, unsigned char* buffer, std::size_t size, bool* line_end) {
  std::size_t stored = 0;
  bool line = false;
  if (line_end != nullptr) *line_end = false;
  while (stored + 1 < size) {
    const int c = file.Next();
    if (c < 0) break;
    if (c == kCtrlZ) continue;
    line = true;
    if (DroppedFromLine(static_cast<unsigned char>(c))) continue;
    if (c == kLf) {
      if (line_end != nullptr) *line_end = true;
      break;
    }
    buffer[stored++] = static_cast<unsigned char>(c);
  }
  if (size > 0) buffer[stored] = 0;
  return line;
}

void CutComment(unsigned char* line) {
  unsigned char* semicolon = line;
  while (*semicolon != 0 && *semicolon != ';') ++semicolon;
  if (*semicolon == 0) return;
  *semicolon = 0;
  // Walks back from the semicolon: "node 5 ; five" becomes "node 5", and a line of delimiters and
  // a comment becomes empty.
  unsigned char* p = semicolon;
  while (p != line) {
    --p;
    if (!IsDelimiter(*p)) break;
    *p = 0;
  }
}

LineMessage ApplySetting(BoardSettings& settings, const KeywordRow& row, unsigned char* value,
                         unsigned char* rest, std::uint16_t number) {
  SystemRecord& record = settings.record;
  switch (row.kind) {
    case ValueKind::kNumber:
      record.*row.Word()->member = number;
      return LineMessage::kApplied;
    case ValueKind::kZone:
      // Converts the word afresh instead of taking number, in which the caller has turned "on" and
      // "yes" into 1.
      record.*row.Word()->member = DecimalValue(value);
      return LineMessage::kApplied;
    case ValueKind::kLineText:
      // The length is tested first, so a rejected line is shown as written.
      if (Length(rest) > kMaxText) return LineMessage::kTextTooLong;
      UpperCase(rest);
      StoreText(record.*row.Text()->member, rest);
      return LineMessage::kApplied;
    case ValueKind::kWordText:
      if (Length(value) > kMaxText) return LineMessage::kTextTooLong;
      // The caller has lower-cased this word, whereas a line text is upper-cased and includes
      // everything after its first word.
      StoreText(record.*row.Text()->member, value);
      return LineMessage::kApplied;
    case ValueKind::kEvent:
      return ApplyEvent(settings, rest);
    case ValueKind::kTopic:
      return ApplyTopic(settings, value, rest);
  }
  return LineMessage::kApplied;
}

void ReportLine(common::Console& console, const char* file_name, std::uint32_t line_number,
                const unsigned char* line, const char* message) {
  console.Write(common::ShownText(message) + " in file " + common::ShownText(file_name) +
                " at line " + std::to_string(line_number) + "\r\n");
  console.Write("  \"" + common::ShownText(line) + "\"\r\n");
}

}  // namespace setup
