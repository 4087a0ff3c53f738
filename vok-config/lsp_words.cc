/*
 * Splits a line at setup's delimiters, finds its keyword and cuts its comment through setup's own
 * functions. Words are byte offsets, so KeywordOf needs the very line that WordsOf split.
 */
#include "vok-config/lsp_words.h"

#include "common/ascii.h"
#include "setup/startup_reader.h"
#include "setup/startup_words.h"

namespace vok_config::lsp {

std::vector<Word> WordsOf(const std::string& line) {
  std::vector<Word> words;
  for (std::size_t at = 0; at < line.size();) {
    if (setup::IsDelimiter(static_cast<unsigned char>(line[at]))) {
      ++at;
      continue;
    }
    const std::size_t first = at;
    while (at < line.size() && !setup::IsDelimiter(static_cast<unsigned char>(line[at]))) ++at;
    words.push_back({first, at});
  }
  return words;
}

const setup::KeywordRow* KeywordOf(const std::string& line, const std::vector<Word>& words) {
  if (words.empty() || line[words[0].first] == '*' || line[words[0].first] == ';') return nullptr;
  const std::string word = line.substr(words[0].first, words[0].end - words[0].first);
  // Letters past kKeywordLength are dropped before the lookup and cannot change its result.
  return setup::FindKeyword(common::ToLower(word.substr(0, setup::kKeywordLength)));
}

std::string WithoutComment(const std::string& line) {
  std::vector<unsigned char> bytes(line.begin(), line.end());
  // CutComment gets no length, so the text needs its NUL; the returned string also stops at the
  // first one.
  bytes.push_back(0);
  setup::CutComment(bytes.data());
  return std::string(reinterpret_cast<const char*>(bytes.data()));
}

}  // namespace vok_config::lsp
