/*
 * Compiles the startup file with the stored record as a starting argument, then sets the result
 * beside the record decoded from the disk image. Fields turns the two records into one list of
 * rows, each holding both values as text and a flag taken from the raw values. The list is put in
 * offset order and printed as JSON. Without a readable stored record nothing is compiled and the
 * list stays empty.
 */
#include "web/record_comparison.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "common/board_layout.h"
#include "setup/keywords.h"
#include "setup/record_image.h"
#include "setup/startup_reader.h"
#include "setup/system_record.h"
#include "setup/topics_events.h"
#include "vok-config/board_files.h"
#include "web/json_bytes.h"

namespace web {

namespace {

using setup::SystemRecord;

std::string Quoted(const std::string& text) { return JsonBytes(text); }

// A text field's bytes up to its NUL.
template <std::size_t N>
std::string Text(const std::array<unsigned char, N>& field) {
  // A field filled to its last byte has no NUL; find then returns the end and all N bytes are
  // taken.
  return std::string(field.begin(), std::find(field.begin(), field.end(), 0));
}

// A slot as the table shows it: "free", or what it holds.
std::string Slot(const setup::TopicSlot& slot) {
  // The first byte of the name alone decides, so a slot with bytes left in its other parts still
  // shows as free.
  if (slot.name[0] == 0) return "free";
  const std::string description = Text(slot.description);
  return Text(slot.name) + (description.empty() ? "" : " " + description);
}

std::string Slot(const setup::EventSlot& slot) {
  return slot.type == 0 ? "free" : setup::EventText(slot);
}

// One field: its name, its first byte in the record, its value on the disk
// and the one setup writes, and whether their bytes differ.
struct Field {
  std::string name;
  std::size_t offset;
  std::string disk;
  std::string setup;
  bool changed;
};

template <typename Slots>
void SlotFields(const char* name, std::size_t first, std::size_t size, const Slots& disk,
                const Slots& written, std::vector<Field>& fields) {
  for (std::size_t i = 0; i < disk.size(); ++i) {
    // Both tests are needed: a slot that is free on both sides but differs in its leftover bytes
    // is still listed, as "free" twice with changed true.
    if (disk[i] == written[i] && Slot(disk[i]) == "free") continue;
    // Slots are numbered from 1 but placed from 0: the third one has i = 2 and starts at first + 2
    // * size.
    fields.push_back({std::string(name) + " " + std::to_string(i + 1), first + i * size,
                      Slot(disk[i]), Slot(written[i]), !(disk[i] == written[i])});
  }
}

std::vector<Field> Fields(const SystemRecord& disk, const SystemRecord& written) {
  std::vector<Field> fields;
  for (const setup::KeywordRow& row : setup::kKeywords) {
    if (const setup::RecordWord* word = row.Word()) {
      fields.push_back({row.name, word->offset, std::to_string(disk.*word->member),
                        std::to_string(written.*word->member),
                        disk.*word->member != written.*word->member});
    } else if (const setup::RecordText* text = row.Text()) {
      // The whole arrays are compared, bytes after the NUL included, so a row can show the same
      // text twice and still be marked changed.
      fields.push_back({row.name, text->offset, Text(disk.*text->member),
                        Text(written.*text->member), disk.*text->member != written.*text->member});
    } else if (row.kind == setup::ValueKind::kTopic) {
      SlotFields(row.name, setup::kTopicsOffset, setup::kTopicSlotSize, disk.topics, written.topics,
                 fields);
    } else {
      // Every row that is not a word, a text or a topic ends up here, so a new value kind needs
      // its own branch above.
      SlotFields(row.name, setup::kEventsOffset, setup::kEventSlotSize, disk.events, written.events,
                 fields);
    }
  }
  for (const setup::WordAt& word : setup::kCarriedWords) {
    fields.push_back({"word at offset " + std::to_string(word.offset), word.offset,
                      std::to_string(disk.*word.member), std::to_string(written.*word.member),
                      disk.*word.member != written.*word.member});
  }
  // Rows were gathered in keyword order with the carried words last; sorting gives record order,
  // and the stable sort keeps rows of equal offset in the order they were added.
  std::stable_sort(fields.begin(), fields.end(),
                   [](const Field& a, const Field& b) { return a.offset < b.offset; });
  return fields;
}

common::Outcome PrintComparisonOf(const common::RunContext& context, common::FileSystem& fs) {
  const vok_config::SystemFile sys = vok_config::ReadSystemFile(fs);
  std::string json = std::string("{\"stored\":") + (sys.read ? "true" : "false") + ",\"fields\":[";
  if (sys.read) {
    setup::QuietObserver report;
    const SystemRecord written =
        setup::CompileStartupFile(fs, report, sys.Record(), common::kStartupFile).record;
    bool first = true;
    for (const Field& field : Fields(setup::DecodeRecord(sys.image), written)) {
      if (!first) json += ',';
      first = false;
      json += "{\"field\":" + Quoted(field.name) + ",\"offset\":" + std::to_string(field.offset) +
              ",\"disk\":" + Quoted(field.disk) + ",\"setup\":" + Quoted(field.setup) +
              ",\"changed\":" + (field.changed ? "true" : "false") + "}";
    }
  }
  json += "]}\n";
  context.out.Write(json);
  // A missing or unreadable record is an answer too, told by "stored", and does not change the
  // outcome.
  return common::Outcome::Ok();
}

}  // namespace

common::Outcome PrintRecordComparison(const common::RunContext& context) {
  return common::WithFiles(context.directory, [&context](common::FileSystem& fs) {
    return PrintComparisonOf(context, fs);
  });
}

}  // namespace web
