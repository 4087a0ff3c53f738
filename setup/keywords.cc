/*
 * Searches the keyword table by key or by record member, and fills a record from its defaults.
 */
#include "setup/keywords.h"

namespace setup {

const KeywordRow* FindKeyword(std::string_view key) {
  for (const KeywordRow& row : kKeywords) {
    // The key must come already cut: "time-limit" is found only as "time-limi".
    if (row.Key() == key) return &row;
  }
  return nullptr;
}

const KeywordRow* RowOf(std::uint16_t SystemRecord::*member) {
  for (const KeywordRow& row : kKeywords) {
    if (row.Word() != nullptr && row.Word()->member == member) return &row;
  }
  return nullptr;
}

void SetDefaults(SystemRecord& record) {
  // Comes before the loop, since it would wipe defaults already stored.
  record = CarriedOnly(record);
  for (const KeywordRow& row : kKeywords) {
    if (const RecordWord* word = row.Word()) record.*word->member = word->default_value;
    const RecordText* text = row.Text();
    if (text != nullptr && text->default_text[0] != '\0') {
      StoreText(record.*text->member, reinterpret_cast<const unsigned char*>(text->default_text));
    }
  }
}

}  // namespace setup
