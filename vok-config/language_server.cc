#include "vok-config/language_server.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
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

// The version of a document that params name; null where there is none.
Json VersionOf(const Json* document) {
  const Json* version = Member(document, "version");
  return version != nullptr && version->is_number_integer() ? *version : Json(nullptr);
}

std::string Dumped(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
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

// Bytes of the board's code page as the editor's text.
std::string TextOf(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) AppendUtf8(text, CharOf(static_cast<unsigned char>(c)));
  return text;
}

// How the editor's text stands for the file's bytes: the file on disk
// decoded as UTF-8 (after its byte-order mark, where it has one), as
// Latin-1 (Neovim's reading of bytes that are no UTF-8), or as code page
// 437, the board's own, which is also what a text is taken as when nothing
// tells otherwise.
enum class Encoding { kCodePage437, kUtf8, kUtf8WithMark, kLatin1 };

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsAscii(const std::string& bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8(const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Char c = CharAt(bytes, at);
    if (c.code == 0xFFFD && c.bytes == 1) return false;
    at += c.bytes;
  }
  return true;
}

// The file's bytes as the editor's text, decoded as `encoding` says.
std::string Decoded(const std::string& bytes, Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf8:
      return bytes;
    case Encoding::kUtf8WithMark:
      return bytes.starts_with(kByteOrderMark) ? bytes.substr(kByteOrderMark.size()) : bytes;
    case Encoding::kLatin1:
    case Encoding::kCodePage437:
      break;
  }
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    AppendUtf8(text, encoding == Encoding::kLatin1 ? byte : CharOf(byte));
  }
  return text;
}

