/*
 * Converts between SystemRecord and the bytes of the system file. Encoding and decoding walk the
 * same four groups: carried words, keyword rows, topic slots and event slots. A compile-time check
 * proves that these groups cover the image exactly, so a changed offset or a new row that overlaps
 * or leaves a gap stops the build.
 */
#include "setup/record_image.h"

#include <algorithm>
#include <variant>

#include "common/coding.h"
#include "setup/keywords.h"

namespace setup {

namespace {

using common::DecodeFixed16;
using common::EncodeFixed16;

// The fields of the image tile it: every byte belongs to one field.
constexpr bool FieldsTileTheImage() {
  // Counts the fields that claim each byte. net at offset 10 claims bytes 10 and 11, and node at
  // 12 starts right after it.
  std::array<int, kRecordSize> owners{};
  const auto claim = [&owners](std::size_t offset, std::size_t size) {
    // The bound on kRecordSize keeps the count inside the array; a field that sticks out is
    // reported by the return value instead.
    for (std::size_t i = offset; i < offset + size && i < kRecordSize; ++i) ++owners[i];
    return offset + size <= kRecordSize;
  };
  bool inside = claim(kTopicsOffset, kTopicCount * kTopicSlotSize) &&
                claim(kEventsOffset, kEventCount * kEventSlotSize);
  for (const WordAt& word : kCarriedWords) inside = claim(word.offset, 2) && inside;
  // By index and std::get: a sanitizer build takes no pointer test here.
  for (const KeywordRow& row : kKeywords) {
    if (std::holds_alternative<RecordWord>(row.field)) {
      inside = claim(std::get<RecordWord>(row.field).offset, 2) && inside;
    }
    if (std::holds_alternative<RecordText>(row.field)) {
      inside = claim(std::get<RecordText>(row.field).offset, kTextFieldSize) && inside;
    }
  }
  // A count of 0 is a gap and 2 is an overlap; both fail.
  return inside && std::all_of(owners.begin(), owners.end(), [](int n) { return n == 1; });
}
static_assert(FieldsTileTheImage());

template <std::size_t N>
void PutBytes(unsigned char* dst, const std::array<unsigned char, N>& src) {
  std::copy(src.begin(), src.end(), dst);
}

template <std::size_t N>
void GetBytes(std::array<unsigned char, N>& dst, const unsigned char* src) {
  std::copy(src, src + N, dst.begin());
}

}  // namespace

RecordImage EncodeRecord(const SystemRecord& record) {
  RecordImage image{};
  unsigned char* p = image.data();
  for (const WordAt& word : kCarriedWords) EncodeFixed16(p + word.offset, record.*word.member);
  // Topic and event rows have neither word nor text, so they write nothing here; their tables
  // follow below.
  for (const KeywordRow& row : kKeywords) {
    if (const RecordWord* word = row.Word()) EncodeFixed16(p + word->offset, record.*word->member);
    if (const RecordText* text = row.Text()) PutBytes(p + text->offset, record.*text->member);
  }
  for (std::size_t i = 0; i < kTopicCount; ++i) {
    unsigned char* slot = p + kTopicsOffset + i * kTopicSlotSize;
    PutBytes(slot, record.topics[i].name);
    // The name takes the first 8 bytes of the slot and the description the rest. DecodeRecord uses
    // the same split, so change both together.
    PutBytes(slot + 8, record.topics[i].description);
  }
  for (std::size_t i = 0; i < kEventCount; ++i) {
    unsigned char* slot = p + kEventsOffset + i * kEventSlotSize;
    const EventSlot& event = record.events[i];
    slot[0] = event.options;
    slot[1] = event.type;
    slot[2] = event.hour;
    slot[3] = event.minute;
    // The four single bytes come first, so the param word fills bytes 4 and 5 of the slot.
    EncodeFixed16(slot + 4, event.param);
  }
  return image;
}

SystemRecord DecodeRecord(const RecordImage& image) {
  SystemRecord record;
  const unsigned char* p = image.data();
  for (const WordAt& word : kCarriedWords) record.*word.member = DecodeFixed16(p + word.offset);
  for (const KeywordRow& row : kKeywords) {
    if (const RecordWord* word = row.Word()) record.*word->member = DecodeFixed16(p + word->offset);
    if (const RecordText* text = row.Text()) GetBytes(record.*text->member, p + text->offset);
  }
  for (std::size_t i = 0; i < kTopicCount; ++i) {
    const unsigned char* slot = p + kTopicsOffset + i * kTopicSlotSize;
    GetBytes(record.topics[i].name, slot);
    GetBytes(record.topics[i].description, slot + 8);
  }
  for (std::size_t i = 0; i < kEventCount; ++i) {
    const unsigned char* slot = p + kEventsOffset + i * kEventSlotSize;
    EventSlot& event = record.events[i];
    event.options = slot[0];
    event.type = slot[1];
    event.hour = slot[2];
    event.minute = slot[3];
    event.param = DecodeFixed16(slot + 4);
  }
  return record;
}

SystemRecord RecordFromFile(const unsigned char* data, std::size_t size) {
  RecordImage image{};
  // Copies at most one record. A file of 24 bytes fills the image up to offset 23, so
  // message_count at 24 decodes as 0; of a file of 1000 bytes the last 80 are ignored.
  std::copy(data, data + std::min(size, kRecordSize), image.begin());
  return DecodeRecord(image);
}

}  // namespace setup
