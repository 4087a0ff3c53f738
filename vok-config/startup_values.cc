/*
 * Runs setup's own reader over the file and notes, for each setting it applies, where the value is
 * written and what gets stored. StoredValues first splits the bytes into lines as written, then
 * drives the reader, which calls Values::AppliedLine; that method turns the reader's pointers into
 * columns and takes the text from the written line. The two line counts must agree, since the
 * reader's line number is the index into that list. ValueDoc later words one such value for
 * display.
 */
#include "vok-config/startup_values.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "common/ascii.h"
#include "common/held_file.h"
#include "common/interrupts.h"
#include "setup/startup_reader.h"
#include "setup/startup_words.h"

namespace vok_config {

namespace {

// An empty word is not a number, so `12:` fails on its minute part.
bool AllDigits(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return common::IsDigit(static_cast<unsigned char>(c));
  });
}

// The copy supplies the closing NUL that a string_view lacks. The result is 16 bits wide: 70000
// comes out as 70000 - 65536 = 4464.
std::uint16_t ValueOf(std::string_view word) {
  const std::string text(word);
  return setup::DecimalValue(reinterpret_cast<const unsigned char*>(text.c_str()));
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(common::ToUpper(static_cast<unsigned char>(c)));
  return text;
}

// The line's first word at `at`: how many bytes it has.
std::size_t WordLength(const std::string& line, std::size_t at) {
  std::size_t end = at;
  while (end < line.size() && !setup::IsDelimiter(static_cast<unsigned char>(line[end]))) ++end;
  return end - at;
}

// Takes the values of each line that setup applies. The reader changes the
// case of a line's words in place, so the written bytes are the file's own
// line, at the places the reader's pointers give.
class Values final : public setup::QuietObserver {
 public:
  // `lines`: each line of the file as written; none where its columns would
  // mislead.
  explicit Values(const std::vector<std::optional<std::string>>& lines) : lines_(lines) {}

  void AppliedLine(const setup::StartupLine& line, const setup::KeywordRow& row,
                   const setup::SettingWords& words) override {
    // Offsets into line.text index the written line only when both begin at the same byte, so
    // later pieces of a line are left out, as are lines held as nullopt.
    if (line.piece != 0 || line.editor_line > lines_.size() || !lines_[line.editor_line - 1]) {
      return;
    }
    const std::string& written = *lines_[line.editor_line - 1];
    // `p` must point into line.text; the difference is the byte offset from 0.
    const auto at = [&line](const void* p) {
      return static_cast<std::size_t>(static_cast<const unsigned char*>(p) - line.text);
    };
    // Columns count from 1 and the end is past the last byte: in `node 5` the value has offset 5
    // and length 1, giving 6 to 7. The row is kept by address, so it must outlive the values.
    const auto add = [&](std::size_t first, std::size_t length, ValuePart part, std::string stored,
                         bool differs) {
      values.push_back({line.editor_line, static_cast<std::uint32_t>(first + 1),
                        static_cast<std::uint32_t>(first + length + 1), &row, part,
                        std::move(stored), differs});
    };
    const std::size_t keyword_at = at(words.keyword.data());
    const std::string keyword = common::ToLower(written.substr(keyword_at, words.keyword.size()));
    // A shortened keyword that begins the row's name gets no entry. `message-topics` is taken as
    // `message-total` without being a prefix of it, so it is reported with the name in force.
    if (!std::string_view(row.name).starts_with(keyword)) {
      add(keyword_at, keyword.size(), ValuePart::kKeyword, row.name, true);
    }
    const std::size_t word_at = at(words.rest);
    const std::string word = written.substr(word_at, WordLength(written, word_at));
    const std::string lower = common::ToLower(word);
    switch (row.kind) {
      case setup::ValueKind::kNumber:
      case setup::ValueKind::kZone: {
        std::uint16_t stored = ValueOf(lower);
        // The words replace the number read above: `zone on` stores 0, while `node yes` stores 1.
        if (lower == "on" || lower == "yes") stored = row.kind == setup::ValueKind::kZone ? 0 : 1;
        // Compares text, not numbers, so `45min` and `007` both count as different from what is
        // stored.
        add(word_at, word.size(), ValuePart::kValue, std::to_string(stored),
            word != std::to_string(stored));
        break;
      }
      case setup::ValueKind::kWordText:
        add(word_at, word.size(), ValuePart::kValue, lower, lower != word);
        break;
      case setup::ValueKind::kLineText: {
        // The length comes from the reader's text rather than from WordLength, because the value
        // may hold blanks: `atz  e0` is one value of 7 bytes and keeps both spaces.
        const std::size_t length = std::strlen(reinterpret_cast<const char*>(words.rest));
        const std::string text = written.substr(word_at, length);
        add(word_at, length, ValuePart::kValue, Upper(text), Upper(text) != text);
        break;
      }
      case setup::ValueKind::kTopic: {
        // Cutting and lower case both count as a difference: `GeneralTalk` becomes `generalt`.
        const std::string name = lower.substr(0, 8);
        add(word_at, word.size(), ValuePart::kTopicName, name, name != word);
        const std::size_t description_at = at(words.after);
        const std::size_t length = std::strlen(reinterpret_cast<const char*>(words.after));
        // A topic without a description gives just its name. A longer description keeps its full
        // written range, though `stored` ends after 24 bytes.
        if (length > 0) {
          add(description_at, length, ValuePart::kTopicDescription,
              written.substr(description_at, std::min<std::size_t>(length, 24)), length > 24);
        }
        break;
      }
      case setup::ValueKind::kEvent: {
        const std::string_view time = word;
        const std::size_t colon = time.find(':');
        // Decides whether the time differs by its form instead of by comparing text, so `7`,
        // stored as 7:00, is not marked.
        const bool clean = colon == std::string_view::npos ? AllDigits(time)
                                                           : AllDigits(time.substr(0, colon)) &&
                                                                 AllDigits(time.substr(colon + 1));
        std::size_t digits = 0;
        while (digits < time.size() && common::IsDigit(static_cast<unsigned char>(time[digits]))) {
          ++digits;
        }
        const std::uint16_t hour = ValueOf(time);
        // A minute is read only if the colon directly follows the leading digits. `2.30` stops at
        // the point, so it gives hour 2 and minute 0, shown as `2:00`.
        const std::uint16_t minute =
            digits < time.size() && time[digits] == ':' ? ValueOf(time.substr(digits + 1)) : 0;
        add(word_at, time.size(), ValuePart::kEventTime,
            std::to_string(hour) + (minute < 10 ? ":0" : ":") + std::to_string(minute), !clean);
        const std::size_t number_at = at(words.after);
        const std::string number = written.substr(number_at, WordLength(written, number_at));
        const std::uint16_t stored = ValueOf(number);
        add(number_at, number.size(), ValuePart::kEventNumber, std::to_string(stored),
            number != std::to_string(stored));
        break;
      }
    }
  }

