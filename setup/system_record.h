// The board's system record: the one 920-byte record of "ZIBBA.SYS".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/board_layout.h"

namespace setup {

inline constexpr std::size_t kRecordSize = common::kSystemRecordSize;
inline constexpr std::size_t kTopicCount = 16;
inline constexpr std::size_t kEventCount = 35;
inline constexpr std::size_t kTextFieldSize = 80;

// A topic: name and description, each NUL-terminated when shorter than its
// field and without a NUL when it fills it. A name starting with NUL marks
// the slot as free.
struct TopicSlot {
  std::array<unsigned char, 8> name{};
  std::array<unsigned char, 24> description{};
  bool operator==(const TopicSlot&) const = default;
};
inline constexpr std::size_t kTopicSlotSize = 32;

// An event at a time of day.
struct EventSlot {
  std::uint8_t options = 0;  // bit 0: the o option
  std::uint8_t type = 0;     // 'A' to 'X'
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint16_t param = 0;
  bool operator==(const EventSlot&) const = default;
};
inline constexpr std::size_t kEventSlotSize = 6;

using TextField = std::array<unsigned char, kTextFieldSize>;

struct SystemRecord {
  std::uint16_t carried0 = 0;
  std::uint16_t carried2 = 0;
  std::uint16_t carried4 = 0;
  std::uint16_t carried6 = 0;
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t time_limit = 0;
  std::uint16_t k_limit = 0;
  std::uint16_t carried18 = 0;
  std::uint16_t carried20 = 0;
  std::uint16_t callers = 0;
  std::uint16_t message_count = 0;
  std::uint16_t message_size = 0;
  std::array<TopicSlot, kTopicCount> topics{};
  std::uint16_t max_baud = 0;
  TextField modem_string{};
  std::uint16_t cd_bit = 0;
  std::uint16_t io_port = 0;
  std::uint16_t dial_tries = 0;
  std::uint16_t connect_t = 0;
  std::array<EventSlot, kEventCount> events{};
  TextField file_prefix{};
  bool operator==(const SystemRecord&) const = default;
};

// A word of the record and where the image holds it.
struct WordAt {
  std::size_t offset;
  std::uint16_t SystemRecord::*member;
};

// The words that setup keeps from the old record for the board; no line of
// the startup file sets them.
inline constexpr WordAt kCarriedWords[] = {
    {0, &SystemRecord::carried0}, {2, &SystemRecord::carried2},   {4, &SystemRecord::carried4},
    {6, &SystemRecord::carried6}, {18, &SystemRecord::carried18}, {20, &SystemRecord::carried20},
};

// Where the two tables lie in the image.
inline constexpr std::size_t kTopicsOffset = 28;
inline constexpr std::size_t kEventsOffset = 630;

// The carried words of a system file that is being made.
SystemRecord CarriedForNewFile();

// The record with its carried words and nothing else.
SystemRecord CarriedOnly(const SystemRecord& record);

// Stores a NUL-terminated text at the start of a field with its NUL; the bytes
// after that NUL keep what they held. The text must be shorter than the field.
void StoreText(TextField& field, const unsigned char* text);

}  // namespace setup

namespace setup {

// What one setup run builds: the record, and beside it the number of event
// lines accepted so far (never stored in the file).
struct BoardSettings {
  SystemRecord record;
  std::size_t event_count = 0;
  bool operator==(const BoardSettings&) const = default;
};

}  // namespace setup
