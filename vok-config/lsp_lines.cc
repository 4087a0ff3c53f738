/*
 * Maps between byte offsets in a text, the protocol's positions and character counts. The
 * constructor records where each line starts, and the other methods walk from such a start
 * character by character, adding up UTF-8 bytes or UTF-16 units. PositionAt shortens the walk on a
 * long line with marks, kept for one line at a time. Those marks change inside a const method, so
 * two threads must not call it on one object at once.
 */
#include "vok-config/lsp_lines.h"

#include <iterator>

#include "vok-config/code_page.h"

namespace vok_config::lsp {

Lines::Lines(const std::string& text, bool utf8) : text_(text), utf8_(utf8) {
  starts_.push_back(0);
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Steps onto the LF of a CR LF, so that the pair ends one line: "a\r\nb" has lines starting at
    // 0 and 3.
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    if (text[at] == '\n' || text[at] == '\r') starts_.push_back(at + 1);
  }
}

std::size_t Lines::End(std::size_t line) const {
  line = std::min(line, Count() - 1);
  // The last line has no line end to step back over.
  if (line + 1 == Count()) return text_.size();
  std::size_t end = starts_[line + 1] - 1;
  if (text_[end] == '\n' && end > Start(line) && text_[end - 1] == '\r') --end;
  return end;
}

std::size_t Lines::OffsetOf(Spot spot) const {
  if (spot.line >= Count()) return text_.size();
  std::size_t at = Start(spot.line);
  const std::size_t end = End(spot.line);
  // A spot inside a character lands behind it: unit 1 of a character of two UTF-16 units gives the
  // offset after all four of its bytes.
  for (std::uint64_t units = 0; at < end && units < spot.units;) {
    const Char c = CharAt(text_, at);
    units += Units(c);
    at += c.bytes;
  }
  return std::min(at, end);
}

Place Lines::PlaceOf(Spot spot) const {
  Place place{std::min(spot.line, Count() - 1), 0};
  const std::size_t offset = OffsetOf(spot);
  for (std::size_t at = Start(place.line); at < offset; at += CharAt(text_, at).bytes) {
    ++place.index;
  }
  return place;
}

Json Lines::PositionOf(Place place) const {
  const std::size_t line = std::min(place.line, Count() - 1);
  std::size_t at = Start(line);
  const std::size_t end = End(line);
  std::uint64_t units = 0;
  for (std::size_t n = 0; n < place.index && at < end; ++n) {
    const Char c = CharAt(text_, at);
    units += Units(c);
    at += c.bytes;
  }
  return {{"line", line}, {"character", units}};
}

Json Lines::PositionAt(std::size_t offset) const {
  const std::size_t line =
      static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                               starts_.begin()) -
      1;
  const std::size_t end = std::min(offset, End(line));
  std::size_t at = Start(line);
  std::uint64_t units = 0;
  // On a long line the count starts at the nearest mark before the byte:
  // the findings of a line of megabytes take one pass over it, not one
  // each.
  if (End(line) - at > kMarkEvery) {
    if (marked_line_ != line) Mark(line);
    const auto after =
        std::upper_bound(marks_.begin(), marks_.end(), end,
                         [](std::size_t byte, const Counted& mark) { return byte < mark.at; });
    // Before the first mark, the count runs from the line's start.
    if (after != marks_.begin()) {
      at = std::prev(after)->at;
      units = std::prev(after)->units;
    }
  }
  while (at < end) {
    const Char c = CharAt(text_, at);
    units += Units(c);
    at += c.bytes;
  }
  return {{"line", line}, {"character", units}};
}

std::string Lines::BoardLine(std::size_t line) const {
  std::string bytes;
  for (std::size_t at = Start(line), end = End(line); at < end;) {
    const Char c = CharAt(text_, at);
    bytes += static_cast<char>(ByteOf(c.code).value_or('?'));
    at += c.bytes;
  }
  return bytes;
}

void Lines::Mark(std::size_t line) const {
  marks_.clear();
  marked_line_ = line;
  std::uint64_t units = 0;
  std::size_t next = Start(line) + kMarkEvery;
  for (std::size_t at = Start(line), end = End(line); at < end;) {
    // Marks fall only on a character's first byte, so they can stand a few bytes more than
    // kMarkEvery apart.
    if (at >= next) {
      marks_.push_back({at, units});
      next = at + kMarkEvery;
    }
    const Char c = CharAt(text_, at);
    units += Units(c);
    at += c.bytes;
  }
}

}  // namespace vok_config::lsp