  std::vector<StoredValue> values;

 private:
  const std::vector<std::optional<std::string>>& lines_;
};

}  // namespace

std::vector<StoredValue> StoredValues(const std::string& bytes) {
  std::vector<std::optional<std::string>> lines;
  for (std::size_t first = 0; first <= bytes.size();) {
    std::size_t end = bytes.find('\n', first);
    const bool last = end == std::string::npos;
    if (last) end = bytes.size();
    std::string line = bytes.substr(first, end - first);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool clean = setup::ReadAsTheyStand(line);
    // A line whose columns would mislead still takes a place in the list; leaving it out would
    // shift the index of every line after it.
    lines.push_back(clean ? std::optional<std::string>(std::move(line)) : std::nullopt);
    if (last) break;
    first = end + 1;
  }
  common::HeldFile file(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                        "VOK.SET");
  // Values holds a reference to `lines`, so the list must be complete here and outlive the
  // reading.
  Values values(lines);
  setup::BoardSettings settings;
  setup::SetDefaults(settings.record);
  setup::StartupLines reader(file, common::kNeverInterrupted);
  // The loop body is empty because the work happens in AppliedLine during Next. The settings are
  // filled along the way and then discarded.
  while (reader.Next(values, settings)) {
  }
  return std::move(values.values);
}

std::string ValueDoc(const StoredValue& value) {
  const std::string name = "**" + std::string(value.row->name) + "**";
  const std::string stored = "`" + value.stored + "`";
  switch (value.part) {
    case ValuePart::kKeyword:
      return "read by its first nine characters: " + name;
    case ValuePart::kTopicName:
      return "The topic's name: vok-setup stores " + stored +
             ", its first 8 characters in lower case.";
    case ValuePart::kTopicDescription:
      return "The topic's description: vok-setup stores " + stored + ", its first 24 characters.";
    case ValuePart::kEventTime:
      return "The event's time: vok-setup stores " + value.stored +
             ". The hour is 0 to 23, the minute 0 to 59.";
    case ValuePart::kEventNumber:
      return "The event's number: vok-setup stores " + value.stored + ", from 0 to 65535.";
    case ValuePart::kValue:
      break;
  }
  // Plain values reach this point. A row with a record word is numeric; otherwise its text default
  // is shown, or `none` if that is absent or empty.
  if (const setup::RecordWord* word = value.row->Word()) {
    return name + " stores " + stored + ". Default " + std::to_string(word->default_value) +
           "; a number from 0 to 65535, a larger one keeps its remainder on division by 65536 (" +
           (value.row->kind == setup::ValueKind::kZone
                ? "`on` and `yes` give 0 here"
                : "`on` and `yes` give 1, `off` and `no` 0") +
           ").";
  }
  const setup::RecordText* text = value.row->Text();
  const std::string fallback = text != nullptr && *text->default_text != 0
                                   ? "`" + std::string(text->default_text) + "`"
                                   : "none";
  return name + " stores " + stored + ". Default " + fallback + "; at most 79 characters, " +
         (value.row->kind == setup::ValueKind::kLineText ? "the rest of the line in upper case."
                                                         : "one word in lower case.");
}

}  // namespace vok_config
