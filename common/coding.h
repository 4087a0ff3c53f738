// Little-endian codecs for the board's file formats. Every word in every file
// of the board is stored low byte first; these helpers are the only place that
// knows it. They check nothing: callers index within fixed-size images.
#pragma once

#include <cstdint>

namespace common {

inline void EncodeFixed16(unsigned char* dst, std::uint16_t value) {
  dst[0] = static_cast<unsigned char>(value & 0xFFu);
  dst[1] = static_cast<unsigned char>((value >> 8) & 0xFFu);
}

inline std::uint16_t DecodeFixed16(const unsigned char* src) {
  return static_cast<std::uint16_t>(static_cast<unsigned>(src[0]) |
                                    (static_cast<unsigned>(src[1]) << 8));
}

}  // namespace common
