/*
 * Turns the editor's UTF-8 text into the bytes the startup file has in its encoding, and maps
 * places between the two. The constructor fills the bytes and the breaks where the two offsets
 * drift apart, then indexes the lines. A finding's line and column go through ByteAt to a byte
 * offset, and TextOffset takes that on to an offset in the editor's text.
 */
#include "vok-config/lsp_board_text.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "common/board_layout.h"
#include "setup/startup_reader.h"
#include "vok-config/code_page.h"
#include "vok-config/finding_codes.h"

namespace vok_config::lsp {

BoardText::BoardText(const std::string& text, Encoding encoding, std::vector<Finding>* lacking) {
  if (encoding == Encoding::kUtf8 || encoding == Encoding::kUtf8WithMark) {
    // The mark is in the bytes but not in the text: offsets 0 to 3 all map to text offset 0, and 4
    // to 1.
    if (encoding == Encoding::kUtf8WithMark && !text.starts_with(kByteOrderMark)) {
      bytes_ = kByteOrderMark;
      for (std::size_t at = 1; at <= kByteOrderMark.size(); ++at) breaks_.push_back({at, 0});
    }
    bytes_ += text;
    Index();
    return;
  }
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  for (std::size_t at = 0; at < text.size();) {
    const Char c = CharAt(text, at);
    at += c.bytes;
    const std::optional<unsigned char> byte =
        encoding == Encoding::kLatin1
            ? (c.code <= 0xFF ? std::optional<unsigned char>(static_cast<unsigned char>(c.code))
                              : std::nullopt)
            : ByteOf(c.code);
    bytes_ += static_cast<char>(byte.value_or('?'));
    // The break lies after the character: a two-byte one at the start gives {1, 2}, so byte 1 maps
    // to text offset 2.
    if (c.bytes != 1) breaks_.push_back({bytes_.size(), at});
    if (!byte) lacking->push_back(Lacking(c.code, encoding, {line, column}));
    // Dropped bytes take no column, as in ByteAt; a character without a byte counts as its '?'.
    if (c.code == '\n') {
      ++line;
      column = 1;
    } else if (!setup::DroppedFromLine(byte.value_or('?'))) {
      ++column;
    }
  }
  Index();
}

std::size_t BoardText::TextOffset(std::size_t offset) const {
  // Needs the breaks in rising byte order, as the constructor adds them; the last one at or before
  // the offset applies.
  const auto after = std::upper_bound(
      breaks_.begin(), breaks_.end(), offset,
      [](std::size_t at, const std::pair<std::size_t, std::size_t>& b) { return at < b.first; });
  if (after == breaks_.begin()) return offset;
  const auto& [byte, text] = *(after - 1);
  return text + (offset - byte);
}

std::size_t BoardText::ByteAt(Column place) const {
  const auto [line, column] = place;
  const std::size_t index = std::min<std::size_t>(line == 0 ? 0 : line - 1, starts_.size() - 1);
  const std::size_t start = starts_[index];
  std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] - 1 : bytes_.size();
  while (end > start && setup::DroppedFromLine(static_cast<unsigned char>(bytes_[end - 1]))) --end;
  // Column 0 means the line's end, before its newline and trailing dropped bytes.
  if (column == 0) return end;
  if (!dropping_[index]) return std::min(start + column - 1, end);
  // With a dropped byte between a and b, column 2 is b, at start + 2.
  std::size_t at = start;
  for (std::uint32_t left = column - 1; at < end; ++at) {
    if (setup::DroppedFromLine(static_cast<unsigned char>(bytes_[at]))) continue;
    if (left == 0) break;
    --left;
  }
  return at;
}

Finding BoardText::Lacking(char32_t code, Encoding encoding, Column at) {
  char hex[16];
  static_cast<void>(std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code)));
  Finding finding;
  finding.file = common::kStartupFile;
  finding.line = at.line;
  finding.first_column = at.column;
  finding.last_column = at.column;
  finding.severity = Severity::kError;
  finding.code = FindingCode::kNotInCodePage;
  finding.message =
      encoding == Encoding::kLatin1
          ? std::string("the character ") + hex +
                " is not in Latin-1, the encoding that the file on disk was read in: it cannot "
                "be saved as one byte"
          : std::string("the character ") + hex +
                " is not in the board's code page (437): the board cannot show it";
  return finding;
}

void BoardText::Index() {
  starts_.assign(1, 0);
  dropping_.assign(1, false);
  for (std::size_t at = 0; at < bytes_.size(); ++at) {
    const auto byte = static_cast<unsigned char>(bytes_[at]);
    if (byte == '\n') {
      starts_.push_back(at + 1);
      dropping_.push_back(false);
    } else if (setup::DroppedFromLine(byte)) {
      dropping_.back() = true;
    }
  }
}

}  // namespace vok_config::lsp
