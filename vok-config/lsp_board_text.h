// A document as the board's file: the editor's text encoded into the bytes
// that setup and check read, and each byte's way back to the character of
// the text that it came from, by which findings are placed in the editor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vok-config/findings.h"
#include "vok-config/lsp_encoding.h"

namespace vok_config::lsp {

// A line and a column of setup's, both counted from 1.
struct Column {
  std::uint32_t line;
  std::uint32_t column;
};

// The document's text as the board's file: its bytes, and where each byte
// came from in the text.
class BoardText {
 public:
  BoardText() = default;
  // The text encoded as `encoding`; a finding for each character that the
  // encoding lacks, written as '?'.
  BoardText(const std::string& text, Encoding encoding, std::vector<Finding>* lacking);

  const std::string& Bytes() const { return bytes_; }

  // The offset in the text of the character that the byte at `offset` came
  // from; past the last byte, the text's end.
  std::size_t TextOffset(std::size_t offset) const;

  // The byte at a column of a line as setup counts them (lines end at LF,
  // and the bytes that it drops take no column), both from 1; past the
  // line's end, its end. 0 and 0: the line's end.
  std::size_t ByteAt(Column place) const;

 private:
  static Finding Lacking(char32_t code, Encoding encoding, Column at);

  // Where setup's lines start, and which of them hold bytes that it drops.
  void Index();

  std::string bytes_;
  // From each break's byte on, the bytes stand one for one for the text's,
  // from its text offset on.
  std::vector<std::pair<std::size_t, std::size_t>> breaks_;
  std::vector<std::size_t> starts_{0};
  std::vector<bool> dropping_{false};
};

}  // namespace vok_config::lsp
