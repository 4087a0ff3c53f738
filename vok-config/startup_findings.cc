/*
 * Turns what setup's reading of the startup file meets (a missing or unreadable file, a bad, a
 * skipped or an applied line) into findings, many with columns and ready edits. A bad line gets
 * its error first and then at most one guess at the cause; an applied line goes through checks
 * that compare what is written with what setup stores. The pointers handed around must point into
 * the line's own text, as columns are counted from them. Lines have to come in file order, because
 * given_at_ remembers the last line of each setting to tell which one is overridden.
 */
#include "vok-config/startup_findings.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "common/ascii.h"
#include "common/message_text.h"
#include "setup/data_files.h"

namespace vok_config {

namespace {

using common::IsDigit;
using common::Quoted;

// The word at p, up to the next delimiter or the end, as written.
std::string WordAt(const unsigned char* p) {
  std::string word;
  // The word is empty where p already stands at a delimiter or at the end. AllDigits turns an
  // empty word down, so a missing word never passes for a number.
  for (; *p != 0 && !setup::IsDelimiter(*p); ++p) word += static_cast<char>(*p);
  return word;
}

// Past this, every number a word spells is told alike ("over 65535"), and
// the sum of its digits cannot overflow, however many there are.
constexpr std::uint64_t kSpelledCap = 1000000;

// The decimal digits that a word starts with: how many, the number they
// spell (at most kSpelledCap), and what setup stores.
struct Digits {
  std::size_t count = 0;
  std::uint64_t value = 0;
  // Kept beside `value` so that the checks can set the number as spelled against the one that
  // setup ends up with.
  std::uint16_t stored = 0;
};

Digits LeadingDigits(std::string_view word) {
  Digits digits;
  while (digits.count < word.size() && IsDigit(static_cast<unsigned char>(word[digits.count]))) {
    // The cap is applied at every digit, so the product stays small. For "99999999" the seventh
    // digit brings the value to 1000000 and the eighth leaves it there, while `count` still goes
    // on to 8.
    digits.value = std::min<std::uint64_t>(
        digits.value * 10 + static_cast<unsigned>(word[digits.count] - '0'), kSpelledCap);
    ++digits.count;
  }
  // DecimalValue is given a pointer and no length. The copy ends in a NUL where the word ends,
  // whereas the view may lie in the middle of a longer line.
  const std::string text(word);
  digits.stored = setup::DecimalValue(reinterpret_cast<const unsigned char*>(text.c_str()));
  return digits;
}

std::string Quoted(const unsigned char* text) {
  return Quoted(std::string_view(reinterpret_cast<const char*>(text)));
}

bool AllDigits(const std::string& word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return IsDigit(static_cast<unsigned char>(c));
  });
}

// How many single-character edits turn one text into the other.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // One row of the usual table is enough: after round i, row[j] is the distance between the first
  // i characters of `a` and the first j of `b`. The row starts as the cost of building `b` from
  // nothing.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before row[j] is overwritten, because the next column needs the old value as its
      // diagonal.
      const std::size_t above = row[j];
      const std::size_t replaced = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min(std::min(row[j], row[j - 1]) + 1, replaced);
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Only a keyword fewer than this many edits away is named.
constexpr std::size_t kCloseEdits = 3;

// The edits between two texts where fewer than kCloseEdits, else
// kCloseEdits: texts whose lengths differ by as many are never closer, and
// a long word (a line of a binary file) is not compared with every keyword
// a character at a time.
std::size_t CloseEditDistance(std::string_view a, std::string_view b) {
  // The shorter length is taken from the longer, as the sizes are unsigned and would wrap the
  // other way round. A word of 7 characters against a name of 4 is 3 apart and is settled without
  // the table.
  const std::size_t apart = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  return apart >= kCloseEdits ? kCloseEdits : std::min(EditDistance(a, b), kCloseEdits);
}

