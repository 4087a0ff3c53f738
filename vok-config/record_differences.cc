#include "vok-config/record_differences.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/message_text.h"
#include "setup/keywords.h"
#include "setup/topics_events.h"

namespace vok_config {

namespace {

using setup::SystemRecord;

// A text field's text: up to its NUL (ShownText ends it there), or all 80
// bytes of a stored field that holds none.
std::string Quoted(const setup::TextField& text) {
  return common::Quoted(
      common::ShownText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())));
}

// A slot as a difference shows it: "free", or what it holds; and what the
// difference adds where two slots show alike.
std::string SlotText(const setup::TopicSlot& slot) {
  if (slot.name[0] == 0) return "free";
  const std::string name(slot.name.begin(), std::find(slot.name.begin(), slot.name.end(), 0));
  const std::string description(slot.description.begin(),
                                std::find(slot.description.begin(), slot.description.end(), 0));
  return common::Quoted(name + " " + description);
}

const char* SameShown(const setup::TopicSlot&) {
  return ", the same texts with other bytes behind their ends";
}

std::string SlotText(const setup::EventSlot& slot) {
  return slot.type == 0 ? "free" : setup::EventText(slot);
}

const char* SameShown(const setup::EventSlot&) {
  return ", the same event with other bytes in its slot";
}

// A line for each slot of the table that differs: "event 3: free -> 2:30 60 A".
template <typename Slot, std::size_t N>
void SlotDifferences(const std::string& name, const std::array<Slot, N>& a,
                     const std::array<Slot, N>& b, std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < N; ++i) {
    if (a[i] == b[i]) continue;
    std::string line =
        name + " " + std::to_string(i + 1) + ": " + SlotText(a[i]) + " -> " + SlotText(b[i]);
    if (SlotText(a[i]) == SlotText(b[i])) line += SameShown(a[i]);
    lines.push_back(line);
  }
}

// The bytes of a text field behind its NUL, up to the last that is not 0:
// what a longer earlier text left there.
std::string Behind(const setup::TextField& text) {
  const auto end = std::find(text.begin(), text.end(), 0);
  if (end == text.end()) return "";
  auto last = text.end();
  while (last != end + 1 && *(last - 1) == 0) --last;
  return std::string(end + 1, last);
}

// The first byte of the record that a row's setting is stored in.
std::size_t OffsetOf(const setup::KeywordRow& row) {
  if (const setup::RecordWord* word = row.Word()) return word->offset;
  if (const setup::RecordText* text = row.Text()) return text->offset;
  return row.kind == setup::ValueKind::kTopic ? setup::kTopicsOffset : setup::kEventsOffset;
}

// The keyword table's rows in the order of their places in the record.
std::vector<const setup::KeywordRow*> RowsInRecordOrder() {
  std::vector<const setup::KeywordRow*> rows;
  rows.reserve(setup::kKeywords.size());
  for (const setup::KeywordRow& row : setup::kKeywords) rows.push_back(&row);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto* a, const auto* b) { return OffsetOf(*a) < OffsetOf(*b); });
  return rows;
}

}  // namespace

std::vector<std::string> RecordDifferences(const SystemRecord& a, const SystemRecord& b) {
  static const std::vector<const setup::KeywordRow*> rows = RowsInRecordOrder();
  std::vector<std::string> lines;
  for (const setup::KeywordRow* row_in_order : rows) {
    const setup::KeywordRow& row = *row_in_order;
    const std::string name = row.name;
    switch (row.kind) {
      case setup::ValueKind::kNumber:
      case setup::ValueKind::kZone: {
        const auto member = row.Word()->member;
        if (a.*member != b.*member) {
          lines.push_back(name + ": " + std::to_string(a.*member) + " -> " +
                          std::to_string(b.*member));
        }
        break;
      }
      case setup::ValueKind::kLineText:
      case setup::ValueKind::kWordText: {
        const auto member = row.Text()->member;
        if (a.*member != b.*member) {
          std::string line = name + ": " + Quoted(a.*member) + " -> " + Quoted(b.*member);
          // The same text: what differs lies behind its end.
          if (Quoted(a.*member) == Quoted(b.*member)) {
            line += ", the same text with other bytes behind its end: \"" + Behind(a.*member) +
                    "\" -> \"" + Behind(b.*member) + "\"";
          }
          lines.push_back(line);
        }
        break;
      }
      case setup::ValueKind::kTopic:
        SlotDifferences(name, a.topics, b.topics, lines);
        break;
      case setup::ValueKind::kEvent:
        SlotDifferences(name, a.events, b.events, lines);
        break;
    }
  }
  return lines;
}

}  // namespace vok_config
