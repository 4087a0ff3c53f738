/*
 * Writes the help texts for the keywords of the startup file. A sentence from the table here is
 * joined with what setup's keyword table knows of the value, default and storage place, giving one
 * Markdown text a keyword; KeywordsJson packs these texts with the word delimiters into one
 * document. Ranges and offsets come from setup's constants where there is one, while the value
 * descriptions are written out by hand.
 */
#include "vok-config/keyword_docs.h"

#include <nlohmann/json.hpp>
#include <string_view>

#include "common/board_layout.h"
#include "setup/startup_words.h"
#include "setup/system_record.h"

namespace vok_config {

namespace {

struct KeywordDoc {
  const char* name;
  const char* sets;
};

// Rows are found by name, so their order is free. Each text has to occur word for word in the
// keyword's entry in vok.set(5), as the test looks it up there.
constexpr KeywordDoc kDocs[] = {
    {"time-limit", "The time limit of a call."},
    {"k-limit", "The download limit."},
    {"max-baud", "The highest line speed in baud."},
    {"cd-bit", "The bit of the modem's status that tells carrier detect."},
    {"modem-string",
     "The modem's command: the rest of the line from the value on, with its spacing, in upper "
     "case; at most 79 characters."},
    {"dial-tries", "The number of dial tries."},
    {"connect-time", "The connect time setting."},
    {"io-port", "The input/output port."},
    {"node", "The node number."},
    {"net", "The net number."},
    {"zone", "The zone number."},
    {"file-prefix",
     "The prefix of the board's file names: one word, in lower case, at most 79 characters."},
    {"message-total", "The number of messages."},
    {"message-size", "The bytes a message in ZIBBA.DAT."},
    {"event", "Adds an event"},
    {"topic", "Adds a topic"},
    {"callers", "The number of caller records."},
};

// Compares the counts alone: a row missing here stops the build, but a misspelt name compiles and
// makes WhatItSets return an empty text.
static_assert(std::size(kDocs) == setup::kKeywordCount);

}  // namespace

// Compares the characters of the names, not the pointers. The result points to a literal and stays
// valid.
const char* WhatItSets(const setup::KeywordRow& row) {
  for (const KeywordDoc& doc : kDocs) {
    if (std::string_view(doc.name) == row.name) return doc.sets;
  }
  return "";
}

std::string KeywordHover(const setup::KeywordRow& row) {
  const std::string name = row.name;
  std::string text = "**" + name + "**";
  std::string value;
  // No default case: a kind added to the enum without a text here leaves the value part empty, and
  // compilers can warn of it.
  switch (row.kind) {
    case setup::ValueKind::kNumber:
    case setup::ValueKind::kZone:
      value = " *number*: 0 to 65535, a larger one wraps (115200 gives 49664)";
      break;
    case setup::ValueKind::kLineText:
      value = " *text*: the rest of the line, at most 79 characters";
      break;
    case setup::ValueKind::kWordText:
      value = " *word*: at most 79 characters";
      break;
    case setup::ValueKind::kTopic:
      value = " *name* [*description*]: a name of up to 8 characters, a description of up to 24";
      break;
    case setup::ValueKind::kEvent:
      value = " *hour*[:*minute*] *number* *type* [*options*]: type A to X, option o";
      break;
  }
  text += value + "\n\n" + WhatItSets(row) + "\n\n";
  // A row with neither a word nor a text field, such as a topic or an event, gets no default
  // sentence.
  if (const setup::RecordWord* word = row.Word()) {
    text += "Default " + std::to_string(word->default_value) + ". ";
  } else if (const setup::RecordText* field = row.Text()) {
    text += std::string(field->default_text).empty()
                ? std::string("Default empty. ")
                : "Default `" + std::string(field->default_text) + "`. ";
  }
  text += "The keyword counts by its first " + std::to_string(setup::kKeywordLength) +
          " characters (`" + std::string(row.Key()) + "`). ";
  const std::string sys = common::kSystemFile;
  if (const setup::RecordWord* word = row.Word()) {
    text += "Stored in " + sys + " at byte " + std::to_string(word->offset) + ", a 16-bit word.";
  } else if (const setup::RecordText* field = row.Text()) {
    text += "Stored in " + sys + " at byte " + std::to_string(field->offset) + ", 80 bytes.";
  } else if (row.kind == setup::ValueKind::kTopic) {
    text += "Stored in " + sys + " from byte " + std::to_string(setup::kTopicsOffset) + ", " +
            std::to_string(setup::kTopicCount) + " slots.";
  } else {
    // Whatever is left after words, texts and topics is described as an event, so a new kind of
    // keyword with its own storage needs a branch before this one.
    text += "Stored in " + sys + " from byte " + std::to_string(setup::kEventsOffset) + ", " +
            std::to_string(setup::kEventCount) + " slots.";
  }
  return text;
}

std::string KeywordsJson() {
  using Json = nlohmann::ordered_json;
  std::string delimiters;
  // Starts at 1, so the zero byte is left out of the list even if setup counts it as a delimiter.
  // The counter is wider than a byte, as an unsigned char would wrap before reaching 256.
  for (unsigned c = 1; c < 256; ++c) {
    if (setup::IsDelimiter(static_cast<unsigned char>(c))) delimiters += static_cast<char>(c);
  }
  Json keywords = Json::array();
  for (const setup::KeywordRow& row : setup::kKeywords) {
    // Stands for plain numbers and for zones alike, which have the same value text in the hover.
    const char* kind = "number";
    if (row.kind == setup::ValueKind::kLineText) kind = "text";
    if (row.kind == setup::ValueKind::kWordText) kind = "word";
    if (row.kind == setup::ValueKind::kTopic) kind = "topic";
    if (row.kind == setup::ValueKind::kEvent) kind = "event";
    keywords.push_back({{"name", row.name},
                        {"key", std::string(row.Key())},
                        {"kind", kind},
                        {"sets", WhatItSets(row)},
                        {"hover", KeywordHover(row)}});
  }
  const Json document = {{"delimiters", delimiters},
                         {"key_length", setup::kKeywordLength},
                         {"keywords", std::move(keywords)}};
  return document.dump(-1, ' ', true, Json::error_handler_t::replace) + "\n";
}

}  // namespace vok_config
