/*
 * Turns the bytes of a startup file into coloured ranges, line by line. StartupTokens takes the
 * stored values of the whole file first, then walks the lines with one cursor into them, which
 * works because both run in line order. Within a line it cuts off the comment, tells shown lines
 * from settings, and sorts what it found before appending it to the result.
 */
#include "vok-config/startup_tokens.h"

#include <algorithm>
#include <string_view>

#include "common/ascii.h"
#include "setup/keywords.h"
#include "setup/startup_reader.h"
#include "setup/startup_words.h"
#include "vok-config/startup_values.h"

namespace vok_config {

namespace {

// The longest line that setup reads whole.
constexpr std::size_t kLongestWhole = 254;

bool Delimiter(char c) { return setup::IsDelimiter(static_cast<unsigned char>(c)); }

std::size_t SkipDelimiters(const std::string& line, std::size_t at, std::size_t end) {
  while (at < end && Delimiter(line[at])) ++at;
  return at;
}

std::size_t WordEnd(const std::string& line, std::size_t at, std::size_t end) {
  while (at < end && !Delimiter(line[at])) ++at;
  return at;
}

}  // namespace

std::vector<Token> StartupTokens(const std::string& bytes) {
  const std::vector<StoredValue> values = StoredValues(bytes);
  auto value = values.begin();
  std::vector<Token> tokens;
  std::uint32_t number = 0;
  for (std::size_t first = 0; first <= bytes.size(); ++number) {
    std::size_t end = bytes.find('\n', first);
    const bool last = end == std::string::npos;
    if (last) end = bytes.size();
    std::string line = bytes.substr(first, end - first);
    first = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool clean = line.size() <= kLongestWhole && setup::ReadAsTheyStand(line);
    std::vector<Token> found;
    // Drops empty ranges, so callers can pass a start that has already reached the end.
    const auto add = [&found, number](std::size_t from, std::size_t to, TokenKind kind) {
      if (to > from) {
        found.push_back(
            {number, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), kind});
      }
    };
    // The line as setup reads it: up to its comment, without the
    // delimiters before that.
    const std::size_t comment = std::min(line.find(';'), line.size());
    // In `node 5  ; x` the semicolon is at 8 and cut moves back to 6, so no token takes in the
    // blanks before the comment.
    std::size_t cut = comment;
    while (cut > 0 && Delimiter(line[cut - 1])) --cut;
    const std::size_t word = SkipDelimiters(line, 0, cut);
    if (clean && word < cut && line[word] == '*') {
      add(word, cut, TokenKind::kShown);
    } else if (clean && word < cut) {
      const std::size_t word_end = WordEnd(line, word, cut);
      // The first kKeywordLength characters choose the row, but the token covers the whole written
      // word.
      const std::string key =
          common::ToLower(line.substr(word, std::min(word_end - word, setup::kKeywordLength)));
      const setup::KeywordRow* row = setup::FindKeyword(key);
      if (row != nullptr) add(word, word_end, TokenKind::kKeyword);
      std::size_t after = word_end;  // past what setup reads of the line
      // Values count lines from 1, `number` from 0. This passes over values left from earlier
      // lines, such as one longer than kLongestWhole; if they stayed, the cursor would be stuck
      // there for the rest of the file.
      for (; value != values.end() && value->line < number + 1; ++value) {
      }
      for (; value != values.end() && value->line == number + 1; ++value) {
        const std::size_t from = value->first_column - 1;
        const std::size_t to = value->end_column - 1;
        switch (value->part) {
          // The keyword's token was already added from its row.
          case ValuePart::kKeyword:
            break;
          case ValuePart::kEventTime:
          case ValuePart::kEventNumber:
            add(from, to, TokenKind::kNumber);
            break;
          case ValuePart::kValue:
            add(from, to, value->row->TakesNumber() ? TokenKind::kNumber : TokenKind::kText);
            break;
          case ValuePart::kTopicName:
          case ValuePart::kTopicDescription:
            add(from, to, TokenKind::kText);
            break;
        }
        after = std::max(after, to);
        if (value->part == ValuePart::kEventNumber) {
          // The type, then the options.
          add(SkipDelimiters(line, to, cut), cut, TokenKind::kChoice);
          after = cut;
        }
      }
      // In `node 5 extra` the value ends at 6, so the ignored token runs from 7 to 12. A line
      // without values leaves `after` at word_end, and its remaining words get no token.
      if (row != nullptr && after > word_end)
        add(SkipDelimiters(line, after, cut), cut, TokenKind::kIgnored);
    }
    if (clean) add(comment, line.size(), TokenKind::kComment);
    std::sort(found.begin(), found.end(),
              [](const Token& a, const Token& b) { return a.first < b.first; });
    tokens.insert(tokens.end(), found.begin(), found.end());
    if (last) break;
  }
  return tokens;
}

}  // namespace vok_config
