#include "vok-config/startup_findings.h"

#include <algorithm>
#include <cstring>

namespace vok_config {

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The word at p, up to the next delimiter or the end, as written.
std::string WordAt(const unsigned char* p) {
  std::string word;
  for (; *p != 0 && !setup::IsDelimiter(*p); ++p) word += static_cast<char>(*p);
  return word;
}

// The decimal digits that a word starts with: how many, the number they
// spell (capped once it is past every 16-bit value), and what setup stores.
struct Digits {
  std::size_t count = 0;
  std::uint64_t value = 0;
  std::uint16_t stored = 0;
};

Digits LeadingDigits(const std::string& word) {
  Digits digits;
  while (digits.count < word.size() && IsDigit(static_cast<unsigned char>(word[digits.count]))) {
    digits.value = std::min<std::uint64_t>(
        digits.value * 10 + static_cast<unsigned>(word[digits.count] - '0'), 1000000);
    ++digits.count;
  }
  digits.stored = setup::DecimalValue(reinterpret_cast<const unsigned char*>(word.c_str()));
  return digits;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Quoted(const unsigned char* text) {
  return Quoted(std::string(reinterpret_cast<const char*>(text)));
}

}  // namespace

void StartupFindings::MissingFile(const char*) {
  findings_.Add(file_, 0, Severity::kWarning, "missing; setup goes on with the defaults");
}

void StartupFindings::UnreadableFile(const char*) {
  findings_.Add(file_, 0, Severity::kError,
                "cannot be read to its end; setup stops without writing anything");
}

void StartupFindings::BadLine(const setup::StartupLine& line, const char* message) {
  // The line as setup shows it: as cut at its comment, at most 200 characters.
  const std::string shown = common::ShownText(line.text);
  findings_.Add(file_, line.editor_line, Severity::kError,
                std::string(message) + ": " + Quoted(shown));
}

void StartupFindings::Warn(const setup::StartupLine& line, const std::string& message) {
  findings_.Add(file_, line.editor_line, Severity::kWarning, message);
}

void StartupFindings::AppliedLine(const setup::StartupLine& line, const setup::KeywordRow& row,
                                  const setup::SettingWords& words) {
  const std::string name = row.name;
  const std::size_t index = setup::IndexOf(row);
  if (row.kind != setup::ValueKind::kEvent && row.kind != setup::ValueKind::kTopic) {
    if (given_at_[index] != 0) {
      Warn(line,
           name + " is given again; this line overrides line " + std::to_string(given_at_[index]));
    }
    given_at_[index] = line.editor_line;
  }
  if (row.TakesNumber()) CheckNumber(line, row, words);
  if (row.TakesNumber() || row.kind == setup::ValueKind::kWordText) {
    if (*words.after != 0) Warn(line, "words after the value are ignored: " + Quoted(words.after));
  }
  if (row.kind == setup::ValueKind::kEvent) {
    // The event's number is the line's third word, after the time.
    const std::string number = WordAt(words.after);
    const Digits digits = LeadingDigits(number);
    if (digits.value > 65535) {
      Warn(line, "event number " + number.substr(0, digits.count) +
                     " is over 65535; setup stores " + std::to_string(digits.stored));
    }
  }
  if (row.kind == setup::ValueKind::kTopic) {
    const std::size_t name_length = std::strlen(reinterpret_cast<const char*>(words.value));
    if (name_length > 8) {
      Warn(line, "topic name " + Quoted(words.value) + " is cut to " +
                     Quoted(std::string(reinterpret_cast<const char*>(words.value), 8)));
    }
    const unsigned char* description = words.after;
    if (std::strlen(reinterpret_cast<const char*>(description)) > 24) {
      Warn(line, "topic description is cut to its first 24 characters: " +
                     Quoted(std::string(reinterpret_cast<const char*>(description), 24)));
    }
  }
}

void StartupFindings::CheckNumber(const setup::StartupLine& line, const setup::KeywordRow& row,
                                  const setup::SettingWords& words) {
  const std::string word(words.word);
  std::string lower = word;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const bool yes = lower == "on" || lower == "yes";
  if (words.digits == 0) {
    if (row.kind == setup::ValueKind::kZone && yes) {
      Warn(line, Quoted(word) + " gives 0 for zone, not 1");
    } else if (!yes && lower != "off" && lower != "no") {
      Warn(line, Quoted(word) + " is no number; setup stores 0");
    }
    return;
  }
  const std::uint16_t stored = setup::DecimalValue(words.value);
  if (words.spelled > 65535) {
    Warn(line,
         word.substr(0, words.digits) + " is over 65535; setup stores " + std::to_string(stored));
  }
  if (words.digits < word.size()) {
    Warn(line, Quoted(word) + " is read as " + std::to_string(stored));
  }
}

}  // namespace vok_config
