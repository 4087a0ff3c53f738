// The listing line of a record, "01-25-88 14:05\r\n", made from tables of
// fixed-width text indexed by the bits of the date and time words, without
// any general number formatting: the listing of every record of the index is
// what a run that has nothing to convert spends its time on, so the line is
// made inline where the records are listed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/board_layout.h"
#include "common/coding.h"

namespace idxconv {

namespace listing_tables {

// "MM-DD-" for the low nine bits of a date (day in bits 0 to 4, month in 5 to
// 8), padded to eight characters so that one store writes it.
extern const std::array<std::array<char, 8>, 512> kMonthDays;
// The year and the space after it, for bits 9 to 14 of a date: 80 to 143;
// four characters from 100 (bits 20) on, three before.
extern const std::array<std::array<char, 4>, 64> kYears;
inline constexpr unsigned kFirstLongYear = 20;
// The hour and its colon, for bits 11 to 15 of a time: 0 to 31; three
// characters from 10 on, two before.
extern const std::array<std::array<char, 4>, 32> kHours;
inline constexpr unsigned kFirstLongHour = 10;
// The minute and the line end, for bits 5 to 10 of a time: 00 to 63.
extern const std::array<std::array<char, 4>, 64> kMinutes;

}  // namespace listing_tables

// Writes the line of a record at `out`: of its packed date word, month, day
// and year ("%02u-%02d-%02u"), a space, of its time word, hour and minute
// ("%d:%02d"), CR LF. Returns the end of the line, at most 17 characters on;
// nothing at or after the end is written.
inline char* ListingLine(char* out, const unsigned char* record) {
  using namespace listing_tables;
  const std::uint16_t date = common::DecodeFixed16(record + common::kDateOffset);
  const std::uint16_t time = common::DecodeFixed16(record + common::kTimeOffset);
  const unsigned year = (date >> 9) & 0x3Fu;
  const unsigned hour = time >> 11;
  // The lengths come from the words themselves, not from the tables, so
  // that one line's end waits for no load of the line before.
  const std::size_t year_size = 3 + static_cast<std::size_t>(year >= kFirstLongYear);
  const std::size_t hour_size = 2 + static_cast<std::size_t>(hour >= kFirstLongHour);
  // Each piece is stored whole and the next one over its padding; the line
  // is at least 15 characters, so no store reaches past its end.
  std::memcpy(out, kMonthDays[date & 0x1FFu].data(), 8);
  std::memcpy(out + 6, kYears[year].data(), 4);
  out += 6 + year_size;
  std::memcpy(out, kHours[hour].data(), 4);
  out += hour_size;
  std::memcpy(out, kMinutes[(time >> 5) & 0x3Fu].data(), 4);
  return out + 4;
}

}  // namespace idxconv
