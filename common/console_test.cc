#include "common/console.h"

#include <gtest/gtest.h>

#include "common/coding.h"

namespace common {
namespace {

TEST(CodingTest, WordsAreLowByteFirst) {
  unsigned char bytes[2];
  EncodeFixed16(bytes, 0x0201);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[1], 0x02);
  const unsigned char high[2] = {0xFF, 0x80};
  EXPECT_EQ(DecodeFixed16(high), 0x80FF);
}

TEST(FormatTest, Conversions) {
  struct Case {
    const char* name;
    std::string expected;
    std::string actual;
  };
  const std::string long_text(230, 'x');
  const Case cases[] = {
      {"text", "Creating file ZIBBA.IDX\r\n", Format("Creating file %s\r\n", {"ZIBBA.IDX"})},
      {"number", "at line 65536", Format("at line %d", {std::int64_t{65536}})},
      {"negative", "-5", Format("%d", {-5})},
      {"zero padded", "01-25-88", Format("%02u-%02d-%02u", {1u, 25, 88u})},
      {"three digits pass the width", "143", Format("%02u", {143u})},
      {"percent", "100%", Format("100%%", {})},
      {"text cut to 200", "\"" + std::string(200, 'x') + "\"", Format("\"%s\"", {long_text})},
      {"text ends at NUL", "ab", Format("%s", {std::string_view("ab\0cd", 5)})},
      {"missing argument", "x  y", Format("x %s y", {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, c.actual);
  }
}

TEST(FormatTest, MessageIsCutTo300Characters) {
  const std::string text(200, 'a');
  const std::string message = Format("%s%s", {text, text});
  EXPECT_EQ(message, std::string(300, 'a'));
}

}  // namespace
}  // namespace common
