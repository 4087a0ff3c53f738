// A console that keeps what is written, for tests.
#pragma once

#include <string>

#include "common/console.h"

namespace testing_support {

class StringConsole final : public common::Console {
 public:
  using common::Console::Write;
  void Write(const char* data, std::size_t size) override { text.append(data, size); }
  std::string text;
};

}  // namespace testing_support
