// CRC-32 (the polynomial of zip and Ethernet), by which a journal entry
// tells a whole write from a torn one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace common {

// The CRC of `size` bytes, continuing from `crc` (0 to start).
std::uint32_t Crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0);

}  // namespace common
