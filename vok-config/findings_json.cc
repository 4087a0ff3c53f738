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
  // The name of the next member of the object in hand; its value follows:
  // json.Key("line").Number(3).
  // Keys are the writer's own names, which hold nothing to escape.
  JsonWriter& Key(std::string_view name) {
    Item();
    out_ += '"';
    out_ += name;
    out_ += indented_ ? "\": " : "\":";
    keyed_ = true;
    return *this;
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
    // What lies between quotes and backslashes goes in whole.
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '"' && text[i] != '\\') continue;
      out_.append(text.substr(from, i - from));
      out_ += '\\';
      from = i;
    }
    out_.append(text.substr(from));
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
  json.Key("file").String(Escaped(finding.file));
  json.Key("line").Number(finding.line);
  json.Key("first_column").Number(finding.first_column);
  json.Key("last_column").Number(finding.last_column);
  json.Key("severity").String(SeverityName(finding.severity));
  json.Key("code").String(CodeName(finding.code));
  json.Key("message").String(Escaped(finding.message));
  json.Key("fixes");
  json.BeginArray();
  for (const Fix& fix : finding.fixes) {
    json.BeginObject();
    json.Key("title").String(Escaped(fix.title));
    json.Key("edits");
    json.BeginArray();
    for (const TextEdit& edit : fix.edits) {
      json.BeginObject();
      json.Key("line").Number(edit.line);
      json.Key("first_column").Number(edit.first_column);
      json.Key("end_column").Number(edit.end_column);
      json.Key("text").String(Escaped(edit.text));
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

}  // namespace

std::string FindingRecord(const Finding& finding) {
  std::string out;
  JsonWriter json(out, JsonLayout::kCompact);
  WriteFinding(json, finding);
  return out;
}

class JsonFindings::Writer : public JsonWriter {
 public:
  using JsonWriter::JsonWriter;
};

JsonFindings::JsonFindings(common::Console& out, std::string directory, JsonLayout layout)
    : out_(out), directory_(std::move(directory)), json_(std::make_unique<Writer>(held_, layout)) {}

JsonFindings::~JsonFindings() { Flush(); }

void JsonFindings::Begin() {
  json_->BeginObject();
  json_->Key("program").String("vok-config");
  json_->Key("version").String(common::ToolsVersion());
  json_->Key("directory").String(Escaped(directory_));
  json_->Key("findings");
  json_->BeginArray();
  begun_ = true;
}

void JsonFindings::Take(const Finding& finding) {
  if (!begun_) Begin();
  ++counts_[static_cast<std::size_t>(finding.severity)];
  WriteFinding(*json_, finding);
  Flush();
}

void JsonFindings::Finish(int exit_code) {
  if (!begun_) Begin();
  json_->EndArray();
  json_->Key("counts");
  json_->BeginObject();
  for (const Severity severity : {Severity::kError, Severity::kWarning, Severity::kNote}) {
    json_->Key(SeverityName(severity)).Number(counts_[static_cast<std::size_t>(severity)]);
  }
  json_->EndObject();
  json_->Key("exit_code").Number(exit_code);
  json_->EndObject();
  held_ += '\n';
  Flush();
}

void JsonFindings::Flush() {
  if (held_.empty()) return;
  out_.Write(held_);
  held_.clear();
}

std::string ReportJson(const CheckReport& report, JsonLayout layout) {
  common::KeptConsole out;
  JsonFindings json(out, report.directory, layout);
  for (const Finding& finding : report.findings) json.Take(finding);
  json.Finish(report.exit_code);
  return std::move(out.text);
}

}  // namespace vok_config
