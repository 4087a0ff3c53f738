#include "vok-config/language_server.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "common/ascii.h"
#include "common/board_layout.h"
#include "common/program_main.h"
#include "setup/keywords.h"
#include "setup/startup_words.h"
#include "vok-config/keyword_docs.h"
#include "vok-config/lsp_board_text.h"
#include "vok-config/lsp_encoding.h"
#include "vok-config/lsp_json.h"
#include "vok-config/lsp_lines.h"
#include "vok-config/lsp_uri.h"
#include "vok-config/lsp_words.h"
#include "vok-config/startup_fixes.h"
#include "vok-config/startup_format.h"
#include "vok-config/startup_tokens.h"
#include "vok-config/startup_values.h"

namespace vok_config {

namespace {

// The language server's own pieces: its JSON, its text and lines, the
// board's bytes of a document, the files its URIs name, a line's words.
using lsp::BoardText;
using lsp::Decoded;
using lsp::DirectoryOf;
using lsp::Dumped;
using lsp::Encoding;
using lsp::EncodingOf;
using lsp::EntryOf;
using lsp::IndexOf;
using lsp::Json;
using lsp::KeywordOf;
using lsp::Lines;
using lsp::Member;
using lsp::PathOf;
using lsp::StringOf;
using lsp::TextOf;
using lsp::VersionOf;
using lsp::WithoutComment;
using lsp::Word;
using lsp::WordsOf;

// The JSON-RPC errors the server answers with.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
// This code comes from the Language Server Protocol; the ones above are JSON-RPC's own.
constexpr int kServerNotInitialized = -32002;

// The protocol's number of a finding's severity.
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
      // A keyword without a value sets nothing to show in the outline.
      if (row == nullptr || words.size() < 2) continue;
      // From the value's first word to the end of the last one, with the spacing in between but
      // without trailing delimiters.
      const std::string rest = board.substr(words[1].first, words.back().end - words[1].first);
      const Json range = {{"start", lines.PositionOf({line, 0})},
                          {"end", lines.PositionOf({line, SIZE_MAX})}};
      const Json selection = {{"start", lines.PositionOf({line, words[0].first})},
                              {"end", lines.PositionOf({line, words[0].end})}};
      // The whole line is the range, and the keyword within it the part selected. Topics and
      // events get a name and kind of their own below; the others keep the keyword as their name.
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
    // Spans the document, so that a group's range contains its selection range, as the protocol
    // demands, though the groups' lines may be mixed in the file.
    const Json whole = {{"start", lines.PositionOf({0, 0})},
                        {"end", lines.PositionOf({lines.Count() - 1, SIZE_MAX})}};
    const auto group = [&](const char* name, int kind, Json& children) {
      // A kind that the file does not use gets no heading, and front() below needs at least one
      // child. The selection range is copied from it before the children are moved, as braces are
      // evaluated from left to right.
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
    // Fills in `uri` whenever the request names one, open or not. The pointer stays good until
    // that document is closed; opening others does not move it, as a map's entries stay in place.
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
  // The open document and the lines of the range that params name.
  struct Span {
    std::string uri;
    Document* document = nullptr;
    std::size_t first = 0;
    std::size_t last = 0;
  };
  std::optional<Answer> RangeIn(const Json* params, Span* span) {
    if (std::optional<Answer> failed = Open(params, &span->uri, &span->document)) return failed;
    const Json* range = Member(params, "range");
    const std::optional<std::uint64_t> first = IndexOf(Member(Member(range, "start"), "line"));
    const std::optional<std::uint64_t> last = IndexOf(Member(Member(range, "end"), "line"));
    if (!first || !last) return Answer::Error(kInvalidParams, "no range");
    span->first = static_cast<std::size_t>(*first);
    span->last = static_cast<std::size_t>(*last);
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
    Span span;
    if (std::optional<Answer> failed = RangeIn(params, &span)) return *failed;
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
      actions = CodeActions(span.uri, *span.document, span.first, span.last);
    }
    if (asked("source.fixAll")) {
      if (std::optional<Json> all = FixAll(span.uri, *span.document)) {
        actions.push_back(std::move(*all));
      }
    }
    return Answer::Of(std::move(actions));
  }
  Answer InlayHintRequest(const Json* params) {
    Span span;
    if (std::optional<Answer> failed = RangeIn(params, &span)) return *failed;
    return Answer::Of(InlayHints(*span.document, span.first, span.last));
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

// Defined here, where State is a complete type, which deleting it requires.
LanguageServer::~LanguageServer() = default;

// Returns what this one message gives rise to: a response, a notification, or nothing.
std::vector<std::string> LanguageServer::Handle(const std::string& body) {
  // Needed at each call: after the move below, the vector's contents are unspecified.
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

// The protocol's rule: 0 when shutdown came before the exit, else 1.
int LanguageServer::ExitCode() const { return state_->shutdown ? 0 : 1; }

}  // namespace vok_config
