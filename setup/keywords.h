// The startup language's keywords in one table. A row says how a line of its
// keyword is read, where in the system record (and in its image) its value
// goes, and what setup stores when no line gives it. The reader, the
// defaults, the record's image, and vok-config's check and dump all go by the
// table: a new setting is a new row and its member of SystemRecord.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "setup/system_record.h"

namespace setup {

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

// The longest text a line may give: a text field and its NUL.
inline constexpr std::size_t kMaxText = kTextFieldSize - 1;

// Where a row's value goes. A number (kNumber, kZone) is a word of the
// record; a text (kLineText, kWordText) a text field, which the default
// fills up to its NUL; a topic or an event the next slot of its table.
struct RecordWord {
  std::size_t offset;  // in the image
  std::uint16_t SystemRecord::*member;
  std::uint16_t default_value;
};
struct RecordText {
  std::size_t offset;  // in the image
  TextField SystemRecord::*member;
  const char* default_text;  // "" for none
};
struct RecordSlots {};
using RecordField = std::variant<RecordWord, RecordText, RecordSlots>;

struct KeywordRow {
  const char* name;  // as an operator writes it
  ValueKind kind;
  RecordField field;

  // The name cut to kKeywordLength characters, which the reader looks for.
  constexpr std::string_view Key() const {
    return std::string_view(name).substr(0, kKeywordLength);
  }
  // The row's word or text; null for the other kinds.
  const RecordWord* Word() const { return std::get_if<RecordWord>(&field); }
  const RecordText* Text() const { return std::get_if<RecordText>(&field); }
  bool TakesNumber() const { return Word() != nullptr; }
  bool TakesText() const { return Text() != nullptr; }
};

inline constexpr auto kKeywords = std::to_array<KeywordRow>({
    {"time-limit", ValueKind::kNumber, RecordWord{14, &SystemRecord::time_limit, 60}},
    {"k-limit", ValueKind::kNumber, RecordWord{16, &SystemRecord::k_limit, 100}},
    {"max-baud", ValueKind::kNumber, RecordWord{540, &SystemRecord::max_baud, 1200}},
    {"cd-bit", ValueKind::kNumber, RecordWord{622, &SystemRecord::cd_bit, 0x80}},
    {"modem-string", ValueKind::kLineText,
     RecordText{542, &SystemRecord::modem_string, "ATX1E0V0M0S0=0"}},
    {"dial-tries", ValueKind::kNumber, RecordWord{626, &SystemRecord::dial_tries, 10}},
    {"connect-time", ValueKind::kNumber, RecordWord{628, &SystemRecord::connect_t, 1}},
    {"io-port", ValueKind::kNumber, RecordWord{624, &SystemRecord::io_port, 0}},
    {"node", ValueKind::kNumber, RecordWord{12, &SystemRecord::node, 0}},
    {"net", ValueKind::kNumber, RecordWord{10, &SystemRecord::net, 0}},
    {"zone", ValueKind::kZone, RecordWord{8, &SystemRecord::zone, 0}},
    {"file-prefix", ValueKind::kWordText, RecordText{840, &SystemRecord::file_prefix, ""}},
    {"message-total", ValueKind::kNumber, RecordWord{24, &SystemRecord::message_count, 50}},
    {"message-size", ValueKind::kNumber, RecordWord{26, &SystemRecord::message_size, 2048}},
    {"event", ValueKind::kEvent, RecordSlots{}},
    {"topic", ValueKind::kTopic, RecordSlots{}},
    {"callers", ValueKind::kNumber, RecordWord{22, &SystemRecord::callers, 100}},
});
inline constexpr std::size_t kKeywordCount = kKeywords.size();

// A row's place in the table, for arrays kept per keyword.
inline std::size_t IndexOf(const KeywordRow& row) {
  return static_cast<std::size_t>(&row - kKeywords.data());
}

// The row whose key the line's keyword is (cut to kKeywordLength characters
// and lower-cased), or null.
const KeywordRow* FindKeyword(std::string_view key);

// The row that sets the word; null for a carried word.
const KeywordRow* RowOf(std::uint16_t SystemRecord::*member);

// Clears everything but the carried words and stores the defaults.
void SetDefaults(SystemRecord& record);

}  // namespace setup
