#include "vok-config/keyword_docs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vok_config {
namespace {

// The text of a keyword's entry in vok.set(5), as it reads rendered: the
// lines after ".It Cm NAME" up to the next entry, a macro's arguments as
// words and a closing punctuation mark joined to the word before, examples
// (.Dl) left out.
std::string EntryText(const std::string& name) {
  std::ifstream in(std::string(MANUAL_PAGE_DIR) + "/vok.set.5");
  EXPECT_TRUE(in);
  std::string text;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(".It ") || line.starts_with(".El")) {
      if (inside) break;
      inside = line.starts_with(".It Cm " + name + " ");
      continue;
    }
    if (!inside || line.starts_with(".Dl")) continue;
    std::istringstream words(line);
    std::string word;
    bool first = true;
    while (words >> word) {
      if (first && line[0] == '.') {
        first = false;
        continue;
      }
      first = false;
      const bool mark = word == "." || word == "," || word == ";";
      if (!text.empty() && !mark) text += ' ';
      text += word;
    }
  }
  return text;
}

TEST(KeywordDocsTest, SayWhatTheManualPageSays) {
  for (const setup::KeywordRow& row : setup::kKeywords) {
    SCOPED_TRACE(row.name);
    const std::string entry = EntryText(row.name);
    ASSERT_FALSE(entry.empty());
    EXPECT_NE(entry.find(WhatItSets(row)), std::string::npos) << entry;
    std::string given_default;
    if (const setup::RecordWord* word = row.Word()) {
      given_default = "Default " + std::to_string(word->default_value) + ".";
    } else if (const setup::RecordText* text = row.Text()) {
      given_default = *text->default_text == 0 ? std::string("Default empty.")
                                               : "Default " + std::string(text->default_text) + ".";
    }
    EXPECT_NE(entry.find(given_default), std::string::npos) << entry;
    const std::string hover = KeywordHover(row);
    EXPECT_NE(hover.find(WhatItSets(row)), std::string::npos);
    EXPECT_NE(hover.find("(`" + std::string(row.Key()) + "`)"), std::string::npos);
  }
}

}  // namespace
}  // namespace vok_config
