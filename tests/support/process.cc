#include "tests/support/process.h"

#include <filesystem>
#include <thread>

#include "common/interrupts.h"
#include "common/os_file_system.h"

namespace testing_support {

void Child::AwaitErrorOutput() {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Poll() && result_.error_output.empty() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::pair<RunResult, RunResult> WaitBoth(Child& a, Child& b) {
  // Once one has ended, Wait reads the other to its end; Wait also ends a
  // program that runs past its timeout.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    const bool a_running = a.Poll();
    const bool b_running = b.Poll();
    if (!a_running || !b_running || std::chrono::steady_clock::now() > give_up) break;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  RunResult first = a.Wait();
  RunResult second = b.Wait();
  return {std::move(first), std::move(second)};
}

DirectoryLock::DirectoryLock(const TempDir& dir, bool exclusive) {
  const std::filesystem::path saved = std::filesystem::current_path();
  if (!common::ChangeDirectory(dir.path())) return;
  fs_ = std::make_unique<common::OsFileSystem>();
  const common::NoInterrupts never;
  held_ = fs_->LockDirectory(exclusive ? common::LockMode::kExclusive : common::LockMode::kShared,
                             never, [] {}) == common::LockStatus::kHeld;
  std::filesystem::current_path(saved);
}

DirectoryLock::~DirectoryLock() { Release(); }

void DirectoryLock::Release() {
  fs_.reset();
  held_ = false;
}

RunResult RunProgram(const std::string& program, const std::string& directory,
                     const RunOptions& options) {
  return Child(program, directory, options).Wait();
}

}  // namespace testing_support
