#include "vok-config/startup_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "common/held_file.h"
#include "common/interrupts.h"
#include "setup/startup_reader.h"

namespace vok_config {

namespace {

// The longest line that setup reads whole: a line of 255 characters is
// read as two.
constexpr std::size_t kLongestWhole = 254;

// A setting line as setup applied it: where its words stand, in bytes from
// the line's start.
struct Shape {
  setup::ValueKind kind;
  std::size_t keyword_first;
  std::size_t keyword_end;
  // The words after the keyword that line up in columns (a topic's name;
  // an event's time and number; an event's type, which the options
  // follow), each as first and end.
  std::vector<std::pair<std::size_t, std::size_t>> columns;
  // Where the part kept as written starts: the value, a topic's
  // description, an event's options.
  std::size_t kept;
  std::size_t cut_length;  // the line as cut at its comment
};

std::size_t WordEnd(const unsigned char* text, std::size_t at) {
  while (text[at] != 0 && !setup::IsDelimiter(text[at])) ++at;
  return at;
}

// Takes the shape of each line that setup applies, by the file's own line
// numbers.
class Shapes final : public setup::QuietObserver {
 public:
  void AppliedLine(const setup::StartupLine& line, const setup::KeywordRow& row,
                   const setup::SettingWords& words) override {
    if (line.piece != 0) return;
    const unsigned char* text = line.text;
    const auto offset = [text](const void* at) {
      return static_cast<std::size_t>(static_cast<const unsigned char*>(at) - text);
    };
    Shape shape{
        row.kind, offset(words.keyword.data()), offset(words.keyword.data()) + words.keyword.size(),
        {},       offset(words.rest),           std::strlen(reinterpret_cast<const char*>(text))};
    if (row.kind == setup::ValueKind::kTopic && *words.after != 0) {
      shape.columns.emplace_back(shape.kept, WordEnd(text, shape.kept));
      shape.kept = offset(words.after);
    } else if (row.kind == setup::ValueKind::kEvent) {
      std::size_t at = shape.kept;
      for (int column = 0; column < 3; ++column) {
        const std::size_t end = WordEnd(text, at);
        shape.columns.emplace_back(at, end);
        at = offset(setup::NextWord(const_cast<unsigned char*>(text) + at));
      }
      shape.kept = at;
    }
    if (shapes_.size() < line.editor_line) shapes_.resize(line.editor_line);
    shapes_[line.editor_line - 1] = std::move(shape);
  }

  std::optional<Shape> Of(std::size_t line) const {
    return line < shapes_.size() ? shapes_[line] : std::nullopt;
  }

 private:
  std::vector<std::optional<Shape>> shapes_;
};

struct Line {
  std::string content;  // before the line end
  std::string end;      // "\n", "\r\n" or "" at the end of the file
};

std::vector<Line> LinesOf(const std::string& bytes) {
  std::vector<Line> lines;
  std::size_t first = 0;
  while (first < bytes.size()) {
    std::size_t end = bytes.find('\n', first);
    if (end == std::string::npos) {
      lines.push_back({bytes.substr(first), ""});
      break;
    }
    std::size_t content_end = end;
    if (content_end > first && bytes[content_end - 1] == '\r') --content_end;
    lines.push_back({bytes.substr(first, content_end - first),
                     bytes.substr(content_end, end + 1 - content_end)});
    first = end + 1;
  }
  return lines;
}

// No byte that setup drops or stops at, and read in one piece.
bool Whole(const std::string& content) {
  return content.size() <= kLongestWhole && setup::ReadAsTheyStand(content);
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The widths that a block's columns take: the keyword's, then each of the
// shape's columns, by kind.
struct Widths {
  std::size_t keyword = 0;
  std::size_t topic_name = 0;
  std::size_t event[3] = {};
};

std::string Padded(const std::string& word, std::size_t width) {
  return word + std::string(width > word.size() ? width - word.size() : 0, ' ') + " ";
}

std::string Formatted(const std::string& content, const Shape& shape, const Widths& widths) {
  const auto part = [&content](std::size_t first, std::size_t end) {
    return content.substr(first, end - first);
  };
  std::string line = Padded(part(shape.keyword_first, shape.keyword_end), widths.keyword);
  if (shape.kind == setup::ValueKind::kTopic && !shape.columns.empty()) {
    line += Padded(part(shape.columns[0].first, shape.columns[0].second), widths.topic_name);
  } else if (shape.kind == setup::ValueKind::kEvent) {
    line += Padded(part(shape.columns[0].first, shape.columns[0].second), widths.event[0]);
    line += Padded(part(shape.columns[1].first, shape.columns[1].second), widths.event[1]);
    line += part(shape.columns[2].first, shape.columns[2].second);
    if (shape.kept < shape.cut_length) line += " ";
  }
  line += content.substr(shape.kept);
  // Blanks at the end of a line without a comment, where they store
  // nothing: a text keeps them.
  const bool stores_blanks =
      shape.kind == setup::ValueKind::kLineText || shape.kind == setup::ValueKind::kTopic;
  if (shape.cut_length == content.size() && !stores_blanks) {
    while (!line.empty() && Blank(line.back())) line.pop_back();
  }
  return line;
}

}  // namespace

std::string FormattedStartup(const std::string& bytes) {
  common::HeldFile file(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                        "VOK.SET");
  Shapes shapes;
  setup::BoardSettings settings;
  setup::SetDefaults(settings.record);
  setup::StartupLines reader(file, common::kNeverInterrupted);
  while (reader.Next(shapes, settings)) {
  }

  std::vector<Line> lines = LinesOf(bytes);
  const auto member = [&](std::size_t at) -> std::optional<Shape> {
    if (!Whole(lines[at].content)) return std::nullopt;
    return shapes.Of(at);
  };
  for (std::size_t first = 0; first < lines.size();) {
    if (!member(first)) {
      std::string& content = lines[first].content;
      // A line of blanks alone: setup skips it either way.
      if (content.size() <= kLongestWhole && std::all_of(content.begin(), content.end(), Blank)) {
        content.clear();
      }
      ++first;
      continue;
    }
    std::size_t end = first;
    Widths widths;
    for (; end < lines.size(); ++end) {
      const std::optional<Shape> shape = member(end);
      if (!shape) break;
      widths.keyword = std::max(widths.keyword, shape->keyword_end - shape->keyword_first);
      if (shape->kind == setup::ValueKind::kTopic && !shape->columns.empty()) {
        widths.topic_name =
            std::max(widths.topic_name, shape->columns[0].second - shape->columns[0].first);
      }
      if (shape->kind == setup::ValueKind::kEvent) {
        for (std::size_t i = 0; i < 2; ++i) {
          widths.event[i] =
              std::max(widths.event[i], shape->columns[i].second - shape->columns[i].first);
        }
      }
    }
    for (std::size_t at = first; at < end; ++at) {
      const std::string line = Formatted(lines[at].content, *member(at), widths);
      if (line.size() <= kLongestWhole) lines[at].content = line;
    }
    first = end;
  }
  std::string formatted;
  formatted.reserve(bytes.size());
  for (const Line& line : lines) formatted += line.content + line.end;
  return formatted;
}

}  // namespace vok_config
