// The two tables of the system record: "topic" lines fill the 16 topic slots,
// "event" lines the 35 event slots.
#pragma once

#include <cstdint>
#include <string>

#include "setup/line_messages.h"
#include "setup/system_record.h"

namespace setup {

// What an event line may give: an hour of 0 to 23, a minute of 0 to 59, a
// type A to X, and the o option.
inline constexpr unsigned kLastHour = 23;
inline constexpr unsigned kLastMinute = 59;
constexpr bool IsEventType(unsigned char c) { return c >= 'A' && c <= 'X'; }
inline constexpr std::uint8_t kOptionO = 1;

// The event as a line gives it, from the time word on: "2:30 60 A o".
std::string EventText(const EventSlot& slot);

// A "topic" line: `value` is the lower-cased name word, `rest` the line from
// the name word on. Returns kApplied or kTooManyTopics.
LineMessage ApplyTopic(BoardSettings& settings, const unsigned char* value, unsigned char* rest);

// An "event" line: `rest` is the line from the time word on. Returns
// kApplied, kTooManyEvents or the message of the first check that failed.
LineMessage ApplyEvent(BoardSettings& settings, unsigned char* rest);

// Fills the slot from the event line, storing each field before its check.
// Returns kApplied when the event is valid, else the message of the failed
// check.
LineMessage ParseEvent(EventSlot& slot, unsigned char* text);

// Clears the slot after the accepted events, which a rejected last event
// line may have partly written.
void ClearRejectedEvent(BoardSettings& settings);

}  // namespace setup
