#include "vok-config/findings_json.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "common/program_main.h"

namespace vok_config {

namespace {

// The document written as it is walked, without a tree of it in memory: a
// check of tens of thousands of findings is a document of tens of MB. The
// layout is that of the usual JSON printers: indented by two spaces a level,
// or on one line without spaces; an empty array or object stands as [] or
// {}. Every text is printable ASCII (Escaped), so only quotes and
// backslashes are escaped.
class JsonWriter {
 public:
  JsonWriter(std::string& out, JsonLayout layout)
      : out_(out), indented_(layout == JsonLayout::kIndented) {}

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The name of the next member of the object in hand.
  void Key(std::string_view name) {
    Item();
    Quoted(name);
    out_ += indented_ ? ": " : ":";
    keyed_ = true;
  }
  void String(std::string_view text) {
    Item();
    Quoted(text);
  }
  void Number(long long value) {
    Item();
    out_ += std::to_string(value);
  }

 private:
  void Quoted(std::string_view text) {
    out_ += '"';
    for (const char c : text) {
      if (c == '"' || c == '\\') out_ += '\\';
      out_ += c;
    }
    out_ += '"';
  }
  // Where a value starts: after its key, or as the next item of an array.
  void Item() {
    if (keyed_) {
      keyed_ = false;
      return;
    }
    if (counts_.empty()) return;
    if (counts_.back()++ > 0) out_ += ',';
    NewLine(counts_.size());
  }
  void Open(char bracket) {
    Item();
    out_ += bracket;
    counts_.push_back(0);
  }
  void Close(char bracket) {
    const bool empty = counts_.back() == 0;
    counts_.pop_back();
    if (!empty) NewLine(counts_.size());
    out_ += bracket;
  }
  void NewLine(std::size_t depth) {
    if (!indented_) return;
    out_ += '\n';
    out_.append(2 * depth, ' ');
  }

  std::string& out_;
  bool indented_;
  // The items so far of each array or object open.
  std::vector<std::size_t> counts_;
  bool keyed_ = false;
};

void WriteFinding(JsonWriter& json, const Finding& finding) {
  json.BeginObject();
  json.Key("file");
  json.String(Escaped(finding.file));
  json.Key("line");
  json.Number(finding.line);
  json.Key("first_column");
  json.Number(finding.first_column);
  json.Key("last_column");
  json.Number(finding.last_column);
  json.Key("severity");
  json.String(SeverityName(finding.severity));
  json.Key("code");
  json.String(CodeName(finding.code));
  json.Key("message");
  json.String(Escaped(finding.message));
  json.Key("fixes");
  json.BeginArray();
  for (const Fix& fix : finding.fixes) {
    json.BeginObject();
    json.Key("title");
    json.String(Escaped(fix.title));
    json.Key("edits");
    json.BeginArray();
    for (const TextEdit& edit : fix.edits) {
      json.BeginObject();
      json.Key("line");
      json.Number(edit.line);
      json.Key("first_column");
      json.Number(edit.first_column);
      json.Key("end_column");
      json.Number(edit.end_column);
      json.Key("text");
      json.String(Escaped(edit.text));
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

}  // namespace

std::string ReportJson(const CheckReport& report, JsonLayout layout) {
  std::string out;
  JsonWriter json(out, layout);
  std::array<int, kSeverities> counts{};
  json.BeginObject();
  json.Key("program");
  json.String("vok-config");
  json.Key("version");
  json.String(common::ToolsVersion());
  json.Key("directory");
  json.String(Escaped(report.directory));
  json.Key("findings");
  json.BeginArray();
  for (const Finding& finding : report.findings) {
    ++counts[static_cast<std::size_t>(finding.severity)];
    WriteFinding(json, finding);
  }
  json.EndArray();
  json.Key("counts");
  json.BeginObject();
  for (const Severity severity : {Severity::kError, Severity::kWarning, Severity::kNote}) {
    json.Key(SeverityName(severity));
    json.Number(counts[static_cast<std::size_t>(severity)]);
  }
  json.EndObject();
  json.Key("exit_code");
  json.Number(report.exit_code);
  json.EndObject();
  out += '\n';
  return out;
}

}  // namespace vok_config
