#include "setup/new_system_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/listed.h"
#include "tests/support/mem_file_system.h"

namespace setup {
namespace {

using testing_support::Listed;
using testing_support::MemFileSystem;

const std::vector<unsigned char> kRecord(920, 7);

std::vector<std::string> Names(const MemFileSystem& fs) {
  std::vector<std::string> names;
  for (const auto& [name, entry] : fs.entries) names.push_back(name);
  return names;
}

// The record is on the disk before the file has its name, and the name on
// the disk before the run goes on: a crash at any point leaves the old
// board or the new one, never a short ZIBBA.SYS.
TEST(NewSystemFileTest, WholeAndSyncedBeforeItsNameWhichIsSyncedToo) {
  MemFileSystem fs;
  common::FileSystem files = Listed(fs);
  NewSystemFile file(files);
  ASSERT_TRUE(file.Create().IsOk());
  EXPECT_TRUE(file.Made());
  ASSERT_TRUE(file.Commit(kRecord).IsOk());
  EXPECT_FALSE(file.Made());
  EXPECT_EQ(Names(fs), std::vector<std::string>{"ZIBBA.SYS"});
  EXPECT_TRUE(fs.entries.at("ZIBBA.SYS").data == kRecord);
  const std::vector<std::string> wanted = {"create ZIBBASYS.NEW",
                                           "seek ZIBBASYS.NEW 0",
                                           "write ZIBBASYS.NEW 0 920",
                                           "sync ZIBBASYS.NEW",
                                           "close ZIBBASYS.NEW",
                                           "rename ZIBBASYS.NEW ZIBBA.SYS",
                                           "sync ."};
  std::vector<std::string> log;
  for (const std::string& line : fs.log) {
    if (!line.starts_with("open") && !line.starts_with("find")) log.push_back(line);
  }
  EXPECT_EQ(log, wanted);
}

// Where it cannot be whole under its name, nothing of it stays, and a
// ZIBBA.SYS that turned up meanwhile is never replaced.
TEST(NewSystemFileTest, NeverReplacesAndLeavesNothingWhenItFails) {
  {
    SCOPED_TRACE("a ZIBBA.SYS made meanwhile");
    MemFileSystem fs;
    common::FileSystem files = Listed(fs);
    NewSystemFile file(files);
    ASSERT_TRUE(file.Create().IsOk());
    fs.Put("ZIBBA.SYS", "theirs");
    EXPECT_TRUE(file.Commit(kRecord).IsFailed());
    EXPECT_EQ(Names(fs), std::vector<std::string>{"ZIBBA.SYS"});
    EXPECT_EQ(
        std::string(fs.entries.at("ZIBBA.SYS").data.begin(), fs.entries.at("ZIBBA.SYS").data.end()),
        "theirs");
  }
  {
    SCOPED_TRACE("a disk that takes no record");
    MemFileSystem fs;
    fs.free_space = 100;
    common::FileSystem files = Listed(fs);
    NewSystemFile file(files);
    ASSERT_TRUE(file.Create().IsOk());
    EXPECT_TRUE(file.Commit(kRecord).IsFailed());
    EXPECT_EQ(Names(fs), std::vector<std::string>{});
  }
  {
    SCOPED_TRACE("one there already, in another case");
    MemFileSystem fs;
    fs.Put("zibbasys.new", "left");
    common::FileSystem files = Listed(fs);
    NewSystemFile file(files);
    EXPECT_FALSE(file.Create().IsOk());
    EXPECT_FALSE(file.Made());
  }
  {
    SCOPED_TRACE("abandoned, and left");
    MemFileSystem fs;
    common::FileSystem files = Listed(fs);
    {
      NewSystemFile file(files);
      ASSERT_TRUE(file.Create().IsOk());
    }
    EXPECT_EQ(Names(fs), std::vector<std::string>{});
    NewSystemFile file(files);
    ASSERT_TRUE(file.Create().IsOk());
    file.Leave();
    EXPECT_EQ(Names(fs), std::vector<std::string>{"ZIBBASYS.NEW"});
  }
}

}  // namespace
}  // namespace setup
