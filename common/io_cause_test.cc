// The operator's line of a failed call: the call, its file, the system's
// reason, and how far a write got.
#include "common/io_cause.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace common {
namespace {

TEST(CauseLineTest, NamesTheCallTheFileAndTheReason) {
  const std::string full = std::strerror(ENOSPC);
  const struct {
    IoFault fault;
    std::string detail;
    std::string line;
  } cases[] = {
      {{"write", "ZIBBA.DAT", ENOSPC},
       Grouped(106496) + " of " + Grouped(204800) + " bytes written",
       "vok-setup: writing ZIBBA.DAT: " + full + ", 106,496 of 204,800 bytes written\n"},
      {{"list", ".", ENOSPC}, "", "vok-setup: listing the directory: " + full + "\n"},
      {{"size", "zibba.idx", ENOSPC},
       "",
       "vok-setup: telling the size of zibba.idx: " + full + "\n"},
      // What the system gave no error for.
      {{"write", "ZIBBA.CLR", 0},
       "",
       "vok-setup: writing ZIBBA.CLR: the disk took no more bytes\n"},
      {{"open", "VOK.SET", 0}, "", "vok-setup: opening VOK.SET: not a regular file\n"},
      // Windows's own code after its errno's message.
      {{"create", "ZIBBA.IDX", ENOSPC, 112},
       "",
       "vok-setup: creating ZIBBA.IDX: " + full + " (code 112)\n"},
      // A name of the operator's, escaped.
      {{"enter", "\x1b[2J", ENOSPC}, "", "vok-setup: entering \\x1b[2J: " + full + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(CauseLine("vok-setup", c.fault, c.detail), c.line);
  }
  EXPECT_EQ(Grouped(0), "0");
  EXPECT_EQ(Grouped(999), "999");
  EXPECT_EQ(Grouped(1000), "1,000");
  EXPECT_EQ(Grouped(4294967296), "4,294,967,296");
}

}  // namespace
}  // namespace common
