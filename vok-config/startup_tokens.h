// The startup file's words by what setup makes of them, for the editor's
// colouring (semantic tokens): no editor has a syntax of VOK.SET, so this is
// its only colouring anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vok_config {

// In the order of the language server's legend.
enum class TokenKind {
  kKeyword,  // a keyword that setup knows
  kNumber,   // a number that setup reads, an event's time among them
  kText,     // a text that setup stores: a modem string, a topic's name and description
  kComment,  // from a semicolon to the end of the line
  kShown,    // a line that setup shows as it reads it
  kChoice,   // an event's type and its options
  kIgnored,  // words that setup reads past
};
// The protocol's token types for the kinds before kIgnored, in order; an
// ignored word is a comment with the modifier "deprecated".
inline constexpr const char* kTokenTypes[] = {"keyword", "number", "string",
                                              "comment", "macro",  "enumMember"};

struct Token {
  std::uint32_t line = 0;   // from 0
  std::uint32_t first = 0;  // the line's bytes, from 0
  std::uint32_t end = 0;
  TokenKind kind = TokenKind::kKeyword;
};

// Every token of the file, in order; none on a line that setup reads in
// pieces or whose bytes it drops (CR, 0x8D, Ctrl-Z) or stops at (NUL).
std::vector<Token> StartupTokens(const std::string& bytes);

}  // namespace vok_config
