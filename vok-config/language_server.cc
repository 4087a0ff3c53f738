#include "vok-config/language_server.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <utility>

#include "common/ascii.h"
#include "common/board_layout.h"
#include "common/console.h"
#include "common/interrupts.h"
#include "common/os_file_system.h"
#include "common/program_main.h"
#include "setup/keywords.h"
#include "setup/startup_reader.h"
#include "setup/startup_words.h"
#include "vok-config/board_check.h"
#include "vok-config/code_page.h"
#include "vok-config/edited_file_system.h"
#include "vok-config/keyword_docs.h"
#include "vok-config/lsp_framing.h"
#include "vok-config/startup_fixes.h"
#include "vok-config/startup_format.h"
#include "vok-config/startup_tokens.h"
#include "vok-config/startup_values.h"

namespace vok_config {

namespace {

// Every value is read through the accessors below, which never throw: a
// message of any shape is answered, never a reason to stop.
using Json = nlohmann::json;

// The JSON-RPC errors the server answers with.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;

const Json* Member(const Json* value, const char* key) {
  if (value == nullptr || !value->is_object()) return nullptr;
  const auto found = value->find(key);
  return found == value->end() ? nullptr : &*found;
}

std::optional<std::string> StringOf(const Json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::uint64_t> IndexOf(const Json* value) {
  if (value == nullptr || !value->is_number_unsigned()) {
    if (value != nullptr && value->is_number_integer() && value->get<std::int64_t>() >= 0) {
      return static_cast<std::uint64_t>(value->get<std::int64_t>());
    }
    return std::nullopt;
  }
  return value->get<std::uint64_t>();
}

std::string Dumped(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool IsStartupFile(const std::string& name) {
  return common::ToLower(name) == common::ToLower(common::kStartupFile);
}

// One character of UTF-8 text: its code point and its length in bytes. A
// byte that starts no character is one of its own (U+FFFD).
struct Char {
  char32_t code;
  std::size_t bytes;
};

Char CharAt(const std::string& text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t code = 0;
  if (byte < 0x80) return {byte, 1};
  if ((byte & 0xE0) == 0xC0) {
    length = 2;
    code = byte & 0x1F;
  } else if ((byte & 0xF0) == 0xE0) {
    length = 3;
    code = byte & 0x0F;
  } else if ((byte & 0xF8) == 0xF0) {
    length = 4;
    code = byte & 0x07;
  } else {
    return {0xFFFD, 1};
  }
  if (at + length > text.size()) return {0xFFFD, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
    code = (code << 6) | (next & 0x3F);
  }
  return {code, length};
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Board bytes as the editor's text.
std::string TextOf(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) AppendUtf8(text, CharOf(static_cast<unsigned char>(c)));
  return text;
}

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

// A document's text by lines: where each line starts, in bytes.
class Lines {
 public:
  Lines(const std::string& text, bool utf8) : text_(text), utf8_(utf8) {
    starts_.push_back(0);
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (text[at] == '\n') starts_.push_back(at + 1);
    }
  }
  std::size_t Count() const { return starts_.size(); }
  std::size_t Start(std::size_t line) const { return starts_[std::min(line, Count() - 1)]; }
  // Where the line's text ends, before its line end.
  std::size_t End(std::size_t line) const {
    line = std::min(line, Count() - 1);
    std::size_t end = line + 1 < Count() ? starts_[line + 1] - 1 : text_.size();
    if (end > Start(line) && text_[end - 1] == '\r') --end;
    return end;
  }
  // The byte at which a spot stands; past the line's end, its end.
  std::size_t OffsetOf(Spot spot) const {
    if (spot.line >= Count()) return text_.size();
    std::size_t at = Start(spot.line);
    const std::size_t end = End(spot.line);
    for (std::uint64_t units = 0; at < end && units < spot.units;) {
      const Char c = CharAt(text_, at);
      units += Units(c);
      at += c.bytes;
    }
    return std::min(at, end);
  }
  // The character that a spot stands at.
  Place PlaceOf(Spot spot) const {
    Place place{std::min(spot.line, Count() - 1), 0};
    const std::size_t offset = OffsetOf(spot);
    for (std::size_t at = Start(place.line); at < offset; at += CharAt(text_, at).bytes) {
      ++place.index;
    }
    return place;
  }
  // The position of a character; past the line's last, the line's end.
  Json PositionOf(Place place) const {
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
  // The line's characters as the board's bytes: each one the byte that the
  // code page shows it by, '?' for one it lacks.
  std::string BoardLine(std::size_t line) const {
    std::string bytes;
    for (std::size_t at = Start(line), end = End(line); at < end;) {
      const Char c = CharAt(text_, at);
      bytes += static_cast<char>(ByteOf(c.code).value_or('?'));
      at += c.bytes;
    }
    return bytes;
  }

 private:
  std::uint64_t Units(Char c) const { return utf8_ ? c.bytes : (c.code > 0xFFFF ? 2 : 1); }

  const std::string& text_;
  bool utf8_;
  std::vector<std::size_t> starts_;
};

// The document's text as the board's file: a byte a character, and a
// finding for each character that the code page lacks.
std::string BoardBytes(const std::string& text, std::vector<Finding>* lacking) {
  std::string bytes;
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  for (std::size_t at = 0; at < text.size();) {
    const Char c = CharAt(text, at);
    at += c.bytes;
    const std::optional<unsigned char> byte = ByteOf(c.code);
    bytes += static_cast<char>(byte.value_or('?'));
    if (!byte) {
      char hex[16];
      static_cast<void>(std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c.code)));
      Finding finding;
      finding.file = common::kStartupFile;
      finding.line = line;
      finding.first_column = column;
      finding.last_column = column;
      finding.severity = Severity::kError;
      finding.code = FindingCode::kNotInCodePage;
      finding.message = std::string("the character ") + hex +
                        " is not in the board's code page (437): the board cannot show it";
      lacking->push_back(std::move(finding));
    }
    if (c.code == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return bytes;
}

// The path of a file: URI; none for another scheme.
std::optional<std::string> PathOf(const std::string& uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) return std::nullopt;
  std::string rest = uri.substr(kScheme.size());
  if (rest.starts_with("localhost/")) rest = rest.substr(9);
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
      path += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // "/C:/board/VOK.SET" on Windows.
  if (path.size() > 2 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
  return path;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int SeverityOf(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return 1;
    case Severity::kWarning:
      return 2;
    case Severity::kNote:
      return 3;
  }
  return 1;
}

// The words of a line of board bytes, as setup splits them.
struct Word {
  std::size_t first;
  std::size_t end;
};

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

// The keyword row that a line's first word names, as setup finds it.
const setup::KeywordRow* KeywordOf(const std::string& line, const std::vector<Word>& words) {
  if (words.empty() || line[words[0].first] == '*' || line[words[0].first] == ';') return nullptr;
  const std::string word = line.substr(words[0].first, words[0].end - words[0].first);
  return setup::FindKeyword(common::ToLower(word.substr(0, setup::kKeywordLength)));
}

// The line of board bytes as setup reads it: up to its comment.
std::string WithoutComment(const std::string& line) {
  std::vector<unsigned char> bytes(line.begin(), line.end());
  bytes.push_back(0);
  setup::CutComment(bytes.data());
  return std::string(reinterpret_cast<const char*>(bytes.data()));
}

}  // namespace

struct LanguageServer::State {
  struct Document {
    std::string text;  // as the editor has it: UTF-8
    std::vector<Finding> findings;
  };

  explicit State(DocumentCheck check) : check(std::move(check)) {}

  DocumentCheck check;
  std::map<std::string, Document> documents;
  bool initialized = false;
  bool shutdown = false;
  bool exited = false;
  bool utf8 = false;  // positions count UTF-8 bytes, else UTF-16 units
  std::vector<std::string> out;

  void Respond(const Json& id, Json result) {
    out.push_back(Dumped({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}));
  }
  void Fail(const Json& id, int code, const std::string& message) {
    out.push_back(Dumped(
        {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}));
  }
  void Notify(const std::string& method, Json params) {
    out.push_back(Dumped({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}));
  }

  Json Initialize(const Json* params) {
    const Json* encodings =
        Member(Member(Member(params, "capabilities"), "general"), "positionEncodings");
    utf8 = false;
    if (encodings != nullptr && encodings->is_array()) {
      for (const Json& encoding : *encodings) {
        if (encoding.is_string() && encoding.get<std::string>() == "utf-8") utf8 = true;
      }
    }
    initialized = true;
    return {{"capabilities",
             {{"positionEncoding", utf8 ? "utf-8" : "utf-16"},
              {"textDocumentSync",
               {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
              {"hoverProvider", true},
              {"completionProvider", {{"triggerCharacters", Json::array()}}},
              {"codeActionProvider", {{"codeActionKinds", {"quickfix", "source.fixAll"}}}},
              {"documentFormattingProvider", true},
              {"inlayHintProvider", true},
              {"semanticTokensProvider",
               {{"legend", {{"tokenTypes", kTokenTypes}, {"tokenModifiers", {"deprecated"}}}},
                {"full", true}}},
              {"documentSymbolProvider", true}}},
            {"serverInfo", {{"name", "vok-config"}, {"version", common::ToolsVersion()}}}};
  }

  // The diagnostic of a finding in the document: findings of other files,
  // and of the whole startup file, stand on its first line.
  Json Diagnostic(const Finding& finding, const Lines& lines) const {
    const bool own = IsStartupFile(finding.file);
    const std::size_t line = own && finding.line > 0 ? finding.line - 1 : 0;
    Json start = lines.PositionOf({line, 0});
    Json end = lines.PositionOf({line, SIZE_MAX});
    if (own && finding.first_column > 0) {
      start = lines.PositionOf({line, finding.first_column - 1});
      end = lines.PositionOf({line, finding.last_column});
    }
    return {{"range", {{"start", start}, {"end", end}}},
            {"severity", SeverityOf(finding.severity)},
            {"code", std::string(CodeName(finding.code))},
            {"source", "vok-config"},
            {"message", Escaped(own ? finding.message : finding.file + ": " + finding.message)}};
  }

  void Publish(const std::string& uri) {
    Document& document = documents[uri];
    document.findings.clear();
    const std::string bytes = BoardBytes(document.text, &document.findings);
    if (const std::optional<std::string> path = PathOf(uri)) {
      std::vector<Finding> found = check({DirectoryOf(*path), bytes});
      document.findings.insert(document.findings.begin(), found.begin(), found.end());
    }
    const Lines lines(document.text, utf8);
    Json diagnostics = Json::array();
    for (const Finding& finding : document.findings) {
      diagnostics.push_back(Diagnostic(finding, lines));
    }
    Notify("textDocument/publishDiagnostics",
           {{"uri", uri}, {"diagnostics", std::move(diagnostics)}});
  }

  // Applies one change of didChange: the whole text, or a range of it.
  static bool Change(Document& document, const Json& change, bool utf8) {
    const std::optional<std::string> text = StringOf(Member(&change, "text"));
    if (!text) return false;
    const Json* range = Member(&change, "range");
    if (range == nullptr) {
      document.text = *text;
      return true;
    }
    const Json* start = Member(range, "start");
    const Json* end = Member(range, "end");
    const Lines lines(document.text, utf8);
    const auto offset = [&](const Json* at) -> std::optional<std::size_t> {
      const std::optional<std::uint64_t> line = IndexOf(Member(at, "line"));
      const std::optional<std::uint64_t> character = IndexOf(Member(at, "character"));
      if (!line || !character) return std::nullopt;
      // A position past the last line stands at the end of the text.
      if (*line >= lines.Count()) return document.text.size();
      return lines.OffsetOf({static_cast<std::size_t>(*line), *character});
    };
    const std::optional<std::size_t> from = offset(start);
    const std::optional<std::size_t> to = offset(end);
    if (!from || !to || *to < *from) return false;
    document.text.replace(*from, *to - *from, *text);
    return true;
  }

  Json Hover(const Document& document, std::size_t line, std::uint64_t character) const {
    const Lines lines(document.text, utf8);
    const std::string board = WithoutComment(lines.BoardLine(line));
    const std::vector<Word> words = WordsOf(board);
    const setup::KeywordRow* row = KeywordOf(board, words);
    const std::size_t index = lines.PlaceOf({line, character}).index;
    if (row != nullptr && index > words[0].end) return ValueHover(document, line, index);
    if (row == nullptr || index < words[0].first || index > words[0].end) return nullptr;
    return {{"contents", {{"kind", "markdown"}, {"value", KeywordHover(*row)}}},
            {"range",
             {{"start", lines.PositionOf({line, words[0].first})},
              {"end", lines.PositionOf({line, words[0].end})}}}};
  }

  // What the value under the cursor stores, its default and its range.
  Json ValueHover(const Document& document, std::size_t line, std::size_t index) const {
    std::vector<Finding> lacking;
    const Lines lines(document.text, utf8);
    for (const StoredValue& value : StoredValues(BoardBytes(document.text, &lacking))) {
      if (value.line != line + 1 || value.part == ValuePart::kKeyword) continue;
      if (index + 1 < value.first_column || index + 1 > value.end_column) continue;
      return {{"contents", {{"kind", "markdown"}, {"value", TextOf(ValueDoc(value))}}},
              {"range",
               {{"start", lines.PositionOf({line, value.first_column - 1})},
                {"end", lines.PositionOf({line, value.end_column - 1})}}}};
    }
    return nullptr;
  }

  // A hint after each value that setup stores otherwise than it is written,
  // on the lines from `first` to `last`.
  Json InlayHints(const Document& document, std::size_t first, std::size_t last) const {
    std::vector<Finding> lacking;
    const Lines lines(document.text, utf8);
    Json hints = Json::array();
    for (const StoredValue& value : StoredValues(BoardBytes(document.text, &lacking))) {
      if (!value.differs || value.line - 1 < first || value.line - 1 > last) continue;
      const bool text = value.part == ValuePart::kTopicDescription ||
                        (value.part == ValuePart::kValue && !value.row->TakesNumber());
      hints.push_back(
          {{"position", lines.PositionOf({value.line - 1, value.end_column - 1})},
           // The arrow is the editor's UTF-8; the value, the board's bytes.
           {"label", "\u2192 " + TextOf(text ? "\"" + value.stored + "\"" : value.stored)},
           {"paddingLeft", true},
           {"tooltip", {{"kind", "markdown"}, {"value", TextOf(ValueDoc(value))}}}});
    }
    return hints;
  }

  Json Completion(const Document& document, std::size_t line, std::uint64_t character) const {
    const Lines lines(document.text, utf8);
    const std::size_t index = lines.PlaceOf({line, character}).index;
    const std::string board = lines.BoardLine(line);
    const std::string before = board.substr(0, index);
    const std::vector<Word> words = WordsOf(before);
    Json items = Json::array();
    // Nothing in a comment, nor on a line that setup shows.
    if (before.find(';') != std::string::npos ||
        (!words.empty() && before[words[0].first] == '*')) {
      return {{"isIncomplete", false}, {"items", std::move(items)}};
    }
    // The word the cursor is in, counted from 0: a new one after a delimiter.
    const bool in_word =
        !before.empty() && !setup::IsDelimiter(static_cast<unsigned char>(before.back()));
    const std::size_t at = in_word ? words.size() - 1 : words.size();
    // Each item replaces that word whole: "time-l" is one word, hyphen and all.
    std::size_t first = index;
    std::size_t end = index;
    while (first > 0 && !setup::IsDelimiter(static_cast<unsigned char>(board[first - 1]))) --first;
    while (end < board.size() && !setup::IsDelimiter(static_cast<unsigned char>(board[end]))) ++end;
    const Json range = {{"start", lines.PositionOf({line, first})},
                        {"end", lines.PositionOf({line, end})}};
    const auto offer = [&items, &range](Json item) {
      item["textEdit"] = {{"range", range}, {"newText", item["label"]}};
      items.push_back(std::move(item));
    };
    const setup::KeywordRow* row = KeywordOf(before, words);
    if (at == 0) {
      for (const setup::KeywordRow& keyword : setup::kKeywords) {
        offer({{"label", keyword.name},
               {"kind", 14},
               {"detail", WhatItSets(keyword)},
               {"documentation", {{"kind", "markdown"}, {"value", KeywordHover(keyword)}}}});
      }
    } else if (row != nullptr && row->kind == setup::ValueKind::kEvent && at >= 3) {
      if (at == 3) {
        for (char type = 'A'; type <= 'X'; ++type) {
          offer({{"label", std::string(1, type)}, {"kind", 20}, {"detail", "event type"}});
        }
      } else {
        offer({{"label", "o"}, {"kind", 20}, {"detail", "the event's o option"}});
      }
    } else if (row != nullptr && at == 1) {
      // A setting's value: its default, and for a number what setup takes
      // for one and zero.
      if (const setup::RecordWord* word = row->Word()) {
        offer({{"label", std::to_string(word->default_value)},
               {"kind", 12},
               {"detail", "the default"}});
        if (row->kind == setup::ValueKind::kNumber) {
          offer({{"label", "on"}, {"kind", 12}, {"detail", "stores 1"}});
          offer({{"label", "off"}, {"kind", 12}, {"detail", "stores 0"}});
        }
      } else if (const setup::RecordText* text = row->Text();
                 text != nullptr && *text->default_text != 0) {
        offer({{"label", text->default_text}, {"kind", 12}, {"detail", "the default"}});
      }
    }
    return {{"isIncomplete", false}, {"items", std::move(items)}};
  }

  Json CodeActions(const std::string& uri, const Document& document, std::size_t first,
                   std::size_t last) const {
    const Lines lines(document.text, utf8);
    Json actions = Json::array();
    for (const Finding& finding : document.findings) {
      if (!IsStartupFile(finding.file) || finding.line == 0) continue;
      if (finding.line - 1 < first || finding.line - 1 > last) continue;
      for (const Fix& fix : finding.fixes) {
        Json edits = Json::array();
        for (const TextEdit& edit : fix.edits) {
          const std::size_t line = edit.line - 1;
          edits.push_back({{"range",
                            {{"start", lines.PositionOf({line, edit.first_column - 1})},
                             {"end", lines.PositionOf({line, edit.end_column - 1})}}},
                           {"newText", TextOf(edit.text)}});
        }
        actions.push_back({{"title", fix.title},
                           {"kind", "quickfix"},
                           {"diagnostics", {Diagnostic(finding, lines)}},
                           {"edit", {{"changes", {{uri, std::move(edits)}}}}}});
      }
    }
    return actions;
  }

  // The edits that give the document the board bytes `bytes`, which hold
  // its lines changed in place: on each changed line, the part between what
  // it keeps at its start and at its end. A line whose changed part holds a
  // character that the code page lacks ('?' among the board's bytes) keeps
  // it; with another count of lines, there are none.
  Json LineEdits(const Document& document, const std::string& bytes) const {
    const Lines lines(document.text, utf8);
    std::vector<std::string> changed;
    for (std::size_t first = 0;;) {
      std::size_t end = bytes.find('\n', first);
      const bool last = end == std::string::npos;
      if (last) end = bytes.size();
      std::string line = bytes.substr(first, end - first);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      changed.push_back(std::move(line));
      if (last) break;
      first = end + 1;
    }
    Json edits = Json::array();
    if (changed.size() != lines.Count()) return edits;
    for (std::size_t line = 0; line < changed.size(); ++line) {
      const std::string old = lines.BoardLine(line);
      const std::string& now = changed[line];
      if (old == now) continue;
      std::size_t keep = 0;
      while (keep < old.size() && keep < now.size() && old[keep] == now[keep]) ++keep;
      std::size_t tail = 0;
      while (tail < old.size() - keep && tail < now.size() - keep &&
             old[old.size() - 1 - tail] == now[now.size() - 1 - tail]) {
        ++tail;
      }
      const std::string replaced = old.substr(keep, old.size() - keep - tail);
      if (replaced.find('?') != std::string::npos) continue;
      edits.push_back({{"range",
                        {{"start", lines.PositionOf({line, keep})},
                         {"end", lines.PositionOf({line, old.size() - tail})}}},
                       {"newText", TextOf(now.substr(keep, now.size() - keep - tail))}});
    }
    return edits;
  }

  // check --fix for the document: every mechanical fix, in rounds, as one
  // action; none when there is none to make.
  std::optional<Json> FixAll(const std::string& uri, const Document& document) const {
    std::vector<Finding> lacking;
    const std::string bytes = BoardBytes(document.text, &lacking);
    const std::optional<std::string> path = PathOf(uri);
    if (!path) return std::nullopt;
    const FixedStartup fixed = vok_config::FixAll(bytes, [this, &path](const std::string& edited) {
      return check({DirectoryOf(*path), edited});
    });
    if (fixed.applied == 0) return std::nullopt;
    Json edits = LineEdits(document, fixed.bytes);
    if (edits.empty()) return std::nullopt;
    return Json{{"title", "Make every fix of check's own reading (vok-config check --fix)"},
                {"kind", "source.fixAll"},
                {"edit", {{"changes", {{uri, std::move(edits)}}}}}};
  }

  Json Symbols(const Document& document) const {
    const Lines lines(document.text, utf8);
    Json settings = Json::array();
    Json topics = Json::array();
    Json events = Json::array();
    for (std::size_t line = 0; line < lines.Count(); ++line) {
      const std::string board = WithoutComment(lines.BoardLine(line));
      const std::vector<Word> words = WordsOf(board);
      const setup::KeywordRow* row = KeywordOf(board, words);
      if (row == nullptr || words.size() < 2) continue;
      const std::string rest = board.substr(words[1].first, words.back().end - words[1].first);
      const Json range = {{"start", lines.PositionOf({line, 0})},
                          {"end", lines.PositionOf({line, SIZE_MAX})}};
      const Json selection = {{"start", lines.PositionOf({line, words[0].first})},
                              {"end", lines.PositionOf({line, words[0].end})}};
      Json symbol = {{"name", std::string(row->name)},
                     {"detail", TextOf(rest)},
                     {"kind", 7},
                     {"range", range},
                     {"selectionRange", selection}};
      if (row->kind == setup::ValueKind::kTopic) {
        symbol["name"] = TextOf(board.substr(words[1].first, words[1].end - words[1].first));
        symbol["kind"] = 3;
        topics.push_back(std::move(symbol));
      } else if (row->kind == setup::ValueKind::kEvent) {
        symbol["name"] = "event " + TextOf(rest);
        symbol["kind"] = 24;
        events.push_back(std::move(symbol));
      } else {
        settings.push_back(std::move(symbol));
      }
    }
    Json outline = Json::array();
    const Json whole = {{"start", lines.PositionOf({0, 0})},
                        {"end", lines.PositionOf({lines.Count() - 1, SIZE_MAX})}};
    const auto group = [&](const char* name, int kind, Json& children) {
      if (children.empty()) return;
      outline.push_back({{"name", name},
                         {"kind", kind},
                         {"range", whole},
                         {"selectionRange", children.front()["selectionRange"]},
                         {"children", std::move(children)}});
    };
    group("settings", 2, settings);
    group("topics", 3, topics);
    group("events", 24, events);
    return outline;
  }

  // The document a request names, if it is open.
  Document* DocumentOf(const Json* params, std::string* uri) {
    const std::optional<std::string> named =
        StringOf(Member(Member(params, "textDocument"), "uri"));
    if (!named) return nullptr;
    *uri = *named;
    const auto found = documents.find(*named);
    return found == documents.end() ? nullptr : &found->second;
  }

  // What a request is answered with: its result, or an error.
  struct Answer {
    Json result;
    int error = 0;  // a JSON-RPC error code; 0 with a result
    std::string message;

    static Answer Of(Json result) { return {std::move(result), 0, {}}; }
    static Answer Error(int code, std::string message) {
      return {nullptr, code, std::move(message)};
    }
  };

  // A method of the protocol that the server knows: a request, answered, or
  // a notification, never answered. Every method is a row of kMethods.
  struct Method {
    std::string_view name;
    Answer (State::*request)(const Json* params);
    void (State::*notification)(const Json* params);
  };
  static const Method kMethods[];
  static const Method* MethodNamed(std::string_view name);

  // The position that a request's params name, in its open document.
  struct At {
    std::string uri;
    Document* document = nullptr;
    std::size_t line = 0;
    std::uint64_t character = 0;
  };
  // The open document that params name; else the error that answers.
  std::optional<Answer> Open(const Json* params, std::string* uri, Document** document) {
    *document = DocumentOf(params, uri);
    if (*document == nullptr) return Answer::Error(kInvalidParams, "no open document of that uri");
    return std::nullopt;
  }
  std::optional<Answer> PositionIn(const Json* params, At* at) {
    if (std::optional<Answer> failed = Open(params, &at->uri, &at->document)) return failed;
    const Json* position = Member(params, "position");
    const std::optional<std::uint64_t> line = IndexOf(Member(position, "line"));
    const std::optional<std::uint64_t> character = IndexOf(Member(position, "character"));
    if (!line || !character) return Answer::Error(kInvalidParams, "no position");
    at->line = static_cast<std::size_t>(*line);
    at->character = *character;
    return std::nullopt;
  }
  bool PastLastLine(const At& at) const {
    return at.line >= Lines(at.document->text, utf8).Count();
  }

  Answer InitializeRequest(const Json* params) {
    if (initialized) return Answer::Error(kInvalidRequest, "the server is initialized already");
    return Answer::Of(Initialize(params));
  }
  Answer ShutdownRequest(const Json*) {
    shutdown = true;
    return Answer::Of(nullptr);
  }
  Answer HoverRequest(const Json* params) {
    At at;
    if (std::optional<Answer> failed = PositionIn(params, &at)) return *failed;
    if (PastLastLine(at)) return Answer::Of(nullptr);
    return Answer::Of(Hover(*at.document, at.line, at.character));
  }
  Answer CompletionRequest(const Json* params) {
    At at;
    if (std::optional<Answer> failed = PositionIn(params, &at)) return *failed;
    if (PastLastLine(at)) return Answer::Of(Completion(*at.document, 0, 0));
    return Answer::Of(Completion(*at.document, at.line, at.character));
  }
  Answer CodeActionRequest(const Json* params) {
    std::string uri;
    Document* document = nullptr;
    if (std::optional<Answer> failed = Open(params, &uri, &document)) return *failed;
    const Json* range = Member(params, "range");
    const std::optional<std::uint64_t> first = IndexOf(Member(Member(range, "start"), "line"));
    const std::optional<std::uint64_t> last = IndexOf(Member(Member(range, "end"), "line"));
    if (!first || !last) return Answer::Error(kInvalidParams, "no range");
    // The kinds asked for: quick fixes, unless only others are; the fix-all
    // where it is asked for by name (a source action, as on saving).
    const Json* only = Member(Member(params, "context"), "only");
    const auto asked = [only](std::string_view kind) {
      if (only == nullptr || !only->is_array()) return false;
      return std::any_of(only->begin(), only->end(), [kind](const Json& named) {
        const std::string name = named.is_string() ? named.get<std::string>() : "";
        return !name.empty() && (kind == name || kind.starts_with(name + "."));
      });
    };
    Json actions = Json::array();
    if (only == nullptr || asked("quickfix")) {
      actions = CodeActions(uri, *document, static_cast<std::size_t>(*first),
                            static_cast<std::size_t>(*last));
    }
    if (asked("source.fixAll")) {
      if (std::optional<Json> all = FixAll(uri, *document)) actions.push_back(std::move(*all));
    }
    return Answer::Of(std::move(actions));
  }
  Answer InlayHintRequest(const Json* params) {
    std::string uri;
    Document* document = nullptr;
    if (std::optional<Answer> failed = Open(params, &uri, &document)) return *failed;
    const Json* range = Member(params, "range");
    const std::optional<std::uint64_t> first = IndexOf(Member(Member(range, "start"), "line"));
    const std::optional<std::uint64_t> last = IndexOf(Member(Member(range, "end"), "line"));
    if (!first || !last) return Answer::Error(kInvalidParams, "no range");
    return Answer::Of(
        InlayHints(*document, static_cast<std::size_t>(*first), static_cast<std::size_t>(*last)));
  }
  Answer SemanticTokensRequest(const Json* params) {
    std::string uri;
    Document* document = nullptr;
    if (std::optional<Answer> failed = Open(params, &uri, &document)) return *failed;
    std::vector<Finding> lacking;
    const Lines lines(document->text, utf8);
    Json data = Json::array();
    std::uint64_t line = 0;
    std::uint64_t start = 0;
    for (const Token& token : StartupTokens(BoardBytes(document->text, &lacking))) {
      const std::uint64_t first = lines.PositionOf({token.line, token.first})["character"];
      const std::uint64_t end = lines.PositionOf({token.line, token.end})["character"];
      const bool ignored = token.kind == TokenKind::kIgnored;
      data.push_back(token.line - line);
      data.push_back(token.line == line ? first - start : first);
      data.push_back(end - first);
      data.push_back(ignored ? static_cast<int>(TokenKind::kComment)
                             : static_cast<int>(token.kind));
      data.push_back(ignored ? 1 : 0);
      line = token.line;
      start = first;
    }
    return Answer::Of({{"data", std::move(data)}});
  }
  Answer FormattingRequest(const Json* params) {
    std::string uri;
    Document* document = nullptr;
    if (std::optional<Answer> failed = Open(params, &uri, &document)) return *failed;
    std::vector<Finding> lacking;
    const std::string bytes = BoardBytes(document->text, &lacking);
    return Answer::Of(LineEdits(*document, FormattedStartup(bytes)));
  }
  Answer DocumentSymbolRequest(const Json* params) {
    std::string uri;
    Document* document = nullptr;
    if (std::optional<Answer> failed = Open(params, &uri, &document)) return *failed;
    return Answer::Of(Symbols(*document));
  }

  void ExitNotification(const Json*) { exited = true; }
  void DidOpen(const Json* params) {
    const Json* item = Member(params, "textDocument");
    const std::optional<std::string> named = StringOf(Member(item, "uri"));
    const std::optional<std::string> text = StringOf(Member(item, "text"));
    if (!named || !text) return;
    documents[*named].text = *text;
    Publish(*named);
  }
  void DidChange(const Json* params) {
    std::string uri;
    Document* document = DocumentOf(params, &uri);
    const Json* changes = Member(params, "contentChanges");
    if (document == nullptr || changes == nullptr || !changes->is_array()) return;
    for (const Json& change : *changes) {
      if (!Change(*document, change, utf8)) break;
    }
    Publish(uri);
  }
  void DidSave(const Json* params) {
    std::string uri;
    // The other files of the board may have changed too.
    if (DocumentOf(params, &uri) != nullptr) Publish(uri);
  }
  void DidClose(const Json* params) {
    std::string uri;
    if (DocumentOf(params, &uri) == nullptr) return;
    documents.erase(uri);
    Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}});
  }

  void Request(const Json& id, const std::string& name, const Json* params) {
    const Method* method = MethodNamed(name);
    if (!initialized && name != "initialize") {
      Fail(id, kServerNotInitialized, "the server is not initialized");
      return;
    }
    if (shutdown) {
      Fail(id, kInvalidRequest, "the server is shut down");
      return;
    }
    if (method == nullptr || method->request == nullptr) {
      Fail(id, kMethodNotFound, "no method " + name);
      return;
    }
    Answer answer = (this->*method->request)(params);
    if (answer.error != 0) {
      Fail(id, answer.error, answer.message);
    } else {
      Respond(id, std::move(answer.result));
    }
  }

  void Notification(const std::string& name, const Json* params) {
    const Method* method = MethodNamed(name);
    // Before initialize and after shutdown only exit is taken; an unknown
    // notification is dropped, as the protocol asks.
    if (method == nullptr || method->notification == nullptr) return;
    if ((!initialized || shutdown) && name != "exit") return;
    (this->*method->notification)(params);
  }

  void Take(const std::string& body) {
    const Json message = Json::parse(body, nullptr, false);
    if (message.is_discarded()) {
      Fail(nullptr, kParseError, "the message is no JSON");
      return;
    }
    const Json* id = Member(&message, "id");
    const bool id_usable = id != nullptr && (id->is_string() || id->is_number_integer());
    const std::optional<std::string> method = StringOf(Member(&message, "method"));
    if (!message.is_object() || !method || (id != nullptr && !id_usable)) {
      // A response to the server (it asks nothing) is ignored; anything else
      // is no request.
      if (message.is_object() && method == std::nullopt &&
          (Member(&message, "result") != nullptr || Member(&message, "error") != nullptr)) {
        return;
      }
      Fail(id_usable ? *id : Json(nullptr), kInvalidRequest, "the message is no request");
      return;
    }
    if (StringOf(Member(&message, "jsonrpc")) != "2.0") {
      Fail(id != nullptr ? *id : Json(nullptr), kInvalidRequest, "the message is not JSON-RPC 2.0");
      return;
    }
    const Json* params = Member(&message, "params");
    if (id != nullptr) {
      Request(*id, *method, params);
    } else {
      Notification(*method, params);
    }
  }
};

// The methods the server knows, requests and notifications.
const LanguageServer::State::Method LanguageServer::State::kMethods[] = {
    {"initialize", &State::InitializeRequest, nullptr},
    {"shutdown", &State::ShutdownRequest, nullptr},
    {"textDocument/hover", &State::HoverRequest, nullptr},
    {"textDocument/completion", &State::CompletionRequest, nullptr},
    {"textDocument/codeAction", &State::CodeActionRequest, nullptr},
    {"textDocument/documentSymbol", &State::DocumentSymbolRequest, nullptr},
    {"textDocument/formatting", &State::FormattingRequest, nullptr},
    {"textDocument/inlayHint", &State::InlayHintRequest, nullptr},
    {"textDocument/semanticTokens/full", &State::SemanticTokensRequest, nullptr},
    {"exit", nullptr, &State::ExitNotification},
    {"textDocument/didOpen", nullptr, &State::DidOpen},
    {"textDocument/didChange", nullptr, &State::DidChange},
    {"textDocument/didSave", nullptr, &State::DidSave},
    {"textDocument/didClose", nullptr, &State::DidClose},
};

const LanguageServer::State::Method* LanguageServer::State::MethodNamed(std::string_view name) {
  for (const Method& method : kMethods) {
    if (method.name == name) return &method;
  }
  return nullptr;
}

LanguageServer::LanguageServer(DocumentCheck check)
    : state_(std::make_unique<State>(std::move(check))) {}

LanguageServer::~LanguageServer() = default;

std::vector<std::string> LanguageServer::Handle(const std::string& body) {
  state_->out.clear();
  state_->Take(body);
  return std::move(state_->out);
}

bool LanguageServer::Exited() const { return state_->exited; }

int LanguageServer::ExitCode() const { return state_->shutdown ? 0 : 1; }

namespace {

// A finding that stands for the whole board.
Finding BoardFinding(const std::string& message) {
  Finding finding;
  finding.file = common::kStartupFile;
  finding.severity = Severity::kError;
  finding.code = FindingCode::kBoardUnreadable;
  finding.message = message;
  return finding;
}

// Check of the board on the disk, with the editor's text as VOK.SET.
std::vector<Finding> CheckOnDisk(const EditedBoard& board) {
  const std::string why = common::ChangeDirectory(board.directory);
  if (!why.empty()) {
    return {
        BoardFinding("the board's directory " + board.directory + " cannot be entered: " + why)};
  }
  common::OsFileSystem disk;
  EditedFileSystem fs(disk, board.startup);
  common::NullConsole quiet;
  std::vector<Finding> found;
  const common::Outcome outcome =
      CheckBoardFindings({fs, quiet, quiet, common::kNeverInterrupted}, &found);
  if (outcome.IsUnlisted()) return {BoardFinding("the board's directory cannot be read")};
  return found;
}

}  // namespace

common::Outcome RunLanguageServer(const common::RunContext& context) {
  MessageReader reader([&context](unsigned char* buffer, std::size_t size) {
    return common::ReadStandardInput(buffer, size, context.interrupts);
  });
  LanguageServer server(CheckOnDisk);
  while (!server.Exited()) {
    const MessageReader::Message message = reader.Next();
    if (context.interrupts.Pending() != 0) return common::Outcome::Interrupted();
    if (message.status == MessageReader::Status::kEnd) break;
    if (message.status == MessageReader::Status::kRefused ||
        message.status == MessageReader::Status::kTooLarge) {
      context.status.Write("vok-config lsp: refused " + message.why + "\n");
      continue;
    }
    for (const std::string& out : server.Handle(message.body)) context.out.Write(Framed(out));
  }
  return server.Exited() && server.ExitCode() == 0 ? common::Outcome::Ok()
                                                   : common::Outcome::Failed();
}

}  // namespace vok_config