// The encoding of the file on disk, told by its bytes and by the editor's
// text: the one that decodes the bytes into the text, where one does;
// else the one that the bytes show (a byte-order mark, UTF-8 outside
// ASCII); else `known`, what was told before.
Encoding EncodingOf(const std::string& text, const std::optional<std::string>& disk,
                    Encoding known) {
  if (!disk || IsAscii(*disk)) return known;
  const bool utf8 = IsUtf8(*disk);
  const bool marked = utf8 && disk->starts_with(kByteOrderMark);
  if (marked && text == Decoded(*disk, Encoding::kUtf8WithMark)) return Encoding::kUtf8WithMark;
  if (utf8 && text == *disk) return Encoding::kUtf8;
  for (const Encoding encoding : {Encoding::kLatin1, Encoding::kCodePage437}) {
    if (text == Decoded(*disk, encoding)) return encoding;
  }
  if (marked) return Encoding::kUtf8WithMark;
  if (utf8) return Encoding::kUtf8;
  return known == Encoding::kLatin1 ? known : Encoding::kCodePage437;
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

// A document's text by the protocol's lines, which end at LF, CR LF or CR
// alone: where each line starts, in bytes.
class Lines {
 public:
  Lines(const std::string& text, bool utf8) : text_(text), utf8_(utf8) {
    starts_.push_back(0);
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
      if (text[at] == '\n' || text[at] == '\r') starts_.push_back(at + 1);
    }
  }
  std::size_t Count() const { return starts_.size(); }
  std::size_t Start(std::size_t line) const { return starts_[std::min(line, Count() - 1)]; }
  // Where the line's text ends, before its line end.
  std::size_t End(std::size_t line) const {
    line = std::min(line, Count() - 1);
    if (line + 1 == Count()) return text_.size();
    std::size_t end = starts_[line + 1] - 1;
    if (text_[end] == '\n' && end > Start(line) && text_[end - 1] == '\r') --end;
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
  // The position of the byte at `offset` of the text; in a line end, the
  // line's end.
  Json PositionAt(std::size_t offset) const {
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
  // A character's first byte on a line, and the units before it there.
  struct Counted {
    std::size_t at;
    std::uint64_t units;
  };
  static constexpr std::size_t kMarkEvery = 4096;

  // Marks the line at a character every kMarkEvery bytes or so.
  void Mark(std::size_t line) const {
    marks_.clear();
    marked_line_ = line;
    std::uint64_t units = 0;
    std::size_t next = Start(line) + kMarkEvery;
    for (std::size_t at = Start(line), end = End(line); at < end;) {
      if (at >= next) {
        marks_.push_back({at, units});
        next = at + kMarkEvery;
      }
      const Char c = CharAt(text_, at);
      units += Units(c);
      at += c.bytes;
    }
  }

  // The marks of one long line, made where a position on it is first asked.
  mutable std::size_t marked_line_ = SIZE_MAX;
  mutable std::vector<Counted> marks_;
};

// The bytes of a line break that setup drops from a line (CR, and CR with
// its high bit), and Ctrl-Z.
bool DroppedBySetup(unsigned char byte) { return byte == 13 || byte == 141 || byte == 26; }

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
  BoardText(const std::string& text, Encoding encoding, std::vector<Finding>* lacking) {
    if (encoding == Encoding::kUtf8 || encoding == Encoding::kUtf8WithMark) {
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
      if (c.bytes != 1) breaks_.push_back({bytes_.size(), at});
      if (!byte) lacking->push_back(Lacking(c.code, encoding, {line, column}));
      if (c.code == '\n') {
        ++line;
        column = 1;
      } else if (!DroppedBySetup(byte.value_or('?'))) {
        ++column;
      }
    }
    Index();
  }

  const std::string& Bytes() const { return bytes_; }

  // The offset in the text of the character that the byte at `offset` came
  // from; past the last byte, the text's end.
  std::size_t TextOffset(std::size_t offset) const {
    const auto after = std::upper_bound(
        breaks_.begin(), breaks_.end(), offset,
        [](std::size_t at, const std::pair<std::size_t, std::size_t>& b) { return at < b.first; });
    if (after == breaks_.begin()) return offset;
    const auto& [byte, text] = *(after - 1);
    return text + (offset - byte);
  }

  // The byte at a column of a line as setup counts them (lines end at LF,
  // and the bytes that it drops take no column), both from 1; past the
  // line's end, its end. 0 and 0: the line's end.
  std::size_t ByteAt(Column place) const {
    const auto [line, column] = place;
    const std::size_t index = std::min<std::size_t>(line == 0 ? 0 : line - 1, starts_.size() - 1);
    const std::size_t start = starts_[index];
    std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] - 1 : bytes_.size();
    while (end > start && DroppedBySetup(static_cast<unsigned char>(bytes_[end - 1]))) --end;
    if (column == 0) return end;
    if (!dropping_[index]) return std::min(start + column - 1, end);
    std::size_t at = start;
    for (std::uint32_t left = column - 1; at < end; ++at) {
      if (DroppedBySetup(static_cast<unsigned char>(bytes_[at]))) continue;
      if (left == 0) break;
      --left;
    }
    return at;
  }

 private:
  static Finding Lacking(char32_t code, Encoding encoding, Column at) {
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

  // Where setup's lines start, and which of them hold bytes that it drops.
  void Index() {
    starts_.assign(1, 0);
    dropping_.assign(1, false);
    for (std::size_t at = 0; at < bytes_.size(); ++at) {
      const auto byte = static_cast<unsigned char>(bytes_[at]);
      if (byte == '\n') {
        starts_.push_back(at + 1);
        dropping_.push_back(false);
      } else if (DroppedBySetup(byte)) {
        dropping_.back() = true;
      }
    }
  }

  std::string bytes_;
  // From each break's byte on, the bytes stand one for one for the text's,
  // from its text offset on.
  std::vector<std::pair<std::size_t, std::size_t>> breaks_;
  std::vector<std::size_t> starts_{0};
  std::vector<bool> dropping_{false};
};

// The path of a file: URI ("file:///path", "file:/path", "file://localhost/
// path", the scheme in any case); none for another scheme.
std::optional<std::string> PathOf(const std::string& uri) {
  constexpr std::string_view kScheme = "file:";
  if (uri.size() < kScheme.size() || common::ToLower(uri.substr(0, kScheme.size())) != kScheme) {
    return std::nullopt;
  }
  std::string rest = uri.substr(kScheme.size());
  if (rest.starts_with("//localhost/")) {
    rest = rest.substr(11);
  } else if (rest.starts_with("///")) {
    rest = rest.substr(2);
  } else if (!rest.starts_with("/") || rest.starts_with("//")) {
    // Another host's file, or no path.
    return std::nullopt;
  }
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

// The name of the file that a path ends in.
std::string EntryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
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
    Json version;      // the editor's, null where it gave none
    // The entry of the directory that the document is, as the directory
    // spells it; the board's text of it, and its findings.
    std::string entry;
    BoardText board;
    std::vector<Finding> findings;
    Json diagnostics = Json::array();  // the findings as the protocol has them
    // How the file on disk is encoded, as far as its bytes and the editor's
    // text have told.
    Encoding encoding = Encoding::kCodePage437;
    bool pending = false;  // changed since its findings went out
    bool lost = false;     // a change was refused: the text is not the editor's
  };

  explicit State(Boards& boards) : boards(boards) {}

  Boards& boards;
  std::map<std::string, Document> documents;
  bool initialized = false;
  bool shutdown = false;
  bool exited = false;
  bool utf8 = false;          // positions count UTF-8 bytes, else UTF-16 units
  bool pull = false;          // the client asks for each document's diagnostics
  bool pull_refresh = false;  // and may be told to ask again
  bool watch = false;         // the client watches files for the server
  int asked = 0;              // the requests the server made of the client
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
    const Json* capabilities = Member(params, "capabilities");
    // A client that asks for diagnostics is sent none unasked; one that
    // lets the server watch files is asked to watch the board's.
    pull = Member(Member(capabilities, "textDocument"), "diagnostic") != nullptr;
    const Json* watching = Member(
        Member(Member(capabilities, "workspace"), "didChangeWatchedFiles"), "dynamicRegistration");
    watch = watching != nullptr && watching->is_boolean() && watching->get<bool>();
    const Json* refresh =
        Member(Member(Member(capabilities, "workspace"), "diagnostics"), "refreshSupport");
    pull_refresh = refresh != nullptr && refresh->is_boolean() && refresh->get<bool>();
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
              {"diagnosticProvider",
               {{"interFileDependencies", true}, {"workspaceDiagnostics", false}}},
              {"documentSymbolProvider", true}}},
            {"serverInfo", {{"name", "vok-config"}, {"version", common::ToolsVersion()}}}};
  }

  // The diagnostic of a finding in the document: findings of other files,
  // and of the whole startup file, stand on its first line.
  Json Diagnostic(const Finding& finding, const Document& document, const Lines& lines) const {
    const bool own = finding.file == document.entry;
    Json range = {{"start", lines.PositionOf({0, 0})}, {"end", lines.PositionOf({0, SIZE_MAX})}};
    if (own && finding.line > 0) {
      const bool whole = finding.first_column == 0;
      range = RangeOf(document, lines,
                      document.board.ByteAt({finding.line, whole ? 1 : finding.first_column}),
                      document.board.ByteAt({finding.line, whole ? 0 : finding.last_column + 1}));
    }
    return {{"range", std::move(range)},
            {"severity", SeverityOf(finding.severity)},
            {"code", std::string(CodeName(finding.code))},
            {"source", "vok-config"},
            {"message", Escaped(own ? finding.message : finding.file + ": " + finding.message)}};
  }

  // The range of the document's text that bytes of its board text, from
  // `first` up to `end`, came from.
  static Json RangeOf(const Document& document, const Lines& lines, std::size_t first,
                      std::size_t end) {
    return {{"start", lines.PositionAt(document.board.TextOffset(first))},
            {"end", lines.PositionAt(document.board.TextOffset(end))}};
  }

  // Checks the document with the board in its directory, and publishes its
  // findings.
  void Publish(const std::string& uri, Document& document) {
    document.pending = false;
    document.findings.clear();
    Json diagnostics = Json::array();
    const Lines lines(document.text, utf8);
    if (document.lost) {
      diagnostics.push_back(
          {{"range", {{"start", lines.PositionOf({0, 0})}, {"end", lines.PositionOf({0, 0})}}},
           {"severity", 2},
           {"source", "vok-config"},
           {"message",
            "the server's copy of this file is no longer the editor's (a change was refused): "
            "its findings wait until the file is saved or opened again"}});
    } else {
      EditedBoard board;
      const std::optional<std::string> path = PathOf(uri);
      board.entry = path ? EntryOf(*path) : std::string(common::kStartupFile);
      if (path) board.directory = DirectoryOf(*path);
      const std::optional<std::string> disk = path ? boards.Read(board) : std::nullopt;
      document.encoding = EncodingOf(document.text, disk, document.encoding);
      std::vector<Finding> lacking;
      document.board = BoardText(document.text, document.encoding, &lacking);
      board.startup = document.board.Bytes();
      BoardFindings found = boards.Check(board);
      document.entry = found.entry.empty() ? board.entry : found.entry;
      document.findings = std::move(found.findings);
      for (Finding& finding : lacking) {
        finding.file = document.entry;
        document.findings.push_back(std::move(finding));
      }
      for (const Finding& finding : document.findings) {
        diagnostics.push_back(Diagnostic(finding, document, lines));
      }
    }
    document.diagnostics = diagnostics;
    if (pull) return;
    Json params = {{"uri", uri}, {"diagnostics", std::move(diagnostics)}};
    if (!document.version.is_null()) params["version"] = document.version;
    Notify("textDocument/publishDiagnostics", std::move(params));
  }

  // Publishes the documents changed since their findings went out.
  void PublishPending() {
    for (auto& [uri, document] : documents) {
      if (document.pending) Publish(uri, document);
    }
  }

  // Applies one change of didChange to the text: the whole text, or a range
  // of it. False, the text as it was, when the change has no text or its
  // range is not in the text or ends before it starts.
  bool Change(std::string& text, const Json& change) const {
    const std::optional<std::string> replacement = StringOf(Member(&change, "text"));
    if (!replacement) return false;
    const Json* range = Member(&change, "range");
    if (range == nullptr) {
      text = *replacement;
      return true;
    }
    const Lines lines(text, utf8);
    const auto offset = [&](const Json* at) -> std::optional<std::size_t> {
      const std::optional<std::uint64_t> line = IndexOf(Member(at, "line"));
      const std::optional<std::uint64_t> character = IndexOf(Member(at, "character"));
      if (!line || !character) return std::nullopt;
      // The end of the text, as the start of the line after it.
      if (*line == lines.Count() && *character == 0) return text.size();
      if (*line >= lines.Count()) return std::nullopt;
      return lines.OffsetOf({static_cast<std::size_t>(*line), *character});
    };
    const std::optional<std::size_t> from = offset(Member(range, "start"));
    const std::optional<std::size_t> to = offset(Member(range, "end"));
    if (!from || !to || *to < *from) return false;
    text.replace(*from, *to - *from, *replacement);
    return true;
  }

  // The document's text as the file on disk has it, after a save.
  void Reread(const std::string& uri, Document& document) {
    const std::optional<std::string> path = PathOf(uri);
    if (!path) return;
    const std::optional<std::string> disk = boards.Read({DirectoryOf(*path), EntryOf(*path), {}});
    if (!disk) return;
    document.encoding = EncodingOf("", disk, document.encoding);
    document.text = Decoded(*disk, document.encoding);
    document.lost = false;
  }

  // A message too large to take: it may have been a change of any open
  // document, so none of them is known any longer.
  void TooLarge() {
    Notify("window/showMessage",
           {{"type", 1},
            {"message",
             "vok-config: a message of more than 64 MiB was refused; the findings of the open "
             "startup files wait until each is saved or opened again"}});
    for (auto& [uri, document] : documents) {
      document.lost = true;
      document.pending = true;
    }
  }

  Json Hover(const Document& document, std::size_t line, std::uint64_t character) const {
    const Lines lines(document.text, utf8);
    const std::string board = WithoutComment(lines.BoardLine(line));
    const std::vector<Word> words = WordsOf(board);
    const setup::KeywordRow* row = KeywordOf(board, words);
    const std::size_t index = lines.PlaceOf({line, character}).index;
    if (row != nullptr && index > words[0].end) return ValueHover(document, line, character);
    if (row == nullptr || index < words[0].first || index > words[0].end) return nullptr;
    return {{"contents", {{"kind", "markdown"}, {"value", KeywordHover(*row)}}},
            {"range",
             {{"start", lines.PositionOf({line, words[0].first})},
              {"end", lines.PositionOf({line, words[0].end})}}}};
  }

  // The offset in the document's text of a column of the board's file.
  static std::size_t TextAt(const Document& document, std::uint32_t line, std::uint32_t column) {
    return document.board.TextOffset(document.board.ByteAt({line, column}));
  }

  // What the value under the cursor stores, its default and its range.
  Json ValueHover(const Document& document, std::size_t line, std::uint64_t character) const {
    if (document.lost) return nullptr;
    const Lines lines(document.text, utf8);
    const std::size_t at = lines.OffsetOf({line, character});
    for (const StoredValue& value : StoredValues(document.board.Bytes())) {
      if (value.part == ValuePart::kKeyword) continue;
      const std::size_t first = TextAt(document, value.line, value.first_column);
      const std::size_t end = TextAt(document, value.line, value.end_column);
      if (at < first || at > end) continue;
      return {{"contents",
               {{"kind", "markdown"}, {"value", Decoded(ValueDoc(value), document.encoding)}}},
              {"range", {{"start", lines.PositionAt(first)}, {"end", lines.PositionAt(end)}}}};
    }
    return nullptr;
  }

  // A hint after each value that setup stores otherwise than it is written,
  // on the lines from `first` to `last`.
  Json InlayHints(const Document& document, std::size_t first, std::size_t last) const {
    Json hints = Json::array();
    if (document.lost) return hints;
    const Lines lines(document.text, utf8);
    for (const StoredValue& value : StoredValues(document.board.Bytes())) {
      if (!value.differs) continue;
      Json position = lines.PositionAt(TextAt(document, value.line, value.end_column));
      const auto line = position["line"].get<std::size_t>();
      if (line < first || line > last) continue;
      const bool text = value.part == ValuePart::kTopicDescription ||
                        (value.part == ValuePart::kValue && !value.row->TakesNumber());
      const std::string stored = Decoded(value.stored, document.encoding);
      hints.push_back(
          {{"position", std::move(position)},
           {"label", "\u2192 " + (text ? "\"" + stored + "\"" : stored)},
           {"paddingLeft", true},
           {"tooltip",
            {{"kind", "markdown"}, {"value", Decoded(ValueDoc(value), document.encoding)}}}});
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
      if (finding.file != document.entry || finding.line == 0 || finding.fixes.empty()) continue;
      Json diagnostic = Diagnostic(finding, document, lines);
      const auto line = diagnostic["range"]["start"]["line"].get<std::size_t>();
      if (line < first || line > last) continue;
      for (const Fix& fix : finding.fixes) {
        Json edits = Json::array();
        for (const TextEdit& edit : fix.edits) {
          Json range =
              RangeOf(document, lines, document.board.ByteAt({edit.line, edit.first_column}),
                      document.board.ByteAt({edit.line, edit.end_column}));
          // Bytes that the text does not hold (a byte-order mark the editor
          // keeps apart) cannot be removed from it.
          if (edit.text.empty() && range["start"] == range["end"]) continue;
          edits.push_back(
              {{"range", std::move(range)}, {"newText", Decoded(edit.text, document.encoding)}});
        }
        if (edits.empty()) continue;
        actions.push_back({{"title", fix.title},
                           {"kind", "quickfix"},
                           {"diagnostics", {diagnostic}},
                           {"edit", {{"changes", {{uri, std::move(edits)}}}}}});
      }
    }
    return actions;
  }

  // The edits that give the document the board bytes `bytes`, which hold
  // its lines (setup's, ended by LF) changed in place: on each changed line,
  // the part between what it keeps at its start and at its end. A line whose
  // changed part holds a character that the encoding lacks ('?' among the
  // board's bytes) keeps it; with another count of lines, there are none.
  Json LineEdits(const Document& document, const std::string& bytes) const {
    Json edits = Json::array();
    const std::string& old = document.board.Bytes();
    if (document.lost ||
        std::count(old.begin(), old.end(), '\n') != std::count(bytes.begin(), bytes.end(), '\n')) {
      return edits;
    }
    const Lines lines(document.text, utf8);
    const bool utf8_bytes =
        document.encoding == Encoding::kUtf8 || document.encoding == Encoding::kUtf8WithMark;
    // A byte inside a UTF-8 character, where the edit may not start or end.
    const auto inside = [utf8_bytes](const std::string& text, std::size_t at) {
      return utf8_bytes && at < text.size() &&
             (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    for (std::size_t old_at = 0, new_at = 0; old_at <= old.size() && new_at <= bytes.size();) {
      const std::size_t old_end = std::min(old.find('\n', old_at), old.size());
      const std::size_t new_end = std::min(bytes.find('\n', new_at), bytes.size());
      const std::string was = old.substr(old_at, old_end - old_at);
      const std::string now = bytes.substr(new_at, new_end - new_at);
      if (was != now) {
        std::size_t keep = 0;
        while (keep < was.size() && keep < now.size() && was[keep] == now[keep]) ++keep;
        while (keep > 0 && (inside(was, keep) || inside(now, keep))) --keep;
        std::size_t tail = 0;
        while (tail < was.size() - keep && tail < now.size() - keep &&
               was[was.size() - 1 - tail] == now[now.size() - 1 - tail]) {
          ++tail;
        }
        while (tail > 0 && (inside(was, was.size() - tail) || inside(now, now.size() - tail))) {
          --tail;
        }
        const std::string replaced = was.substr(keep, was.size() - keep - tail);
        if (replaced.find('?') == std::string::npos) {
          edits.push_back(
              {{"range", RangeOf(document, lines, old_at + keep, old_at + was.size() - tail)},
               {"newText",
                Decoded(now.substr(keep, now.size() - keep - tail), document.encoding)}});
        }
      }
      old_at = old_end + 1;
      new_at = new_end + 1;
    }
    return edits;
  }

  // check --fix for the document: every mechanical fix, in rounds, as one
  // action; none when there is none to make.
  std::optional<Json> FixAll(const std::string& uri, const Document& document) const {
    if (document.lost) return std::nullopt;
    EditedBoard board;
    const std::optional<std::string> path = PathOf(uri);
    board.entry = path ? EntryOf(*path) : std::string(common::kStartupFile);
    if (path) board.directory = DirectoryOf(*path);
    const FixedStartup fixed = vok_config::FixAll(
        document.board.Bytes(),
        [this, &board](const std::string& edited) {
          EditedBoard as_edited = board;
          as_edited.startup = edited;
          return boards.Check(as_edited).findings;
        },
        document.entry);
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
    const Lines lines(document->text, utf8);
    Json data = Json::array();
    std::uint64_t line = 0;
    std::uint64_t start = 0;
    if (document->lost) return Answer::Of({{"data", std::move(data)}});
    for (const Token& token : StartupTokens(document->board.Bytes())) {
      const Json from = lines.PositionAt(TextAt(*document, token.line + 1, token.first + 1));
      const Json to = lines.PositionAt(TextAt(*document, token.line + 1, token.end + 1));
      const auto at = from["line"].get<std::uint64_t>();
      const auto first = from["character"].get<std::uint64_t>();
      const auto end = to["character"].get<std::uint64_t>();
      if (to["line"].get<std::uint64_t>() != at || end <= first || (at == line && first < start)) {
        continue;
      }
      const bool ignored = token.kind == TokenKind::kIgnored;
      data.push_back(at - line);
      data.push_back(at == line ? first - start : first);
      data.push_back(end - first);
      data.push_back(ignored ? static_cast<int>(TokenKind::kComment)
                             : static_cast<int>(token.kind));
      data.push_back(ignored ? 1 : 0);
      line = at;
      start = first;
    }
    return Answer::Of({{"data", std::move(data)}});
  }
  Answer DiagnosticRequest(const Json* params) {
    std::string uri;
    Document* document = nullptr;
    if (std::optional<Answer> failed = Open(params, &uri, &document)) return *failed;
    return Answer::Of({{"kind", "full"}, {"items", document->diagnostics}});
  }
  // A request of the server's own to the client, whose answer it ignores.
  void Ask(const std::string& method, Json params) {
    out.push_back(Dumped({{"jsonrpc", "2.0"},
                          {"id", "vok-config/" + std::to_string(++asked)},
                          {"method", method},
                          {"params", std::move(params)}}));
  }
  void Initialized(const Json*) {
    if (!watch) return;
    // Setup, idxconv and a copy put back change the board's files: each
    // name in any case, as the programs find it.
    Json watchers = Json::array();
    for (const char* name :
         {common::kStartupFile, common::kSystemFile, common::kIndexFile, common::kMessageDataFile,
          common::kCallerFile, common::kNewSystemFile, common::kNoteFile, common::kJournalFile}) {
      std::string glob = "**/";
      for (const char* c = name; *c != 0; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (common::IsUpper(byte) || common::IsLower(byte)) {
          glob += {'[', static_cast<char>(common::ToUpper(byte)),
                   static_cast<char>(common::ToLower(byte)), ']'};
        } else {
          glob += *c;
        }
      }
      watchers.push_back({{"globPattern", glob}});
    }
    Ask("client/registerCapability",
        {{"registrations",
          {{{"id", "vok-config/board-files"},
            {"method", "workspace/didChangeWatchedFiles"},
            {"registerOptions", {{"watchers", std::move(watchers)}}}}}}});
  }
  // A file of a board changed: its open startup files are checked again.
  void DidChangeWatchedFiles(const Json* params) {
    const Json* changes = Member(params, "changes");
    if (changes == nullptr || !changes->is_array()) return;
    bool changed = false;
    for (const Json& change : *changes) {
      const std::optional<std::string> named = StringOf(Member(&change, "uri"));
      const std::optional<std::string> path = named ? PathOf(*named) : std::nullopt;
      if (!path) continue;
      for (auto& [uri, document] : documents) {
        const std::optional<std::string> open = PathOf(uri);
        if (open && DirectoryOf(*open) == DirectoryOf(*path)) document.pending = changed = true;
      }
    }
    if (changed && pull) {
      PublishPending();
      if (pull_refresh) Ask("workspace/diagnostic/refresh", nullptr);
    }
  }
  Answer FormattingRequest(const Json* params) {
    std::string uri;
    Document* document = nullptr;
    if (std::optional<Answer> failed = Open(params, &uri, &document)) return *failed;
    return Answer::Of(LineEdits(*document, FormattedStartup(document->board.Bytes())));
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
    Document& document = documents[*named];
    document = Document{};
    document.text = *text;
    document.version = VersionOf(item);
    document.pending = true;
  }
  void DidChange(const Json* params) {
    std::string uri;
    Document* document = DocumentOf(params, &uri);
    const Json* changes = Member(params, "contentChanges");
    if (document == nullptr || changes == nullptr || !changes->is_array()) return;
    document->version = VersionOf(Member(params, "textDocument"));
    document->pending = true;
    // A change of the whole text makes a lost copy the editor's again.
    std::size_t first = 0;
    for (std::size_t i = 0; i < changes->size(); ++i) {
      if (Member(&(*changes)[i], "range") == nullptr) first = i;
    }
    if (document->lost && Member(&(*changes)[first], "range") != nullptr) return;
    // Changes are taken all or none: the text as it was, or after each.
    std::string changed;
    std::string* text = &document->text;
    if (changes->size() > 1) {
      changed = document->text;
      text = &changed;
    }
    for (std::size_t i = first; i < changes->size(); ++i) {
      if (Change(*text, (*changes)[i])) continue;
      document->lost = true;
      Notify("window/logMessage",
             {{"type", 1},
              {"message", "vok-config: a change of " + uri +
                              " was refused whole: it has no text, or its range is not in the "
                              "text or ends before it starts; the findings wait until the file "
                              "is saved or opened again"}});
      return;
    }
    if (text == &changed) document->text = std::move(changed);
    document->lost = false;
  }
  void DidSave(const Json* params) {
    std::string uri;
    Document* document = DocumentOf(params, &uri);
    if (document == nullptr) return;
    if (document->lost) Reread(uri, *document);
    // The other files of the board may have changed too.
    document->pending = true;
  }
  void DidClose(const Json* params) {
    std::string uri;
    if (DocumentOf(params, &uri) == nullptr) return;
    documents.erase(uri);
    Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}});
    // The board's directory is let go with its last document.
    const std::optional<std::string> path = PathOf(uri);
    if (!path) return;
    const std::string directory = DirectoryOf(*path);
    if (std::none_of(documents.begin(), documents.end(), [&](const auto& open) {
          const std::optional<std::string> other = PathOf(open.first);
          return other && DirectoryOf(*other) == directory;
        })) {
      boards.Close(directory);
    }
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
    // A request is answered after the findings of every change before it.
    PublishPending();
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
    {"textDocument/diagnostic", &State::DiagnosticRequest, nullptr},
    {"initialized", nullptr, &State::Initialized},
    {"workspace/didChangeWatchedFiles", nullptr, &State::DidChangeWatchedFiles},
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

