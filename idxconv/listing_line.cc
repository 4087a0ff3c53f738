/*
 * Builds the four text tables that ListingLine indexes with bits of the date and time words. Every
 * bit pattern has an entry, even month 0 or hour 31, so lookups need no range check. Shorter
 * entries end in spaces, which ListingLine's next store covers.
 */
#include "idxconv/listing_line.h"

namespace idxconv::listing_tables {

namespace {

// Takes the last digit itself, so Digit(143 / 10) gives '4'.
constexpr char Digit(unsigned value) { return static_cast<char>('0' + value % 10); }

constexpr std::array<std::array<char, 8>, 512> MonthDays() {
  std::array<std::array<char, 8>, 512> table{};
  for (unsigned bits = 0; bits < table.size(); ++bits) {
    const unsigned month = bits >> 5;
    const unsigned day = bits & 0x1Fu;
    // Index 57, month 1 and day 25, gives "01-25-" and two padding spaces.
    table[bits] = {Digit(month / 10), Digit(month), '-', Digit(day / 10),
                   Digit(day),        '-',          ' ', ' '};
  }
  return table;
}

constexpr std::array<std::array<char, 4>, 64> Years() {
  std::array<std::array<char, 4>, 64> table{};
  for (unsigned bits = 0; bits < table.size(); ++bits) {
    const unsigned year = bits + 80;
    // ListingLine derives the piece's length from this same bound, so the two must agree.
    if (bits >= kFirstLongYear) {
      table[bits] = {Digit(year / 100), Digit(year / 10), Digit(year), ' '};
    } else {
      table[bits] = {Digit(year / 10), Digit(year), ' ', ' '};
    }
  }
  return table;
}

constexpr std::array<std::array<char, 4>, 32> Hours() {
  std::array<std::array<char, 4>, 32> table{};
  for (unsigned hour = 0; hour < table.size(); ++hour) {
    if (hour >= kFirstLongHour) {
      table[hour] = {Digit(hour / 10), Digit(hour), ':', ' '};
    } else {
      table[hour] = {Digit(hour), ':', ' ', ' '};
    }
  }
  return table;
}

constexpr std::array<std::array<char, 4>, 64> Minutes() {
  std::array<std::array<char, 4>, 64> table{};
  for (unsigned minute = 0; minute < table.size(); ++minute) {
    // All four characters count: the line ends here, without padding.
    table[minute] = {Digit(minute / 10), Digit(minute), '\r', '\n'};
  }
  return table;
}

}  // namespace

// Made when the program is compiled.
constinit const std::array<std::array<char, 8>, 512> kMonthDays = MonthDays();
constinit const std::array<std::array<char, 4>, 64> kYears = Years();
constinit const std::array<std::array<char, 4>, 32> kHours = Hours();
constinit const std::array<std::array<char, 4>, 64> kMinutes = Minutes();

}  // namespace idxconv::listing_tables
