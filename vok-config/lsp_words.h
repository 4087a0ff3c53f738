// A line of the startup file as setup reads it, for the editor's requests
// on it (hover, completion, the outline): its words, the keyword that its
// first word names, and its text up to a comment. The line is the board's
// bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "setup/keywords.h"

namespace vok_config::lsp {

// The words of a line of board bytes, as setup splits them.
struct Word {
  std::size_t first;
  std::size_t end;
};

// The words of the line, in order.
std::vector<Word> WordsOf(const std::string& line);

// The keyword row that a line's first word names, as setup finds it.
// Null where it names none, or the line is a comment or one that setup shows.
const setup::KeywordRow* KeywordOf(const std::string& line, const std::vector<Word>& words);

// The line of board bytes as setup reads it: up to its comment.
std::string WithoutComment(const std::string& line);

}  // namespace vok_config::lsp
