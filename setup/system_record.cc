#include "setup/system_record.h"

#include <algorithm>
#include <cstring>

#include "common/coding.h"

namespace setup {

namespace {

using common::DecodeFixed16;
using common::EncodeFixed16;

// Offsets of the fields in the image.
constexpr std::size_t kCarried0 = 0;
constexpr std::size_t kCarried2 = 2;
constexpr std::size_t kCarried4 = 4;
constexpr std::size_t kCarried6 = 6;
constexpr std::size_t kZone = 8;
constexpr std::size_t kNet = 10;
constexpr std::size_t kNode = 12;
constexpr std::size_t kTimeLimit = 14;
constexpr std::size_t kKLimit = 16;
constexpr std::size_t kCarried18 = 18;
constexpr std::size_t kCarried20 = 20;
constexpr std::size_t kCallers = 22;
constexpr std::size_t kMessageCount = 24;
constexpr std::size_t kMessageSize = 26;
constexpr std::size_t kTopics = 28;
constexpr std::size_t kMaxBaud = kTopics + kTopicCount * kTopicSlotSize;
constexpr std::size_t kModemString = kMaxBaud + 2;
constexpr std::size_t kCdBit = kModemString + kTextFieldSize;
constexpr std::size_t kIoPort = kCdBit + 2;
constexpr std::size_t kDialTries = kIoPort + 2;
constexpr std::size_t kConnectT = kDialTries + 2;
constexpr std::size_t kEvents = kConnectT + 2;
constexpr std::size_t kFilePrefix = kEvents + kEventCount * kEventSlotSize;

static_assert(kMaxBaud == 540 && kModemString == 542 && kCdBit == 622);
static_assert(kEvents == 630 && kFilePrefix == 840);
static_assert(kFilePrefix + kTextFieldSize == kRecordSize);

// One table drives both directions for the words.
struct WordField {
  std::size_t offset;
  std::uint16_t SystemRecord::*field;
};

constexpr WordField kWords[] = {
    {kCarried0, &SystemRecord::carried0},
    {kCarried2, &SystemRecord::carried2},
    {kCarried4, &SystemRecord::carried4},
    {kCarried6, &SystemRecord::carried6},
    {kZone, &SystemRecord::zone},
    {kNet, &SystemRecord::net},
    {kNode, &SystemRecord::node},
    {kTimeLimit, &SystemRecord::time_limit},
    {kKLimit, &SystemRecord::k_limit},
    {kCarried18, &SystemRecord::carried18},
    {kCarried20, &SystemRecord::carried20},
    {kCallers, &SystemRecord::callers},
    {kMessageCount, &SystemRecord::message_count},
    {kMessageSize, &SystemRecord::message_size},
    {kMaxBaud, &SystemRecord::max_baud},
    {kCdBit, &SystemRecord::cd_bit},
    {kIoPort, &SystemRecord::io_port},
    {kDialTries, &SystemRecord::dial_tries},
    {kConnectT, &SystemRecord::connect_t},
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
    unsigned char* slot = p + kTopics + i * kTopicSlotSize;
    PutBytes(slot, record.topics[i].name);
    PutBytes(slot + 8, record.topics[i].description);
  }
  PutBytes(p + kModemString, record.modem_string);
  for (std::size_t i = 0; i < kEventCount; ++i) {
    unsigned char* slot = p + kEvents + i * kEventSlotSize;
    const EventSlot& event = record.events[i];
    slot[0] = event.options;
    slot[1] = event.type;
    slot[2] = event.hour;
    slot[3] = event.minute;
    EncodeFixed16(slot + 4, event.param);
  }
  PutBytes(p + kFilePrefix, record.file_prefix);
  return image;
}

SystemRecord DecodeRecord(const RecordImage& image) {
  SystemRecord record;
  const unsigned char* p = image.data();
  for (const WordField& word : kWords) record.*word.field = DecodeFixed16(p + word.offset);
  for (std::size_t i = 0; i < kTopicCount; ++i) {
    const unsigned char* slot = p + kTopics + i * kTopicSlotSize;
    GetBytes(record.topics[i].name, slot);
    GetBytes(record.topics[i].description, slot + 8);
  }
  GetBytes(record.modem_string, p + kModemString);
  for (std::size_t i = 0; i < kEventCount; ++i) {
    const unsigned char* slot = p + kEvents + i * kEventSlotSize;
    EventSlot& event = record.events[i];
    event.options = slot[0];
    event.type = slot[1];
    event.hour = slot[2];
    event.minute = slot[3];
    event.param = DecodeFixed16(slot + 4);
  }
  GetBytes(record.file_prefix, p + kFilePrefix);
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

void set_defaults(SystemRecord& record) {
  SystemRecord fresh;
  fresh.carried0 = record.carried0;
  fresh.carried2 = record.carried2;
  fresh.carried4 = record.carried4;
  fresh.carried6 = record.carried6;
  fresh.carried18 = record.carried18;
  fresh.carried20 = record.carried20;
  fresh.time_limit = 60;
  fresh.k_limit = 100;
  fresh.callers = 100;
  fresh.message_count = 50;
  fresh.message_size = 2048;
  fresh.max_baud = 1200;
  fresh.cd_bit = 0x80;
  fresh.dial_tries = 10;
  fresh.connect_t = 1;
  StoreText(fresh.modem_string, reinterpret_cast<const unsigned char*>("ATX1E0V0M0S0=0"));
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
