// A test of the operating system's file system in a fresh directory, made
// the current one for the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "common/file_system.h"
#include "common/os_file_system.h"
#include "tests/support/listed.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

class OsFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    ASSERT_TRUE(common::ChangeDirectory(dir_.Path()).IsOk());
  }
  void TearDown() override { std::filesystem::current_path(saved_); }

  // The directory's files by name, over a listing taken now.
  common::FileSystem Files() { return Listed(os_); }

  TempDir dir_;
  common::OsFileSystem os_;
  std::filesystem::path saved_;
};

}  // namespace testing_support