// How far a word that is no keyword is from the row's, up to kCloseEdits: by
// edits to its name or its nine-character key, or to as much of the name as
// the word is long; 0 for a longer spelling of the name ("max-baud-rate")
// and 1 for a shorter one that keeps its letters in order ("msg-total").
std::size_t Distance(std::string_view word, const setup::KeywordRow& row) {
  const std::string_view name = row.name;
  std::size_t distance =
      std::min(CloseEditDistance(word, name), CloseEditDistance(word, row.Key()));
  // Lets a shortened word with a typing error still find its row. Against the name
  // "max-baud-rate", "max-buad" is five characters short of the whole, but only 2 edits from
  // "max-baud". Words under three characters are left out, as they would be close to too many
  // names.
  if (word.size() >= 3 && word.size() < name.size()) {
    distance = std::min(distance, CloseEditDistance(word, name.substr(0, word.size())));
  }
  if (word.size() > name.size() && word.starts_with(name)) distance = 0;
  // Walks once through the name and moves on in the word at each letter that matches; the word
  // counts as a shortening if all its letters are used up. The minimum leaves a distance of 0 from
  // the tests above as it is.
  if (word.size() >= 3 && word.size() < name.size() && word[0] == name[0]) {
    std::size_t at = 0;
    for (const char c : name) {
      if (at < word.size() && word[at] == c) ++at;
    }
    if (at == word.size()) distance = std::min<std::size_t>(distance, 1);
  }
  return distance;
}

// The first byte outside ASCII in the text, if there is one.
std::optional<unsigned char> NonAscii(std::string_view text) {
  for (const char c : text) {
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // never pass the comparison.
    if (static_cast<unsigned char>(c) >= 0x80) return static_cast<unsigned char>(c);
  }
  return std::nullopt;
}

constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// The code of each message of setup's.
FindingCode CodeOf(setup::LineMessage message) {
  switch (message) {
    case setup::LineMessage::kIncompleteCommand:
      return FindingCode::kIncompleteCommand;
    case setup::LineMessage::kTextTooLong:
      return FindingCode::kTextTooLong;
    case setup::LineMessage::kTooManyTopics:
      return FindingCode::kTooManyTopics;
    case setup::LineMessage::kTooManyEvents:
      return FindingCode::kTooManyEvents;
    case setup::LineMessage::kHourOutOfRange:
      return FindingCode::kHourOutOfRange;
    case setup::LineMessage::kMinuteOutOfRange:
      return FindingCode::kMinuteOutOfRange;
    case setup::LineMessage::kEventTypeOutOfRange:
      return FindingCode::kEventTypeOutOfRange;
    // Listed by name with no default case, so that a compiler which warns of unhandled enumerators
    // points here when a message is added.
    case setup::LineMessage::kApplied:
    case setup::LineMessage::kNotACommand:
      break;
  }
  return FindingCode::kNotACommand;
}

// The column of the byte at `at` of the line: the pieces of an over-long
// line before this one hold 255 bytes each. 0 when `at` is not in the line.
std::uint32_t ColumnOf(const setup::StartupLine& line, const unsigned char* at) {
  const std::size_t length = std::strlen(reinterpret_cast<const char*>(line.text));
  // The end of the text itself is allowed, so a position just past the last character still has a
  // column. Columns start at 1: offset 4 in piece 1 is column 255 + 4 + 1 = 260.
  if (at < line.text || at > line.text + length) return 0;
  const std::size_t before = std::size_t{line.piece} * 255;
  return static_cast<std::uint32_t>(before + static_cast<std::size_t>(at - line.text) + 1);
}

}  // namespace

// The columns are set only for a non-empty stretch that lies in the line. A null `at` makes a
// finding on the line as a whole, and AddFix then adds nothing to it. The last column is
// inclusive: three characters from column 6 end at column 8.
Finding StartupFindings::At(const setup::StartupLine& line, Severity severity, FindingCode code,
                            const unsigned char* at, std::size_t length,
                            const std::string& message) const {
  Finding finding;
  finding.file = file_;
  finding.line = line.editor_line;
  finding.severity = severity;
  finding.code = code;
  finding.message = message;
  if (const std::uint32_t first = at == nullptr ? 0 : ColumnOf(line, at);
      first != 0 && length > 0) {
    finding.first_column = first;
    finding.last_column = first + static_cast<std::uint32_t>(length) - 1;
  }
  return finding;
}

