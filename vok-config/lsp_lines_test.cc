#include "vok-config/lsp_lines.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vok_config::lsp {
namespace {

// Each line's text, by where it starts and ends.
std::vector<std::string> TextsOf(const std::string& text) {
  const Lines lines(text, false);
  std::vector<std::string> texts;
  for (std::size_t line = 0; line < lines.Count(); ++line) {
    texts.push_back(text.substr(lines.Start(line), lines.End(line) - lines.Start(line)));
  }
  return texts;
}

TEST(Lines, EndAtLfCrLfAndCrAlone) {
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } kCases[] = {
      {"", {""}},
      {"node 5", {"node 5"}},
      {"node 5\nzone 2\n", {"node 5", "zone 2", ""}},
      {"node 5\r\nzone 2", {"node 5", "zone 2"}},
      {"node 5\rzone 2\r", {"node 5", "zone 2", ""}},
      // CR then CR LF: two line ends; LF then CR: two as well.
      {"a\r\r\nb\n\rc", {"a", "", "b", "", "c"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextsOf(c.text), c.lines);
  }
}

// "é" is two bytes and one UTF-16 unit, U+1F600 four bytes and two units.
TEST(Lines, CountPositionsInTheUnitsAgreed) {
  const std::string text = "x\r\n\xC3\xA9\xF0\x9F\x98\x80y";
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "utf-8" : "utf-16");
    const Lines lines(text, utf8);
    const std::uint64_t y = utf8 ? 6 : 3;
    EXPECT_EQ(lines.OffsetOf({1, y}), text.size() - 1);
    EXPECT_EQ(lines.PositionAt(text.size() - 1), Json({{"line", 1}, {"character", y}}));
    EXPECT_EQ(lines.PositionOf({1, 2}), Json({{"line", 1}, {"character", y}}));
    EXPECT_EQ(lines.PlaceOf({1, y}).index, 2u);
    // In the line end: the line's end; past the line's end: its end.
    EXPECT_EQ(lines.PositionAt(2), Json({{"line", 0}, {"character", 1}}));
    EXPECT_EQ(lines.OffsetOf({0, 9}), 1u);
    EXPECT_EQ(lines.PositionOf({1, 9}), Json({{"line", 1}, {"character", y + 1}}));
  }
}

// A line of more than the marks' spacing counts from the nearest mark: the
// same positions as counted from its start.
TEST(Lines, CountALongLineAsAShortOne) {
  std::string text = "zone 2\n";
  for (int i = 0; i < 3000; ++i) text += i % 7 == 0 ? "\xF0\x9F\x98\x80" : "\xC3\xA9";
  text += "y";
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "utf-8" : "utf-16");
    const Lines lines(text, utf8);
    std::uint64_t units = 0;
    std::size_t index = 0;
    for (std::size_t at = 7; at < text.size(); ++index) {
      const bool wide = static_cast<unsigned char>(text[at]) == 0xF0;
      if (index % 97 == 0 || at + 1 == text.size()) {
        EXPECT_EQ(lines.PositionAt(at), Json({{"line", 1}, {"character", units}})) << at;
        EXPECT_EQ(lines.PositionOf({1, index}), Json({{"line", 1}, {"character", units}}));
      }
      units += utf8 ? (wide ? 4 : 2) : (wide ? 2 : 1);
      at += wide ? 4 : 2;
    }
  }
}

}  // namespace
}  // namespace vok_config::lsp
