// A line on standard error that shows how far a long step has come, written
// over itself in place. It is shown only when standard error is a terminal,
// and erased before the program's next message, so that no message and
// nothing of standard output ever changes for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/console.h"

namespace common {

class ProgressLine {
 public:
  explicit ProgressLine(Console& terminal) : terminal_(terminal), enabled_(terminal.IsTerminal()) {}
  ~ProgressLine() { Erase(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Shows "NAME  42%" for `done` of `total`; writes only when the percentage
  // has changed.
  void Show(std::string_view name, std::uint64_t done, std::uint64_t total);
  // Removes the line from the screen, if one is shown.
  void Erase();

 private:
  Console& terminal_;
  bool enabled_;
  int shown_percent_ = -1;
  std::size_t width_ = 0;
};

}  // namespace common