void StartupFindings::AddFix(Finding& finding, const std::string& title, const std::string& text,
                             bool mechanical) const {
  // Without a column there is no place for the edit. The edit's end is exclusive, hence the 1
  // added to the finding's inclusive last column.
  if (finding.first_column == 0) return;
  finding.fixes.push_back(
      {title, {{finding.line, finding.first_column, finding.last_column + 1, text}}, mechanical});
}

void StartupFindings::MissingFile(const char*) {
  findings_.Add(file_, 0, Severity::kWarning, FindingCode::kStartupMissing,
                "missing; vok-setup goes on with the defaults");
}

void StartupFindings::UnreadableFile(const char*) {
  findings_.Add(file_, 0, Severity::kError, FindingCode::kStartupUnreadable,
                "cannot be read to its end; vok-setup stops without writing anything");
}

void StartupFindings::BadLine(const setup::StartupLine& line, setup::LineMessage message) {
  // The line as setup shows it: as cut at its comment, at most 200 characters.
  const std::string shown = common::ShownText(line.text);
  // The pointer stays inside line.text, so the findings below can count columns from it. The cast
  // is there for the parameter type of setup's function.
  const unsigned char* keyword_at = setup::SkipDelimiters(const_cast<unsigned char*>(line.text));
  findings_.Add(file_, line.editor_line, Severity::kError, CodeOf(message),
                std::string(setup::MessageText(message)) + ": " + Quoted(shown));
  CheckLine(line);
  // The word is kept in both forms: the lower-case one is compared with the keywords, the written
  // one gives the length to mark.
  const std::string as_written = WordAt(keyword_at);
  const std::string word = common::ToLower(as_written);
  // "node=5": the '=' holds keyword and value together.
  const std::size_t equals = word.find('=');
  // A word that begins with '=' has no keyword before it and is left to the tests below.
  if (equals != std::string::npos && equals > 0) {
    // Cut to the length that setup looks at, so a long spelling before the '=' is found as well.
    // "node=5" gives the key "node" and the value "5"; for "node= 5" the value is empty and the
    // next word is taken instead.
    const std::string key = word.substr(0, std::min(equals, setup::kKeywordLength));
    if (const setup::KeywordRow* row = setup::FindKeyword(key)) {
      std::string value = word.substr(equals + 1);
      if (value.empty()) {
        value = WordAt(setup::NextWord(const_cast<unsigned char*>(keyword_at)));
      }
      Finding finding =
          At(line, Severity::kWarning, FindingCode::kEqualsSeparator, keyword_at + equals, 1,
             "write " + std::string(row->name) + " " + value + ": '=' is no separator");
      AddFix(finding, "Put a space for the '='", " ", true);
      findings_.Add(finding);
      return;
    }
  }
  if (message == setup::LineMessage::kEventTypeOutOfRange) {
    CheckEventNumberSeparator(line, keyword_at);
    return;
  }
  // Setup's other messages mean that the keyword was recognised, so there is no spelling to guess
  // at.
  if (message != setup::LineMessage::kNotACommand) return;
  // A keyword that is close to one: a typing error, most likely. Every
  // keyword as close as the closest is named.
  std::vector<const setup::KeywordRow*> closest;
  std::size_t distance = kCloseEdits;
  for (const setup::KeywordRow& row : setup::kKeywords) {
    const std::size_t to_row = Distance(word, row);
    if (to_row >= kCloseEdits) continue;
    // A closer row throws out those gathered so far, and rows just as close are added after it, in
    // the order of the keyword table.
    if (to_row < distance) {
      distance = to_row;
      closest.clear();
    }
    if (to_row == distance) closest.push_back(&row);
  }
  if (closest.empty()) return;
  std::string names;
  for (std::size_t i = 0; i < closest.size(); ++i) {
    // Three names are joined as "a, b or c", two as "a or b".
    if (i > 0) names += i + 1 == closest.size() ? " or " : ", ";
    names += closest[i]->name;
  }
  Finding finding = At(line, Severity::kWarning, FindingCode::kUnknownKeyword, keyword_at,
                       as_written.size(), "did you mean " + names + "?");
  // One fix for each name, all over the same columns: they are alternatives, of which only one can
  // be applied.
  for (const setup::KeywordRow* row : closest)
    AddFix(finding, "Write " + std::string(row->name), row->name);
  findings_.Add(finding);
}

