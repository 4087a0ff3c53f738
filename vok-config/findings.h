// The findings of `vok-config check`, one a line in the form that editors
// jump to: "VOK.SET:7: error: Not a command: \"nod 5\"", or without a line
// number for a whole file: "ZIBBA.DAT: error: ...". A finding is one line of
// printable ASCII: every other byte of it is written as \x1b.
#pragma once

#include <cstdint>
#include <string>

#include "common/console.h"
#include "common/message_text.h"

namespace vok_config {

// The text with each control byte and each byte above 0x7E as "\x" and two
// lower-case hex digits.
std::string Escaped(const std::string& text);

using common::Bytes;

enum class Severity { kNote, kWarning, kError };

class Findings {
 public:
  explicit Findings(common::Console& out) : out_(out) {}
  // `line` 0: the finding is about the whole file.
  void Add(const std::string& file, std::uint32_t line, Severity severity,
           const std::string& message);
  int ErrorCount() const { return errors_; }

 private:
  common::Console& out_;
  int errors_ = 0;
};

}  // namespace vok_config
