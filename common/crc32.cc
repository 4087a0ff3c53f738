#include "common/crc32.h"

#include <array>
#include <cstddef>

#include "common/coding.h"

namespace common {

namespace {

// Eight tables, by which the CRC takes eight bytes a step ("slicing by
// eight"): table 0 is the CRC of one byte, table k of that byte followed by
// k zero bytes.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][i] = c;
  }
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint32_t before = tables[k - 1][i];
      tables[k][i] = (before >> 8) ^ tables[0][before & 0xFFu];
    }
  }
  return tables;
}

constinit const Tables kTables = MakeTables();

}  // namespace

std::uint32_t Crc32(std::span<const unsigned char> data, std::uint32_t crc) {
  crc = ~crc;
  const unsigned char* p = data.data();
  std::size_t left = data.size();
  for (; left >= 8; left -= 8, p += 8) {
    // The bytes are taken as little-endian words whatever the processor's
    // order, so the value is the same everywhere.
    const std::uint32_t low = DecodeFixed32(p) ^ crc;
    const std::uint32_t high = DecodeFixed32(p + 4);
    crc = kTables[7][low & 0xFFu] ^ kTables[6][(low >> 8) & 0xFFu] ^
          kTables[5][(low >> 16) & 0xFFu] ^ kTables[4][low >> 24] ^ kTables[3][high & 0xFFu] ^
          kTables[2][(high >> 8) & 0xFFu] ^ kTables[1][(high >> 16) & 0xFFu] ^
          kTables[0][high >> 24];
  }
  for (; left > 0; --left, ++p) crc = kTables[0][(crc ^ *p) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}

}  // namespace common