void StartupFindings::CheckEventNumberSeparator(const setup::StartupLine& line,
                                                const unsigned char* keyword_at) {
  // "event 2:30 1,000 A": the comma ends the number, and "000" is read as
  // the type.
  unsigned char* number_at =
      setup::NextWord(setup::NextWord(const_cast<unsigned char*>(keyword_at)));
  const std::string number = WordAt(number_at);
  const unsigned char* after = number_at + number.size();
  // The comma is tested before anything after it is read, so a number at the very end of the line
  // never leads past the NUL.
  if (!AllDigits(number) || *after != ',') return;
  const std::string group = WordAt(after + 1);
  // Only a group of exactly three digits looks like thousands; "1,5" is left alone. For "1,000"
  // the marked stretch is 1 + 1 + 3 = 5 characters long.
  if (group.size() != 3 || !AllDigits(group)) return;
  Finding finding =
      At(line, Severity::kWarning, FindingCode::kThousandsSeparator, number_at,
         number.size() + 1 + group.size(),
         number + "," + group + " is read as " + number + " and a type " + group.substr(0, 1) +
             ": a comma separates words; write " + number + group);
  AddFix(finding, "Write " + number + group, number + group, true);
  findings_.Add(finding);
}

// Run for bad and applied lines alike. SkippedLine has its own wording for the second piece and
// does not come through here.
void StartupFindings::CheckLine(const setup::StartupLine& line) {
  if (line.number == 1 && std::memcmp(line.text, kByteOrderMark, 3) == 0) {
    Finding finding = At(
        line, Severity::kWarning, FindingCode::kByteOrderMark, line.text, 3,
        "the file starts with a UTF-8 byte-order mark (EF BB BF), which vok-setup reads as part of "
        "the first word; save " +
            std::string(common::kStartupFile) + " without it");
    AddFix(finding, "Remove the byte-order mark", "", true);
    findings_.Add(finding);
  }
  // Pieces count from 0, so this is a line of exactly two pieces; LongLine takes those of three or
  // more, and no line gets both warnings. A line of 300 characters is read on from column 256.
  if (line.piece == 1 && line.last_piece) {
    Warn(line, FindingCode::kLineOver255,
         "the line is over 255 characters: vok-setup reads column " +
             std::to_string(line.piece * 255 + 1) +
             " on as a line of its own: " + Quoted(common::ShownText(line.text)));
  }
  LongLine(line);
}

void StartupFindings::SkippedLine(const setup::StartupLine& line) {
  // What follows the 255th character may be nothing but the line end: the
  // line numbers of vok-setup's reports run ahead all the same.
  if (line.piece == 1 && line.last_piece) {
    Warn(line, FindingCode::kLineOver255,
         "the line has " + std::to_string(line.piece * 255) +
             " characters or more: vok-setup counts column " +
             std::to_string(line.piece * 255 + 1) +
             " on, which it skips, as a line of its own, so its line numbers after it run "
             "ahead of an editor's");
  }
  LongLine(line);
}

void StartupFindings::LongLine(const setup::StartupLine& line) {
  // One finding for the line, at its last piece, however many it has.
  if (line.piece < 2 || !line.last_piece) return;
  // A line of 600 characters ends in piece 2, so it has 3 pieces: the message says 510 characters
  // or more, and line numbers that run ahead by 2.
  const std::uint64_t pieces = std::uint64_t{line.piece} + 1;
  Warn(line, FindingCode::kLineOver255,
       "the line has " + std::to_string((pieces - 1) * 255) +
           " characters or more: vok-setup reads it as " + std::to_string(pieces) +
           " lines of up to 255 characters, each a line of its own, so its line numbers after "
           "it run ahead of an editor's by " +
           std::to_string(pieces - 1));
}

