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

inline void EncodeFixed32(unsigned char* dst, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) dst[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFFu);
}

inline std::uint32_t DecodeFixed32(const unsigned char* src) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | src[i];
  return value;
}

inline void EncodeFixed64(unsigned char* dst, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) dst[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFFu);
}

inline std::uint64_t DecodeFixed64(const unsigned char* src) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | src[i];
  return value;
}

}  // namespace common
