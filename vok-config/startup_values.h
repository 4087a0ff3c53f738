// What each setting line of the startup file stores, as setup reads it, for
// the editor: the written value's place on its line and the value that the
// record gets from it, which the language server shows as a hint where the
// two differ (`message-total 70000` stores 4464, `zone on` 0, a topic name
// cut to 8 characters) and on hover.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/keywords.h"

namespace vok_config {

enum class ValuePart {
  kKeyword,           // a keyword that setup takes by its first nine characters
  kValue,             // a plain setting's value
  kTopicName,         // a topic's name
  kTopicDescription,  // a topic's description
  kEventTime,         // an event's hour and minute
  kEventNumber,       // an event's number
};

struct StoredValue {
  std::uint32_t line = 0;          // the file's own count, from 1
  std::uint32_t first_column = 0;  // the written bytes, counted from 1
  std::uint32_t end_column = 0;    // past the last of them
  const setup::KeywordRow* row = nullptr;
  ValuePart part = ValuePart::kValue;
  std::string stored;    // as the board's bytes: "4464", "ATZ E0", "2:00", "general"
  bool differs = false;  // setup stores other than is written
};

// The values of the lines that setup applies, in the order of the lines;
// none on a line that setup reads in pieces, or whose bytes it drops (CR,
// 0x8D, Ctrl-Z) or stops at (NUL), where columns would mislead.
std::vector<StoredValue> StoredValues(const std::string& bytes);

// What the value stores, its default and the values it may take, as
// Markdown over the board's bytes.
std::string ValueDoc(const StoredValue& value);

}  // namespace vok_config
