// Reference images of the board's files, written out by hand from the
// record layout, for comparing what the programs produce.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The system record of a new file with no startup file.
inline std::vector<unsigned char> DefaultSystemImage() {
  std::vector<unsigned char> image(920, 0);
  auto put = [&image](std::size_t offset, std::vector<unsigned char> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) image[offset + i] = bytes[i];
  };
  put(14, {0x3C, 0x00});
  put(16, {0x64, 0x00});
  put(20, {0x01, 0x00});
  put(22, {0x64, 0x00});
  put(24, {0x32, 0x00});
  put(26, {0x00, 0x08});
  put(540, {0xB0, 0x04});
  const std::string modem = "ATX1E0V0M0S0=0";
  put(542, std::vector<unsigned char>(modem.begin(), modem.end()));
  put(622, {0x80, 0x00});
  put(626, {0x0A, 0x00});
  put(628, {0x01, 0x00});
  return image;
}

inline void PutWord(std::vector<unsigned char>& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<unsigned char>(value & 0xFF);
  bytes[offset + 1] = static_cast<unsigned char>(value >> 8);
}

inline std::uint16_t GetWord(const std::vector<unsigned char>& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// True when `index` is as long as `before` and each of its 120-byte records
// (and a trailing piece) is wholly as in `before` or wholly as in `after`.
inline bool EveryRecordWhole(const std::vector<unsigned char>& index,
                             const std::vector<unsigned char>& before,
                             const std::vector<unsigned char>& after) {
  constexpr std::ptrdiff_t kRecord = 120;
  if (index.size() != before.size() || after.size() != before.size()) return false;
  const auto size = static_cast<std::ptrdiff_t>(index.size());
  for (std::ptrdiff_t at = 0; at < size; at += kRecord) {
    const auto record = index.begin() + at;
    const auto end = record + std::min(kRecord, size - at);
    if (!std::equal(record, end, before.begin() + at) &&
        !std::equal(record, end, after.begin() + at)) {
      return false;
    }
  }
  return true;
}

}  // namespace testing_support
