// CRC-32 (the polynomial of zip and Ethernet), by which a journal entry
// tells a whole write from a torn one.
#pragma once

#include <cstdint>
#include <span>

namespace common {

// The CRC of the bytes, continuing from `crc` (0 to start).
std::uint32_t Crc32(std::span<const unsigned char> data, std::uint32_t crc = 0);

}  // namespace common
