/*
 * Prepares the carried words of a record, for a new file or from an old record, and stores texts
 * in its fixed fields.
 */
#include "setup/system_record.h"

namespace setup {

SystemRecord CarriedForNewFile() {
  SystemRecord record;
  record.carried20 = 1;
  return record;
}

SystemRecord CarriedOnly(const SystemRecord& record) {
  SystemRecord carried;
  for (const WordAt& word : kCarriedWords) carried.*word.member = record.*word.member;
  return carried;
}

void StoreText(TextField& field, const unsigned char* text) {
  std::size_t i = 0;
  // Stops at 79 characters of an 80-byte field, leaving a byte for the NUL.
  while (i + 1 < field.size() && text[i] != 0) {
    field[i] = text[i];
    ++i;
  }
  field[i] = 0;
}

}  // namespace setup
