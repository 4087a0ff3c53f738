/*
 * Compiles the startup file in memory and prints the resulting record as one JSON object.
 * PrintTablesOf starts from the board's existing system record, or from a new one if none was
 * read, and SettingLines listens during the compile to learn which line gave each setting. The
 * text is then joined by hand in a fixed order: settings, carried words, topics, events and data
 * files.
 */
#include "web/board_tables.h"

#include <array>
#include <cstdint>
#include <string>

#include "common/board_layout.h"
#include "setup/data_files.h"
#include "setup/keywords.h"
#include "setup/startup_reader.h"
#include "vok-config/board_files.h"
#include "web/json_bytes.h"

namespace web {

namespace {

// The editor's line of the last line that gave each setting.
class SettingLines final : public setup::QuietObserver {
 public:
  void AppliedLine(const setup::StartupLine& line, const setup::KeywordRow& row,
                   const setup::SettingWords&) override {
    // A repeated setting overwrites the earlier line number, so the last one stays. Zero means
    // that no line gave it, which works because editor lines count from 1.
    given_at[setup::IndexOf(row)] = line.editor_line;
  }

  std::array<std::uint32_t, setup::kKeywordCount> given_at{};
};

// A text of at most `size` bytes, to its NUL, as a JSON string.
std::string Quoted(const unsigned char* text, std::size_t size) {
  // The bound matters for a record field filled to its last byte, which has no NUL to stop at.
  std::size_t length = 0;
  while (length < size && text[length] != 0) ++length;
  return JsonBytes(std::string_view(reinterpret_cast<const char*>(text), length));
}

// Must not be given null, since the length is measured through std::string.
std::string Quoted(const char* text) {
  return Quoted(reinterpret_cast<const unsigned char*>(text), std::string(text).size());
}

template <std::size_t N>
std::string Quoted(const std::array<unsigned char, N>& field) {
  return Quoted(field.data(), field.size());
}

// The first three arguments go in unchanged and must already be JSON, whereas `source` is plain
// text and is quoted here.
std::string Setting(const std::string& keyword, const std::string& value,
                    const std::string& default_value, const std::string& source) {
  return "{\"keyword\":" + keyword + ",\"value\":" + value + ",\"default\":" + default_value +
         ",\"source\":" + Quoted(source.c_str()) + "}";
}

}  // namespace

namespace {

common::Outcome PrintTablesOf(const common::RunContext& context, common::FileSystem& fs) {
  const vok_config::SystemFile sys = vok_config::ReadSystemFile(fs);
  const bool carried = sys.read;
  const setup::SystemRecord old = carried ? sys.Record() : setup::CarriedForNewFile();
  SettingLines lines;
  // Has to run before the settings loop, because given_at is filled by the calls made during the
  // compile.
  const setup::SystemRecord record =
      setup::CompileStartupFile(fs, lines, old, common::kStartupFile).record;

  std::string json = "{\"settings\":[";
  bool first = true;
  for (const setup::KeywordRow& row : setup::kKeywords) {
    // Leaves out rows that are neither number nor text. Below, `text` is dereferenced whenever
    // `word` is null, so a row with neither must not get that far.
    if (!row.TakesNumber() && !row.TakesText()) continue;
    const std::uint32_t line = lines.given_at[setup::IndexOf(row)];
    const std::string source = line != 0 ? "line " + std::to_string(line) : "the default";
    const setup::RecordWord* word = row.Word();
    const setup::RecordText* text = row.Text();
    const std::string value =
        word != nullptr ? std::to_string(record.*word->member) : Quoted(record.*text->member);
    const std::string default_value =
        word != nullptr ? std::to_string(word->default_value) : Quoted(text->default_text);
    if (!first) json += ',';
    first = false;
    json += Setting(Quoted(row.name), value, default_value, source);
  }
  const setup::SystemRecord fresh = setup::CarriedForNewFile();
  for (const setup::WordAt& word : setup::kCarriedWords) {
    const std::string name = "word at offset " + std::to_string(word.offset);
    // The comma is written without a check, which relies on the loop above having printed at least
    // one setting.
    json +=
        ',' + Setting(Quoted(name.c_str()), std::to_string(record.*word.member),
                      std::to_string(fresh.*word.member),
                      carried ? "the carried record" : std::string("a new ") + common::kSystemFile);
  }
  json += "],\"topics\":[";
  first = true;
  for (std::size_t slot = 0; slot < record.topics.size(); ++slot) {
    const setup::TopicSlot& topic = record.topics[slot];
    // An empty slot is skipped but still counted: topics in the first and third slots print as
    // slots 1 and 3.
    if (topic.name[0] == 0) continue;
    if (!first) json += ',';
    first = false;
    json += "{\"slot\":" + std::to_string(slot + 1) + ",\"name\":" + Quoted(topic.name) +
            ",\"description\":" + Quoted(topic.description) + "}";
  }
  json += "],\"events\":[";
  first = true;
  for (std::size_t slot = 0; slot < record.events.size(); ++slot) {
    const setup::EventSlot& event = record.events[slot];
    if (event.type == 0) continue;
    if (!first) json += ',';
    first = false;
    // The type is a single byte, so it is given a NUL and passed with length 1 to become a
    // one-character string.
    const unsigned char type[] = {event.type, 0};
    json += "{\"slot\":" + std::to_string(slot + 1) + ",\"hour\":" + std::to_string(event.hour) +
            ",\"minute\":" + std::to_string(event.minute) + ",\"type\":" + Quoted(type, 1) +
            ",\"number\":" + std::to_string(event.param) +
            ",\"o\":" + ((event.options & 1u) != 0 ? "true" : "false") + "}";
  }
  json += "],\"files\":[";
  first = true;
  for (const setup::DataFile& data : setup::kDataFiles) {
    if (!first) json += ',';
    first = false;
    const bool present = fs.Find(data.name).Found();
    // The size is worked out from the compiled record, not from the file on the board, so a file
    // that is not present has one too.
    json += "{\"name\":" + Quoted(data.name) + ",\"size\":" + std::to_string(data.Size(record)) +
            ",\"present\":" + (present ? "true" : "false") + "}";
  }
  json += "]}\n";
  context.out.Write(json);
  return common::Outcome::Ok();
}

}  // namespace

common::Outcome PrintBoardTables(const common::RunContext& context) {
  return common::WithFiles(
      context.directory, [&context](common::FileSystem& fs) { return PrintTablesOf(context, fs); });
}

}  // namespace web
