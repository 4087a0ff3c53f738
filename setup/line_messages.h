// What setup says of a startup-file line that it does not apply: one
// enumerator a message, the texts in one table.
#pragma once

namespace setup {

enum class LineMessage {
  kApplied,  // no message: the line was applied
  kIncompleteCommand,
  kNotACommand,
  kTextTooLong,
  kTooManyTopics,
  kTooManyEvents,
  kHourOutOfRange,
  kMinuteOutOfRange,
  kEventTypeOutOfRange,
};

// The message as setup prints it; "" for kApplied.
const char* MessageText(LineMessage message);

}  // namespace setup