LanguageServer::LanguageServer(Boards& boards) : state_(std::make_unique<State>(boards)) {}

LanguageServer::~LanguageServer() = default;

std::vector<std::string> LanguageServer::Handle(const std::string& body) {
  state_->out.clear();
  state_->Take(body);
  return std::move(state_->out);
}

std::vector<std::string> LanguageServer::Idle() {
  state_->out.clear();
  state_->PublishPending();
  return std::move(state_->out);
}

std::vector<std::string> LanguageServer::TooLarge() {
  state_->out.clear();
  if (state_->initialized && !state_->shutdown) state_->TooLarge();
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

// The entry of the listing that the editor's name for a file is: the one
// spelled so; else the one that differs only in case, where there is just
// one (a disk that matches names so); else the editor's, a file not saved
// yet.
std::string ListedEntry(const std::vector<std::string>& entries, const std::string& name) {
  if (std::find(entries.begin(), entries.end(), name) != entries.end()) return name;
  const common::Lookup found = common::MatchName(entries, name);
  return found.entries.size() == 1 ? found.Entry() : name;
}

// The boards on disk: each directory held open from its first document's
// check to its last document's close, its files named through that handle,
// whatever the process's current directory is.
class DiskBoards final : public Boards {
 public:
  // Check of the board on the disk, with the editor's text as the startup
  // file it has open. Where setup reads another (a twin in another case),
  // only the findings of the file itself: the twin warning, which names the
  // one setup reads.
  BoardFindings Check(const EditedBoard& board) override {
    common::NullConsole quiet;
    BoardFindings found;
    if (board.directory.empty()) {
      NoDirectory none;
      EditedFileSystem fs(none, board.entry, board.startup);
      static_cast<void>(
          CheckBoardFindings({fs, quiet, quiet, common::kNeverInterrupted}, &found.findings));
      std::erase_if(found.findings, [&](const Finding& f) { return f.file != board.entry; });
      return found;
    }
    common::IoStatus entered = common::IoStatus::Ok();
    Held* held = Directory(board.directory, &entered);
    if (held == nullptr) {
      found.findings = {BoardFinding("the board's directory " + board.directory +
                                     " cannot be entered: " + common::WhyNotEntered(entered))};
      return found;
    }
    const common::Listing listing = held->disk->List();
    found.entry = ListedEntry(listing.entries, board.entry);
    EditedFileSystem fs(*held->disk, found.entry, board.startup);
    const common::Outcome outcome = CheckBoardFindings(
        {fs, quiet, quiet, common::kNeverInterrupted}, held->kept, &found.findings);
    if (outcome.IsUnlisted()) {
      found.findings = {BoardFinding("the board's directory cannot be read")};
      return found;
    }
    std::vector<std::string> entries = listing.entries;
    if (std::find(entries.begin(), entries.end(), found.entry) == entries.end()) {
      entries.push_back(found.entry);
    }
    if (common::MatchName(entries, common::kStartupFile).Entry() != found.entry) {
      std::erase_if(found.findings, [&](const Finding& f) { return f.file != found.entry; });
    }
    return found;
  }

  std::optional<std::string> Read(const EditedBoard& board) override {
    common::IoStatus entered = common::IoStatus::Ok();
    Held* held = Directory(board.directory, &entered);
    if (held == nullptr) return std::nullopt;
    common::OsFileSystem& disk = *held->disk;
    common::Opened opened = disk.OpenRead(ListedEntry(disk.List().entries, board.entry));
    if (!opened.file) return std::nullopt;
    std::string bytes;
    std::vector<unsigned char> chunk(std::size_t{1} << 16);
    for (;;) {
      const common::IoResult read = opened.file->Read(chunk.data(), chunk.size());
      if (!read.IsOk()) return std::nullopt;
      bytes.append(reinterpret_cast<const char*>(chunk.data()), read.count);
      if (read.count < chunk.size()) return bytes;
    }
  }

  void Close(const std::string& directory) override { held_.erase(directory); }

 private:
  // A directory held, and what its data files' bytes told, kept while
  // their sizes and times stay: a keystroke never reads them whole again.
  struct Held {
    explicit Held(std::unique_ptr<common::OsFileSystem> opened)
        : disk(std::move(opened)),
          kept([this](const std::string& entry) -> std::optional<FileStamp> {
            FileStamp stamp;
            if (!disk->Stamp(entry, &stamp.size, &stamp.modified)) return std::nullopt;
            return stamp;
          }) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    std::unique_ptr<common::OsFileSystem> disk;
    KeptFileFacts kept;
  };

  // The directory at `path`, held; null, and why, when it cannot be opened.
  // One that cannot be opened is tried again at the next check.
  Held* Directory(const std::string& path, common::IoStatus* entered) {
    const auto found = held_.find(path);
    if (found != held_.end()) return found->second.get();
    std::unique_ptr<common::OsFileSystem> opened = common::OsFileSystem::Open(path, entered);
    if (!opened) return nullptr;
    return held_.emplace(path, std::make_unique<Held>(std::move(opened))).first->second.get();
  }

  std::map<std::string, std::unique_ptr<Held>> held_;
};

}  // namespace

