// The startup language's keywords in one table. A row says how a line of its
// keyword is read, where in the system record its value goes, and what setup
// stores when no line gives it. The reader, the defaults, and vok-config's
// check and dump all go by the table: a new keyword is a new row.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "setup/system_record.h"

namespace setup {

enum class Keyword {
  kTimeLimit,
  kKLimit,
  kMaxBaud,
  kCdBit,
  kModemString,
  kDialTries,
  kConnectTime,
  kIoPort,
  kNode,
  kNet,
  kZone,
  kFilePrefix,
  kMessageTotal,
  kMessageSize,
  kEvent,
  kTopic,
  kCallers,
};

enum class ValueKind {
  kNumber,    // the value word's decimal value; "on" and "yes" give 1
  kZone,      // the value word's decimal value alone ("on" and "yes" give 0)
  kLineText,  // the rest of the line from the value word on, upper-cased
  kWordText,  // the value word, lower-cased
  kTopic,     // a topic slot (topics_events.h)
  kEvent,     // an event slot (topics_events.h)
};

// The reader compares a line's keyword with a row's name cut to this many
// characters: a longer keyword is taken by its first nine.
inline constexpr std::size_t kKeywordLength = 9;

struct KeywordRow {
  Keyword keyword;
  const char* name;  // as an operator writes it
  ValueKind kind;
  std::uint16_t SystemRecord::*number;  // kNumber and kZone
  TextField SystemRecord::*text;        // kLineText and kWordText
  std::uint16_t default_number;
  const char* default_text;  // "" for none
  // The longest text a line may give (kLineText, kWordText); 0 otherwise.
  std::size_t max_length;

  // The name cut to kKeywordLength characters, which the reader looks for.
  std::string_view Key() const {
    const std::string_view full(name);
    return full.substr(0, std::min(full.size(), kKeywordLength));
  }
  bool TakesNumber() const { return kind == ValueKind::kNumber || kind == ValueKind::kZone; }
  bool TakesText() const { return kind == ValueKind::kLineText || kind == ValueKind::kWordText; }
};

inline constexpr std::size_t kMaxText = kTextFieldSize - 1;

inline constexpr std::array<KeywordRow, 17> kKeywords = {{
    {Keyword::kTimeLimit, "time-limit", ValueKind::kNumber, &SystemRecord::time_limit, nullptr, 60,
     "", 0},
    {Keyword::kKLimit, "k-limit", ValueKind::kNumber, &SystemRecord::k_limit, nullptr, 100, "", 0},
    {Keyword::kMaxBaud, "max-baud", ValueKind::kNumber, &SystemRecord::max_baud, nullptr, 1200, "",
     0},
    {Keyword::kCdBit, "cd-bit", ValueKind::kNumber, &SystemRecord::cd_bit, nullptr, 0x80, "", 0},
    {Keyword::kModemString, "modem-string", ValueKind::kLineText, nullptr,
     &SystemRecord::modem_string, 0, "ATX1E0V0M0S0=0", kMaxText},
    {Keyword::kDialTries, "dial-tries", ValueKind::kNumber, &SystemRecord::dial_tries, nullptr, 10,
     "", 0},
    {Keyword::kConnectTime, "connect-time", ValueKind::kNumber, &SystemRecord::connect_t, nullptr,
     1, "", 0},
    {Keyword::kIoPort, "io-port", ValueKind::kNumber, &SystemRecord::io_port, nullptr, 0, "", 0},
    {Keyword::kNode, "node", ValueKind::kNumber, &SystemRecord::node, nullptr, 0, "", 0},
    {Keyword::kNet, "net", ValueKind::kNumber, &SystemRecord::net, nullptr, 0, "", 0},
    {Keyword::kZone, "zone", ValueKind::kZone, &SystemRecord::zone, nullptr, 0, "", 0},
    {Keyword::kFilePrefix, "file-prefix", ValueKind::kWordText, nullptr, &SystemRecord::file_prefix,
     0, "", kMaxText},
    {Keyword::kMessageTotal, "message-total", ValueKind::kNumber, &SystemRecord::message_count,
     nullptr, 50, "", 0},
    {Keyword::kMessageSize, "message-size", ValueKind::kNumber, &SystemRecord::message_size,
     nullptr, 2048, "", 0},
    {Keyword::kEvent, "event", ValueKind::kEvent, nullptr, nullptr, 0, "", 0},
    {Keyword::kTopic, "topic", ValueKind::kTopic, nullptr, nullptr, 0, "", 0},
    {Keyword::kCallers, "callers", ValueKind::kNumber, &SystemRecord::callers, nullptr, 100, "", 0},
}};
inline constexpr std::size_t kKeywordCount = kKeywords.size();

// Each row stands at the place of its keyword.
inline constexpr bool RowsInOrder() {
  for (std::size_t i = 0; i < kKeywords.size(); ++i) {
    if (static_cast<std::size_t>(kKeywords[i].keyword) != i) return false;
  }
  return true;
}
static_assert(RowsInOrder());

// The row of a keyword.
inline constexpr const KeywordRow& RowOf(Keyword keyword) {
  return kKeywords[static_cast<std::size_t>(keyword)];
}

// A row's place in the table, for arrays kept per keyword.
inline constexpr std::size_t IndexOf(const KeywordRow& row) {
  return static_cast<std::size_t>(row.keyword);
}

// The row whose key the line's keyword is (cut to kKeywordLength characters
// and lower-cased), or null.
const KeywordRow* FindKeyword(std::string_view key);

}  // namespace setup
