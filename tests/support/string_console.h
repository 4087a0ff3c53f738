// Consoles for tests: one that keeps what is written, one that logs it.
#pragma once

#include <string>
#include <vector>

#include "common/console.h"

namespace testing_support {

using StringConsole = common::KeptConsole;

// A console that writes into a log of file operations ("print TEXT"), so
// that a test sees messages and file operations in the order they happened.
class LoggingConsole final : public common::Console {
 public:
  explicit LoggingConsole(std::vector<std::string>& log) : log_(log) {}
  using common::Console::Write;
  void Write(const char* data, std::size_t size) override {
    log_.push_back("print " + std::string(data, size));
  }

 private:
  std::vector<std::string>& log_;
};

}  // namespace testing_support