// For findings on a line as a whole, which carry neither columns nor a fix.
void StartupFindings::Warn(const setup::StartupLine& line, FindingCode code,
                           const std::string& message) {
  findings_.Add(file_, line.editor_line, Severity::kWarning, code, message);
}

// Called for a line that setup has taken, so whatever is found here is a warning. The checks are
// independent, and one line can get several. `words.rest` begins at the value and `words.after` at
// the word that follows it.
void StartupFindings::AppliedLine(const setup::StartupLine& line, const setup::KeywordRow& row,
                                  const setup::SettingWords& words) {
  const std::string name = row.name;
  const std::size_t index = setup::IndexOf(row);
  CheckLine(line);
  const std::string keyword = common::ToLower(std::string(words.keyword));
  // A long keyword that is simply the start of the full name passes. For the name "max-baud-rate",
  // "max-baud-ra" is silent, while "max-baud-rte" is reported, since setup looks no further than
  // the ninth character.
  if (keyword.size() > setup::kKeywordLength && !name.starts_with(keyword)) {
    Finding finding =
        At(line, Severity::kWarning, FindingCode::kKeywordCut,
           reinterpret_cast<const unsigned char*>(words.keyword.data()), words.keyword.size(),
           Quoted(std::string(words.keyword)) +
               " is read by its first nine characters: " + "vok-setup sets " + name);
    AddFix(finding, "Write " + name, name, true);
    findings_.Add(finding);
  }
  CheckText(line, row, words);
  // Events and topics may stand on many lines without one overriding another, so they are not
  // tracked.
  if (row.kind != setup::ValueKind::kEvent && row.kind != setup::ValueKind::kTopic) {
    GivenSetting& given = given_at_[index];
    if (given.line != 0) {
      Finding finding =
          At(line, Severity::kWarning, FindingCode::kGivenAgain, nullptr, 0,
             name + " is given again; this line overrides line " + std::to_string(given.line));
      // The line it overrides is emptied up to its comment, where it is the
      // only one: the lines keep their numbers.
      if (given.times == 1 && given.end_column > 1) {
        finding.fixes.push_back({"Remove line " + std::to_string(given.line) + "'s " + name,
                                 {{given.line, 1, given.end_column, ""}},
                                 true});
      }
      findings_.Add(finding);
    }
    const std::size_t length = std::strlen(reinterpret_cast<const char*>(line.text));
    given.line = line.editor_line;
    // One past the last character, as an edit's end is exclusive. The text is already cut at its
    // comment, so the comment survives the edit. A later piece gets 0, which rules the fix out: an
    // edit from column 1 would take the earlier pieces along.
    given.end_column = line.piece == 0 ? static_cast<std::uint32_t>(length + 1) : 0;
    // Stops at 2, because only "once" and "more than once" matter; a plain count would overflow
    // its 8 bits in a file with enough repeats.
    given.times = static_cast<std::uint8_t>(std::min(given.times + 1, 2));
  }
  if (row.TakesNumber()) CheckNumber(line, row, words);
  // "1,000": the comma ends the number.
  const std::string after = WordAt(words.after);
  // Needs digits, a comma directly after them and a word of exactly three digits. "1, 000" does
  // not count, provided that the word after the comma is taken from words.after and not from the
  // blank.
  const bool thousands = row.TakesNumber() && AllDigits(std::string(words.word)) &&
                         words.rest[words.word.size()] == ',' && after.size() == 3 &&
                         AllDigits(after);
  if (thousands) {
    Finding finding = At(line, Severity::kWarning, FindingCode::kThousandsSeparator,
                         reinterpret_cast<const unsigned char*>(words.word.data()),
                         words.word.size() + 1 + after.size(),
                         std::string(words.word) + "," + after + " is read as " +
                             std::to_string(setup::DecimalValue(words.value)) +
                             ": a comma separates words; write " + std::string(words.word) + after);
    AddFix(finding, "Write " + std::string(words.word) + after, std::string(words.word) + after,
           true);
    findings_.Add(finding);
  }
  if (row.TakesNumber() || row.kind == setup::ValueKind::kWordText) {
    const unsigned char* ignored = words.after;
    // The group of a number such as "1,000" has its own finding above. Skipping it keeps it from
    // being reported again as an ignored word, and the removal below starts after it, so the two
    // edits do not overlap.
    if (thousands) ignored = setup::NextWord(const_cast<unsigned char*>(words.after));
    if (*ignored != 0) {
      Finding finding = At(line, Severity::kWarning, FindingCode::kWordsIgnored, ignored,
                           std::strlen(reinterpret_cast<const char*>(ignored)),
                           "words after the value are ignored: " + Quoted(ignored));
      // From the end of the value on: the delimiters before the words go too.
      const auto* value_end =
          thousands ? words.after + after.size()
                    : reinterpret_cast<const unsigned char*>(words.word.data()) + words.word.size();
      if (const std::uint32_t from = ColumnOf(line, value_end);
          from != 0 && finding.first_column != 0) {
        finding.fixes.push_back({"Remove the ignored words",
                                 {{finding.line, from, finding.last_column + 1, ""}},
                                 true});
      }
      findings_.Add(finding);
    }
  }
  const Digits value = LeadingDigits(words.word);
  // The stored value is tested, not the spelled one. At least one digit is required, so a word
  // that is no number does not also bring up the empty file.
  if (row.kind == setup::ValueKind::kNumber && value.stored == 0 && value.count > 0) {
    // A setting that sizes a data file, which 0 makes empty.
    const auto sizes = [&row](const setup::DataFile& data) {
      return std::find(data.sized_by.begin(), data.sized_by.end(), row.Word()->member) !=
             data.sized_by.end();
    };
    const auto data = std::find_if(setup::kDataFiles.begin(), setup::kDataFiles.end(), sizes);
    if (data != setup::kDataFiles.end()) {
      Warn(line, FindingCode::kEmptyDataFile, name + " 0: vok-setup makes an empty " + data->part);
    }
  }
  if (row.kind == setup::ValueKind::kEvent) CheckEvent(line, words);
  // Setup keeps the rest of the line as it is, blanks at its end too.
  if (row.kind == setup::ValueKind::kLineText) {
    const std::string text = reinterpret_cast<const char*>(words.rest);
    if (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
      // Where the text is nothing but blanks, find_last_not_of gives npos and adding 1 wraps it to
      // 0, so all of it is marked. For "My board" with two blanks after it, `kept` is 8 and the
      // length is 2.
      const std::size_t kept = text.find_last_not_of(" \t") + 1;
      Finding finding =
          At(line, Severity::kWarning, FindingCode::kTrailingBlanks, words.rest + kept,
             text.size() - kept, name + " ends in blanks, which vok-setup keeps: " + Quoted(text));
      AddFix(finding, "Remove the blanks at its end", "", true);
      findings_.Add(finding);
    }
  }
  if (row.kind == setup::ValueKind::kTopic) {
    // A name of exactly 8 characters is not cut. The description is measured from words.after to
    // the end of the line, blanks between its words included.
    const std::size_t name_length = std::strlen(reinterpret_cast<const char*>(words.value));
    if (name_length > 8) {
      Warn(line, FindingCode::kTopicNameCut,
           "topic name " + Quoted(words.value) + " is cut to " +
               Quoted(std::string(reinterpret_cast<const char*>(words.value), 8)));
    }
    const unsigned char* description = words.after;
    if (std::strlen(reinterpret_cast<const char*>(description)) > 24) {
      Warn(line, FindingCode::kTopicDescriptionCut,
           "topic description is cut to its first 24 characters: " +
               Quoted(std::string(reinterpret_cast<const char*>(description), 24)));
    }
  }
}

