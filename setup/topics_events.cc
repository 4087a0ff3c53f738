/*
 * Turns topic and event lines into slots of the system record. A topic takes the first slot whose
 * name is empty. An event is parsed into the slot at the running count, which moves on when the
 * whole line passes, so a rejected event can leave bytes there until another event or
 * ClearRejectedEvent overwrites them.
 */
#include "setup/topics_events.h"

#include "common/ascii.h"
#include "setup/startup_words.h"

namespace setup {

namespace {

template <std::size_t N>
void CopyPadded(std::array<unsigned char, N>& field, const unsigned char* text) {
  // A text of N or more bytes fills the field with no closing zero, so the width alone ends it.
  std::size_t i = 0;
  for (; i < N && text[i] != 0; ++i) field[i] = text[i];
  for (; i < N; ++i) field[i] = 0;
}

}  // namespace

LineMessage ApplyTopic(BoardSettings& settings, const unsigned char* value, unsigned char* rest) {
  for (TopicSlot& slot : settings.record.topics) {
    if (slot.name[0] != 0) continue;
    CopyPadded(slot.name, value);
    CopyPadded(slot.description, NextWord(rest));
    return LineMessage::kApplied;
  }
  return LineMessage::kTooManyTopics;
}

LineMessage ApplyEvent(BoardSettings& settings, unsigned char* rest) {
  if (settings.event_count >= kEventCount) return LineMessage::kTooManyEvents;
  const LineMessage message = ParseEvent(settings.record.events[settings.event_count], rest);
  if (message == LineMessage::kApplied) ++settings.event_count;
  return message;
}

LineMessage ParseEvent(EventSlot& slot, unsigned char* text) {
  const std::uint16_t hour = DecimalValue(text);
  slot.hour = static_cast<std::uint8_t>(hour & 0xFFu);
  if (hour > kLastHour) return LineMessage::kHourOutOfRange;

  // Steps over the hour's digits to look for a colon; in "12.30 5 A" the dot is none, and the
  // minute stays 0.
  unsigned char* p = text;
  while (common::IsDigit(*p)) ++p;
  std::uint16_t minute = 0;
  if (*p == ':') {
    ++p;
    minute = DecimalValue(p);
  }
  slot.minute = static_cast<std::uint8_t>(minute & 0xFFu);
  if (minute > kLastMinute) return LineMessage::kMinuteOutOfRange;

  p = NextWord(p);
  slot.param = DecimalValue(p);

  p = NextWord(p);
  const unsigned char type = common::ToUpper(*p);
  slot.type = type;
  if (!IsEventType(type)) return LineMessage::kEventTypeOutOfRange;

  p = NextWord(p);
  LowerCase(p);
  // Runs after all the checks, so a rejected line leaves no option bit for the slot's next event
  // to inherit through |=.
  for (; *p != 0; ++p) {
    if (*p == 'o') slot.options |= kOptionO;
  }
  return LineMessage::kApplied;
}

std::string EventText(const EventSlot& slot) {
  std::string text = std::to_string(slot.hour) + (slot.minute < 10 ? ":0" : ":") +
                     std::to_string(slot.minute) + " " + std::to_string(slot.param) + " " +
                     static_cast<char>(slot.type);
  if ((slot.options & kOptionO) != 0) text += " o";
  return text;
}

void ClearRejectedEvent(BoardSettings& settings) {
  if (settings.event_count < kEventCount)
    settings.record.events[settings.event_count] = EventSlot{};
}

}  // namespace setup
