/*
 * Turns a LineMessage into its text by using the enumerator's value as an index into a constant
 * array. The compiler checks the order of that array.
 */
#include "setup/line_messages.h"

#include <array>
#include <cstddef>

namespace setup {

namespace {

struct MessageRow {
  LineMessage message;
  const char* text;
};

constexpr auto kMessages = std::to_array<MessageRow>({
    {LineMessage::kApplied, ""},
    {LineMessage::kIncompleteCommand, "Incomplete command"},
    {LineMessage::kNotACommand, "Not a command"},
    {LineMessage::kTextTooLong, "Text must be at most 79 characters"},
    {LineMessage::kTooManyTopics, "Too many TOPICs"},
    {LineMessage::kTooManyEvents, "Too many EVENTS"},
    {LineMessage::kHourOutOfRange, "Hour must be 0 to 23"},
    {LineMessage::kMinuteOutOfRange, "Minute must be 0 to 59"},
    {LineMessage::kEventTypeOutOfRange, "Event types must be A - X"},
});

// Each row stands at the place of its message.
constexpr bool RowsInOrder() {
  // The loop goes over rows, not enumerators: a new enumerator needs its own row at the same
  // position, the last one too, or MessageText would index past the end.
  for (std::size_t i = 0; i < kMessages.size(); ++i) {
    if (static_cast<std::size_t>(kMessages[i].message) != i) return false;
  }
  return true;
}
static_assert(RowsInOrder());

}  // namespace

const char* MessageText(LineMessage message) {
  return kMessages[static_cast<std::size_t>(message)].text;
}

}  // namespace setup
