/*
 * Checks event and topic lines at two levels. The ParseEvent table calls the parser directly and
 * compares the message and each slot field, also for rejected lines, whose partly written slots
 * are part of the contract. The other tests send whole startup texts through Read and compare the
 * console output and the resulting record, which brings in line numbers, slot counting and the
 * clearing after a rejected last line.
 */
#include "setup/topics_events.h"

#include <gtest/gtest.h>

#include "setup/startup_reader.h"
#include "tests/support/mem_file_system.h"
#include "tests/support/startup_text.h"
#include "tests/support/string_console.h"

namespace setup {
namespace {

using ReadResult = testing_support::StartupResult;
using testing_support::Report;

ReadResult Read(const std::string& text) { return testing_support::ReadStartupText(text); }

bool SameSlot(const EventSlot& a, const EventSlot& b) {
  return a.options == b.options && a.type == b.type && a.hour == b.hour && a.minute == b.minute &&
         a.param == b.param;
}

TEST(ParseEventTest, Table) {
  struct Case {
    const char* text;  // the line from the time word on
    const char* message;
    EventSlot slot;  // options, type, hour, minute, param
  };
  // Numbers are cut to the width of their field: hour 256 is stored as 0, minute 300 as 300 - 256
  // = 44, and parameter 65536 as 0. A failed check ends the parse, so "25:99 5 Z" leaves its
  // minute 0. In "12:30 A" the A is read as the parameter, worth 0, and the type is then the zero
  // that ends the text. In "12:30 5 Ao" the o belongs to the type word and sets no option.
  const Case cases[] = {
      {"12:30 5 A", "", {0, 'A', 12, 30, 5}},
      {"7 100 d o", "", {1, 'D', 7, 0, 100}},
      {"23:59,65535,X,Only", "", {1, 'X', 23, 59, 65535}},
      {"6:00 2 B xyz", "", {0, 'B', 6, 0, 2}},
      {"12:30 5 Ao", "", {0, 'A', 12, 30, 5}},
      {"12.30 5 A", "", {0, 'A', 12, 0, 5}},
      {":45 1 D", "", {0, 'D', 0, 45, 1}},
      {"9:15 65536 b", "", {0, 'B', 9, 15, 0}},
      {"0:0 0 x O o", "", {1, 'X', 0, 0, 0}},
      {"24 5 A", "Hour must be 0 to 23", {0, 0, 24, 0, 0}},
      {"256 5 A", "Hour must be 0 to 23", {0, 0, 0, 0, 0}},
      {"25:99 5 Z", "Hour must be 0 to 23", {0, 0, 25, 0, 0}},
      {"12:60 5 A", "Minute must be 0 to 59", {0, 0, 12, 60, 0}},
      {"12:300 5 A", "Minute must be 0 to 59", {0, 0, 12, 44, 0}},
      {"12:30 5 Y", "Event types must be A - X", {0, 'Y', 12, 30, 5}},
      {"12:30 5 7", "Event types must be A - X", {0, '7', 12, 30, 5}},
      {"12:30 5 \xC1", "Event types must be A - X", {0, 0xC1, 12, 30, 5}},
      {"12:30 A", "Event types must be A - X", {0, 0, 12, 30, 0}},
      {"12:30", "Event types must be A - X", {0, 0, 12, 30, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // ParseEvent lower-cases the option words in place, so it needs a writable copy of the
    // literal.
    std::string text = c.text;
    EventSlot slot;
    EXPECT_STREQ(MessageText(ParseEvent(slot, reinterpret_cast<unsigned char*>(text.data()))),
                 c.message);
    EXPECT_TRUE(SameSlot(slot, c.slot))
        << int(slot.options) << " " << int(slot.type) << " " << int(slot.hour) << " "
        << int(slot.minute) << " " << slot.param;
  }
}

TEST(EventLinesTest, RejectedLinesAreReportedAsWrittenAndUseNoSlot) {
  const ReadResult result = Read("event 12:30 5 Y O\nEvent 7 100 d\nevent\n");
  EXPECT_EQ(result.output, Report("Event types must be A - X", 1, "event 12:30 5 Y O") +
                               Report("Incomplete command", 3, "event"));
  EXPECT_EQ(result.settings.event_count, 1u);
  // The rejected first line did not move the count, so the second line's event takes slot 0 and
  // overwrites what was left there.
  EXPECT_TRUE(SameSlot(result.settings.record.events[0], EventSlot{0, 'D', 7, 0, 100}));
  EXPECT_TRUE(SameSlot(result.settings.record.events[1], EventSlot{}));
}

TEST(EventLinesTest, ARejectedLastLineLeavesItsSlotZero) {
  const ReadResult result = Read("event 1:02 3 C\nevent 12:30 5 Y\n");
  EXPECT_EQ(result.settings.event_count, 1u);
  // The rejected line had already stored 12, 30, 5 and 'Y' in slot 1 before its type check failed;
  // the slot must read as zeros once the text is done.
  EXPECT_TRUE(SameSlot(result.settings.record.events[1], EventSlot{}));
}

TEST(EventLinesTest, ThirtyFiveFitAndTheRestAreTooMany) {
  std::string text;
  // The remainder is 3 for i = 3, 11, 19, 27 and 35, so 5 of the 40 lines fail and the other 35
  // fill the table exactly.
  for (int i = 0; i < 40; ++i) {
    // Five lines fail their hour check and cost no slot.
    text += i % 8 == 3 ? "event 99 1 A\n"
                       : "event " + std::to_string(i % 24) + ":05 " + std::to_string(i) + " b\n";
  }
  ReadResult result = Read(text);
  std::string expected;
  for (int line = 4; line <= 36; line += 8) {
    expected += Report("Hour must be 0 to 23", line, "event 99 1 A");
  }
  EXPECT_EQ(result.output, expected);
  EXPECT_EQ(result.settings.event_count, 35u);
  // The parameter is i, so the last slot holds that of the last line, 39.
  EXPECT_EQ(result.settings.record.events[34].param, 39);

  text += "event 1 1 a\nevent 99 1 A\n";
  result = Read(text);
  expected +=
      Report("Too many EVENTS", 41, "event 1 1 a") + Report("Too many EVENTS", 42, "event 99 1 A");
  EXPECT_EQ(result.output, expected);
}

TEST(TopicLinesTest, Table) {
  struct Case {
    std::string line;
    std::string name;
    std::string description;
  };
  // Names are cut or zero-filled to 8 bytes and descriptions to 24. The description is the rest of
  // the line, with its inner and trailing separators kept, but ends before the blank and semicolon
  // of a comment. Expected texts with zeros are built with an explicit length, since a plain
  // literal would end at the first zero.
  const Case cases[] = {
      {"topic general General discussion", std::string("general\0", 8),
       std::string("General discussion") + std::string(6, '\0')},
      {"topic Technical Technical talk about computers", "technica", "Technical talk about com"},
      {"topic Local", std::string("local\0\0\0", 8), std::string(24, '\0')},
      {"topic news,Area news ; local news", std::string("news\0\0\0\0", 8),
       std::string("Area news") + std::string(15, '\0')},
      {"topic a  b\t\tc,,d  ", std::string("a\0\0\0\0\0\0\0", 8),
       std::string("b\t\tc,,d  ") + std::string(15, '\0')},
      {"topic ABCDEFGH " + std::string(30, 'D'), "abcdefgh", std::string(24, 'D')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ReadResult result = Read(c.line);
    EXPECT_EQ(result.output, "");
    const TopicSlot& slot = result.settings.record.topics[0];
    EXPECT_EQ(std::string(slot.name.begin(), slot.name.end()), c.name);
    EXPECT_EQ(std::string(slot.description.begin(), slot.description.end()), c.description);
  }
}

TEST(TopicLinesTest, SixteenSlotsInLineOrderThenTooMany) {
  std::string text;
  for (int i = 0; i < 17; ++i)
    text += "topic t" + std::to_string(i) + " about " + std::to_string(i) + "\nnode 3\n";
  const ReadResult result = Read(text);
  EXPECT_EQ(result.output, Report("Too many TOPICs", 33, "topic t16 about 16"));
  for (int i = 0; i < 16; ++i) {
    const std::string name = "t" + std::to_string(i);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(result.settings.record.topics[i].name.data()),
                    name.size()),
        name);
  }
  EXPECT_EQ(result.settings.record.node, 3);
}

}  // namespace
}  // namespace setup
