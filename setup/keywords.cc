#include "setup/keywords.h"

namespace setup {

const KeywordRow* FindKeyword(std::string_view key) {
  for (const KeywordRow& row : kKeywords) {
    if (row.Key() == key) return &row;
  }
  return nullptr;
}

}  // namespace setup
