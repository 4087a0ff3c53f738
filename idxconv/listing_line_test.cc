#include "idxconv/listing_line.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "idxconv/index_records.h"

namespace idxconv {
namespace {

// The line as printf formats the fields of the packed words: month, day
// and year since 1980 of the date, hour and minute of the time.
std::string Formatted(std::uint16_t date, std::uint16_t time) {
  std::array<char, kMaxListingLine + 1> text{};
  const int length = std::snprintf(text.data(), text.size(), "%02u-%02u-%02u %u:%02u\r\n",
                                   (date >> 5) & 0x0Fu, date & 0x1Fu, ((date >> 9) & 0x3Fu) + 80u,
                                   (time >> 11) & 0x1Fu, (time >> 5) & 0x3Fu);
  return std::string(text.data(), static_cast<std::size_t>(length));
}

// The line from the tables, written into a buffer of sentinels: none after
// the end may change.
std::string FromTables(std::uint16_t date, std::uint16_t time) {
  std::array<char, kMaxListingLine + 8> buffer;
  buffer.fill('#');
  std::array<unsigned char, common::kIndexRecordSize> record{};
  common::EncodeFixed16(record.data() + common::kDateOffset, date);
  common::EncodeFixed16(record.data() + common::kTimeOffset, time);
  char* end = ListingLine(buffer.data(), record.data());
  const auto size = static_cast<std::size_t>(end - buffer.data());
  EXPECT_LE(size, kMaxListingLine);
  EXPECT_EQ(std::string(end, buffer.data() + buffer.size()),
            std::string(buffer.size() - size, '#'));
  return std::string(buffer.data(), end);
}

// Every date word with times of the shortest and the longest line, and every
// time word with dates of either; the pairing of each word with a spread
// partner mixes the rest.
TEST(ListingLine, GivesTheFormattedBytesForEveryDateAndEveryTime) {
  const std::array<std::uint16_t, 3> times = {0x0000, 0xFFFF, 0x4A5F};  // 0:00, 31:63, 9:18
  const std::array<std::uint16_t, 3> dates = {0x0000, 0xFFFF, 0x2C21};  // 80, 143, 102
  for (unsigned word = 0; word <= 0xFFFF; ++word) {
    const auto w = static_cast<std::uint16_t>(word);
    const auto partner = static_cast<std::uint16_t>(word * 40503u);
    for (const std::uint16_t time : times) {
      ASSERT_EQ(FromTables(w, time), Formatted(w, time)) << "date " << word << " time " << time;
    }
    for (const std::uint16_t date : dates) {
      ASSERT_EQ(FromTables(date, w), Formatted(date, w)) << "date " << date << " time " << word;
    }
    ASSERT_EQ(FromTables(w, partner), Formatted(w, partner)) << word;
  }
}

TEST(ListingLine, OddValuesAsTheyAre) {
  EXPECT_EQ(FromTables(0x1039, 0x70A0), "01-25-88 14:05\r\n");
  EXPECT_EQ(FromTables(0x0000, 0x0000), "00-00-80 0:00\r\n");
  EXPECT_EQ(FromTables(0xFFFF, 0xFFFF), "15-31-143 31:63\r\n");
}

}  // namespace
}  // namespace idxconv