// The words after the keyword are the time, the number, the type and then any options, and they
// are checked in that order. Each check stands by itself, so "70000x" as the number is reported
// both as no number and as over 65535.
void StartupFindings::CheckEvent(const setup::StartupLine& line, const setup::SettingWords& words) {
  // The time word: H or H:MM, as setup reads it.
  const std::string time = WordAt(words.rest);
  const std::size_t colon = time.find(':');
  // Only the first colon divides the time, so "2:30:5" fails on "30:5", and "2:" fails on its
  // empty minute.
  const bool clean = colon == std::string::npos
                         ? AllDigits(time)
                         : AllDigits(time.substr(0, colon)) && AllDigits(time.substr(colon + 1));
  if (!clean) {
    const Digits hour = LeadingDigits(time);
    // A minute is looked for only where the colon follows the hour's digits at once. In "2:30pm"
    // it starts at offset 2; in "2x:30" there is none, and the empty rest is read.
    const std::size_t minute_at =
        hour.count < time.size() && time[hour.count] == ':' ? hour.count + 1 : time.size();
    const Digits minute = LeadingDigits(time.substr(minute_at));
    Warn(line, FindingCode::kNotATime,
         Quoted(time) + " is no H:MM time; vok-setup stores " + std::to_string(hour.stored) + ":" +
             (minute.stored < 10 ? "0" : "") + std::to_string(minute.stored));
  }
  // The event's number is the line's third word, after the time.
  const std::string number = WordAt(words.after);
  const Digits digits = LeadingDigits(number);
  if (!AllDigits(number)) {
    Warn(line, FindingCode::kNotANumber,
         Quoted(number) + " is no number; vok-setup stores " + std::to_string(digits.stored));
  }
  if (digits.value > 65535) {
    // The message quotes the digits as written, because `value` stops at kSpelledCap and would
    // show a wrong number for longer ones.
    Warn(line, FindingCode::kNumberWraps,
         "event number " + number.substr(0, digits.count) + " is over 65535; vok-setup stores " +
             std::to_string(digits.stored));
  }
  // An hour or a minute past every 16-bit value wraps before it is tested.
  const std::size_t colon_at = time.find(':');
  const Digits hour = LeadingDigits(time);
  if (hour.value > 65535) {
    Warn(line, FindingCode::kNumberWraps,
         "hour " + time.substr(0, hour.count) + " is over 65535; vok-setup reads it as " +
             std::to_string(hour.stored));
  }
  // The colon must stand right behind the hour's digits. In "2x:30" it is at offset 2 while the
  // hour has one digit, so no minute is judged.
  if (colon_at == hour.count && colon_at != std::string::npos) {
    const Digits minute = LeadingDigits(time.substr(colon_at + 1));
    if (minute.value > 65535) {
      Warn(line, FindingCode::kNumberWraps,
           "minute " + time.substr(colon_at + 1, minute.count) +
               " is over 65535; vok-setup reads it as " + std::to_string(minute.stored));
    }
  }
  // Any 'o' after the type sets the o option, one inside a word too.
  const unsigned char* type_at = setup::NextWord(const_cast<unsigned char*>(words.after));
  // Starts at the word after the type, so an 'o' in the type itself is not looked at. An option
  // that is just "o" or "O" is as it should be; the first longer word with an 'o' in it, such as
  // "now", is reported and ends the search.
  for (const unsigned char* p = setup::NextWord(const_cast<unsigned char*>(type_at)); *p != 0;
       p = setup::NextWord(const_cast<unsigned char*>(p))) {
    const std::string option = WordAt(p);
    if (common::ToLower(option) != "o" && common::ToLower(option).find('o') != std::string::npos) {
      Warn(line, FindingCode::kOptionInWord,
           "the 'o' in " + Quoted(option) +
               " sets the event's o option: vok-setup takes an 'o' anywhere after the "
               "type; write o alone for it");
      break;
    }
  }
}

