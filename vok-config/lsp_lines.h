// A document's lines and positions as the protocol has them: lines that end
// at LF, CR LF or CR alone, and places on them counted in UTF-8 bytes or in
// UTF-16 units, as the client and the server agreed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vok-config/lsp_encoding.h"
#include "vok-config/lsp_json.h"

namespace vok_config::lsp {

// A place in a document as the protocol has it: a line, and the units
// before it on the line (UTF-8 bytes or UTF-16 units).
struct Spot {
  std::size_t line;
  std::uint64_t units;
};

// A character of a document: its line, and how many characters stand before
// it on the line.
struct Place {
  std::size_t line;
  std::size_t index;
};

// A document's text by the protocol's lines, which end at LF, CR LF or CR
// alone: where each line starts, in bytes. The text stays the caller's, for
// as long as the lines are.
class Lines {
 public:
  Lines(const std::string& text, bool utf8);
  std::size_t Count() const { return starts_.size(); }
  std::size_t Start(std::size_t line) const { return starts_[std::min(line, Count() - 1)]; }
  // Where the line's text ends, before its line end.
  std::size_t End(std::size_t line) const;
  // The byte at which a spot stands; past the line's end, its end.
  std::size_t OffsetOf(Spot spot) const;
  // The character that a spot stands at.
  Place PlaceOf(Spot spot) const;
  // The position of a character; past the line's last, the line's end.
  Json PositionOf(Place place) const;
  // The position of the byte at `offset` of the text; in a line end, the
  // line's end.
  Json PositionAt(std::size_t offset) const;
  // The line's characters as the board's bytes: each one the byte that the
  // code page shows it by, '?' for one it lacks.
  std::string BoardLine(std::size_t line) const;

 private:
  std::uint64_t Units(Char c) const { return utf8_ ? c.bytes : (c.code > 0xFFFF ? 2 : 1); }

  const std::string& text_;
  bool utf8_;
  std::vector<std::size_t> starts_;
  // A character's first byte on a line, and the units before it there.
  struct Counted {
    std::size_t at;
    std::uint64_t units;
  };
  static constexpr std::size_t kMarkEvery = 4096;

  // Marks the line at a character every kMarkEvery bytes or so.
  void Mark(std::size_t line) const;

  // The marks of one long line, made where a position on it is first asked.
  mutable std::size_t marked_line_ = SIZE_MAX;
  mutable std::vector<Counted> marks_;
};

}  // namespace vok_config::lsp
