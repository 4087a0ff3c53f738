#include "setup/system_record.h"

#include <algorithm>
#include <cstring>

#include "common/coding.h"
#include "setup/keywords.h"

namespace setup {

namespace {

using common::DecodeFixed16;
using common::EncodeFixed16;

// Offsets of the fields in the image.
constexpr std::size_t kCarried0Offset = 0;
constexpr std::size_t kCarried2Offset = 2;
constexpr std::size_t kCarried4Offset = 4;
constexpr std::size_t kCarried6Offset = 6;
constexpr std::size_t kZoneOffset = 8;
constexpr std::size_t kNetOffset = 10;
constexpr std::size_t kNodeOffset = 12;
constexpr std::size_t kTimeLimitOffset = 14;
constexpr std::size_t kKLimitOffset = 16;
constexpr std::size_t kCarried18Offset = 18;
constexpr std::size_t kCarried20Offset = 20;
constexpr std::size_t kCallersOffset = 22;
constexpr std::size_t kMessageCountOffset = 24;
constexpr std::size_t kMessageSizeOffset = 26;
constexpr std::size_t kTopicsOffset = 28;
constexpr std::size_t kMaxBaudOffset = kTopicsOffset + kTopicCount * kTopicSlotSize;
constexpr std::size_t kModemStringOffset = kMaxBaudOffset + 2;
constexpr std::size_t kCdBitOffset = kModemStringOffset + kTextFieldSize;
constexpr std::size_t kIoPortOffset = kCdBitOffset + 2;
constexpr std::size_t kDialTriesOffset = kIoPortOffset + 2;
constexpr std::size_t kConnectTimeOffset = kDialTriesOffset + 2;
constexpr std::size_t kEventsOffset = kConnectTimeOffset + 2;
constexpr std::size_t kFilePrefixOffset = kEventsOffset + kEventCount * kEventSlotSize;

static_assert(kMaxBaudOffset == 540 && kModemStringOffset == 542 && kCdBitOffset == 622);
static_assert(kEventsOffset == 630 && kFilePrefixOffset == 840);
static_assert(kFilePrefixOffset + kTextFieldSize == kRecordSize);

// One table drives both directions for the words.
struct WordField {
  std::size_t offset;
  std::uint16_t SystemRecord::*field;
};

constexpr WordField kWords[] = {
    {kCarried0Offset, &SystemRecord::carried0},
    {kCarried2Offset, &SystemRecord::carried2},
    {kCarried4Offset, &SystemRecord::carried4},
    {kCarried6Offset, &SystemRecord::carried6},
    {kZoneOffset, &SystemRecord::zone},
    {kNetOffset, &SystemRecord::net},
    {kNodeOffset, &SystemRecord::node},
    {kTimeLimitOffset, &SystemRecord::time_limit},
    {kKLimitOffset, &SystemRecord::k_limit},
    {kCarried18Offset, &SystemRecord::carried18},
    {kCarried20Offset, &SystemRecord::carried20},
    {kCallersOffset, &SystemRecord::callers},
    {kMessageCountOffset, &SystemRecord::message_count},
    {kMessageSizeOffset, &SystemRecord::message_size},
    {kMaxBaudOffset, &SystemRecord::max_baud},
    {kCdBitOffset, &SystemRecord::cd_bit},
    {kIoPortOffset, &SystemRecord::io_port},
    {kDialTriesOffset, &SystemRecord::dial_tries},
    {kConnectTimeOffset, &SystemRecord::connect_t},
};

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
  for (const WordField& word : kWords) EncodeFixed16(p + word.offset, record.*word.field);
  for (std::size_t i = 0; i < kTopicCount; ++i) {
    unsigned char* slot = p + kTopicsOffset + i * kTopicSlotSize;
    PutBytes(slot, record.topics[i].name);
    PutBytes(slot + 8, record.topics[i].description);
  }
  PutBytes(p + kModemStringOffset, record.modem_string);
  for (std::size_t i = 0; i < kEventCount; ++i) {
    unsigned char* slot = p + kEventsOffset + i * kEventSlotSize;
    const EventSlot& event = record.events[i];
    slot[0] = event.options;
    slot[1] = event.type;
    slot[2] = event.hour;
    slot[3] = event.minute;
    EncodeFixed16(slot + 4, event.param);
  }
  PutBytes(p + kFilePrefixOffset, record.file_prefix);
  return image;
}

SystemRecord DecodeRecord(const RecordImage& image) {
  SystemRecord record;
  const unsigned char* p = image.data();
  for (const WordField& word : kWords) record.*word.field = DecodeFixed16(p + word.offset);
  for (std::size_t i = 0; i < kTopicCount; ++i) {
    const unsigned char* slot = p + kTopicsOffset + i * kTopicSlotSize;
    GetBytes(record.topics[i].name, slot);
    GetBytes(record.topics[i].description, slot + 8);
  }
  GetBytes(record.modem_string, p + kModemStringOffset);
  for (std::size_t i = 0; i < kEventCount; ++i) {
    const unsigned char* slot = p + kEventsOffset + i * kEventSlotSize;
    EventSlot& event = record.events[i];
    event.options = slot[0];
    event.type = slot[1];
    event.hour = slot[2];
    event.minute = slot[3];
    event.param = DecodeFixed16(slot + 4);
  }
  GetBytes(record.file_prefix, p + kFilePrefixOffset);
  return record;
}

SystemRecord RecordFromFile(const unsigned char* data, std::size_t size) {
  RecordImage image{};
  std::copy(data, data + std::min(size, kRecordSize), image.begin());
  return DecodeRecord(image);
}

SystemRecord CarriedForNewFile() {
  SystemRecord record;
  record.carried20 = 1;
  return record;
}

void SetDefaults(SystemRecord& record) {
  SystemRecord fresh;
  fresh.carried0 = record.carried0;
  fresh.carried2 = record.carried2;
  fresh.carried4 = record.carried4;
  fresh.carried6 = record.carried6;
  fresh.carried18 = record.carried18;
  fresh.carried20 = record.carried20;
  for (const KeywordRow& row : kKeywords) {
    if (row.TakesNumber()) fresh.*row.number = row.default_number;
    if (row.TakesText() && row.default_text[0] != '\0') {
      StoreText(fresh.*row.text, reinterpret_cast<const unsigned char*>(row.default_text));
    }
  }
  record = fresh;
}

void StoreText(TextField& field, const unsigned char* text) {
  std::size_t i = 0;
  while (i + 1 < field.size() && text[i] != 0) {
    field[i] = text[i];
    ++i;
  }
  field[i] = 0;
}

}  // namespace setup