void StartupFindings::CheckText(const setup::StartupLine& line, const setup::KeywordRow& row,
                                const setup::SettingWords& words) {
  // Stays empty for the kinds that hold no text, and NonAscii then finds nothing. A topic is
  // scanned from words.rest on, which takes in its name and its description; a single-word text is
  // scanned in its value only.
  std::string_view text;
  if (row.kind == setup::ValueKind::kLineText) text = reinterpret_cast<const char*>(words.rest);
  if (row.kind == setup::ValueKind::kWordText || row.kind == setup::ValueKind::kTopic) {
    text = reinterpret_cast<const char*>(row.kind == setup::ValueKind::kTopic ? words.rest
                                                                              : words.value);
  }
  if (const std::optional<unsigned char> byte = NonAscii(text)) {
    Warn(line, FindingCode::kOutsideAscii,
         std::string(row.name) + " holds bytes outside ASCII (" + common::Hex(*byte) +
             "); the board shows them in its own code page, and vok-setup drops 0x8D");
  }
}

// Compares a number's word with what setup makes of it. A stray '=' or a word without leading
// digits ends the check, as there is no number left to judge; a word that starts with digits can
// get both of the last two findings.
void StartupFindings::CheckNumber(const setup::StartupLine& line, const setup::KeywordRow& row,
                                  const setup::SettingWords& words) {
  const std::string word(words.word);
  const std::string lower = common::ToLower(word);
  // "node = 5": the '=' is read as the value.
  if (word.starts_with("=")) {
    // For "node =5" the value is the rest of the word; for "node = 5" the '=' stands alone and the
    // next word is the value. Only the '=' itself is marked and replaced.
    std::string value = word.substr(1);
    if (value.empty()) value = WordAt(words.after);
    Finding finding = At(line, Severity::kWarning, FindingCode::kEqualsSeparator,
                         reinterpret_cast<const unsigned char*>(words.word.data()), 1,
                         "write " + std::string(row.name) + " " + value + ": '=' is no separator");
    AddFix(finding, "Put a space for the '='", " ", true);
    findings_.Add(finding);
    return;
  }
  const bool yes = lower == "on" || lower == "yes";
  const Digits digits = LeadingDigits(word);
  const auto* word_at = reinterpret_cast<const unsigned char*>(words.word.data());
  // The words on, yes, off and no are accepted values and pass in silence, but for zone on and yes
  // are reported.
  if (digits.count == 0) {
    if (row.kind == setup::ValueKind::kZone && yes) {
      findings_.Add(At(line, Severity::kWarning, FindingCode::kYesForZone, word_at, word.size(),
                       Quoted(word) + " gives 0 for zone, not 1"));
    } else if (!yes && lower != "off" && lower != "no") {
      findings_.Add(At(line, Severity::kWarning, FindingCode::kNotANumber, word_at, word.size(),
                       Quoted(word) + " is no number; vok-setup stores 0"));
    }
    return;
  }
  if (digits.value > 65535) {
    const std::string stored = std::to_string(digits.stored);
    Finding finding =
        At(line, Severity::kWarning, FindingCode::kNumberWraps, word_at, digits.count,
           word.substr(0, digits.count) + " is over 65535; vok-setup stores " + stored);
    // The first fix writes down what setup stores already, so the board stays the same; the second
    // changes the setting to the nearest number that fits.
    AddFix(finding, "Write " + stored + ", which vok-setup stores", stored, true);
    AddFix(finding, "Write 65535, the largest value", "65535");
    findings_.Add(finding);
  }
  // Something other than a digit follows the number. The whole word is marked here, while the
  // finding above marks the digits only: for "70000x" that is 6 characters against 5.
  if (digits.count < word.size()) {
    const std::string stored = std::to_string(digits.stored);
    Finding finding = At(line, Severity::kWarning, FindingCode::kNumberReadAs, word_at, word.size(),
                         Quoted(word) + " is read as " + stored);
    AddFix(finding, "Write " + stored, stored, true);
    findings_.Add(finding);
  }
}

}  // namespace vok_config