common::Outcome RunLanguageServer(const common::RunContext& context) {
  MessageReader reader([&context](unsigned char* buffer, std::size_t size) {
    return common::ReadStandardInput(buffer, size, context.interrupts);
  });
  DiskBoards boards;
  LanguageServer server(boards);
  const auto send = [&context](const std::vector<std::string>& messages) {
    for (const std::string& out : messages) context.out.Write(Framed(out));
  };
  while (!server.Exited()) {
    // Changes that wait behind a check are taken first, and checked once.
    if (!reader.Holding() && !common::StandardInputWaiting()) send(server.Idle());
    const MessageReader::Message message = reader.Next();
    if (context.interrupts.Pending() != 0) return common::Outcome::Interrupted();
    if (message.status == MessageReader::Status::kEnd) break;
    if (message.status == MessageReader::Status::kRefused ||
        message.status == MessageReader::Status::kTooLarge) {
      context.status.Write("vok-config lsp: refused " + message.why + "\n");
      if (message.status == MessageReader::Status::kTooLarge) send(server.TooLarge());
      continue;
    }
    send(server.Handle(message.body));
  }
  return server.Exited() && server.ExitCode() == 0 ? common::Outcome::Ok()
                                                   : common::Outcome::Failed();
}

}  // namespace vok_config
