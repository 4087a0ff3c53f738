#include "common/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace common {
namespace {

std::vector<unsigned char> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// 0, 1, ... 255, four times over.
std::vector<unsigned char> Counting() {
  std::vector<unsigned char> bytes;
  bytes.reserve(1024);
  for (int i = 0; i < 1024; ++i) bytes.push_back(static_cast<unsigned char>(i & 0xFF));
  return bytes;
}

// The values of zip's CRC-32, as other programs give them: an entry a journal
// wrote is read back with the same value whatever computed it.
TEST(Crc32Test, GivesZipsValues) {
  struct Case {
    std::vector<unsigned char> bytes;
    std::uint32_t crc;
  };
  const Case cases[] = {
      {{}, 0x00000000u},
      {Bytes("123456789"), 0xCBF43926u},
      {Bytes("The quick brown fox jumps over the lazy dog"), 0x414FA339u},
      {std::vector<unsigned char>(32, 0x00), 0x190A55ADu},
      {std::vector<unsigned char>(32, 0xFF), 0xFF6CAB0Bu},
      {Counting(), 0xB70B4C26u},
  };
  for (const Case& c : cases) EXPECT_EQ(Crc32(c.bytes), c.crc) << c.bytes.size() << " bytes";
}

// Taken in two pieces, split anywhere (so that either piece ends off an
// eight-byte step), the bytes give the value of the whole.
TEST(Crc32Test, ContinuesFromAnySplit) {
  const std::vector<unsigned char> counting = Counting();
  const std::span<const unsigned char> whole(counting);
  for (std::size_t split = 0; split <= whole.size(); ++split) {
    EXPECT_EQ(Crc32(whole.subspan(split), Crc32(whole.first(split))), 0xB70B4C26u) << split;
  }
}

}  // namespace
}  // namespace common
