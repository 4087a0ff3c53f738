// The two tables of the system record: "topic" lines fill the 16 topic slots,
// "event" lines the 35 event slots.
#pragma once

#include "setup/line_messages.h"
#include "setup/system_record.h"

namespace setup {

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
