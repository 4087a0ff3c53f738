#include "common/console.h"

#include <gtest/gtest.h>

#include "common/coding.h"
#include "common/progress_line.h"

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

// A text in a message: up to its first NUL, at most 200 characters.
TEST(ShownTextTest, Cuts) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"as it is", "ZIBBA.IDX", "ZIBBA.IDX"},
      {"cut to 200", std::string(230, 'x'), std::string(200, 'x')},
      {"exactly 200", std::string(200, 'y'), std::string(200, 'y')},
      {"ends at NUL", std::string("ab\0cd", 5), "ab"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShownText(std::string_view(c.text)), c.shown);
    EXPECT_EQ(ShownText(c.text.c_str()), c.shown);
    EXPECT_EQ(ShownText(reinterpret_cast<const unsigned char*>(c.text.c_str())), c.shown);
  }
  EXPECT_EQ(ShownText(static_cast<const char*>(nullptr)), "");
}

// A terminal that keeps what is written to it.
class Terminal final : public Console {
 public:
  using Console::Write;
  void Write(const char* data, std::size_t size) override { text.append(data, size); }
  bool IsTerminal() const override { return true; }
  std::string text;
};

// The percentage right-aligned in three places, each change written once,
// the line erased with as many spaces as it took.
TEST(ProgressLineTest, ShowsAndErases) {
  Terminal terminal;
  {
    ProgressLine line(terminal);
    line.Show("ZIBBA.DAT", 5, 100);
    line.Show("ZIBBA.DAT", 5, 100);
    line.Show("ZIBBA.DAT", 42, 100);
    line.Show("ZIBBA.DAT", 100, 100);
    line.Erase();
  }
  EXPECT_EQ(terminal.text,
            "\rZIBBA.DAT   5%\rZIBBA.DAT  42%\rZIBBA.DAT 100%\r" + std::string(14, ' ') + "\r");
}

}  // namespace
}  // namespace common
