/*
 * Redraws a percentage in place on one terminal line; Show records the width it drew so that Erase
 * can blank that much.
 */
#include "common/progress_line.h"

#include <string>

namespace common {

void ProgressLine::Show(std::string_view name, std::uint64_t done, std::uint64_t total) {
  if (!enabled_ || total == 0) return;
  const int percent = static_cast<int>(done >= total ? 100 : done * 100 / total);
  if (percent == shown_percent_) return;
  shown_percent_ = percent;
  // "\rNAME  42%": the percentage right-aligned in three places.
  std::string number = std::to_string(percent);
  number.insert(0, number.size() < 3 ? 3 - number.size() : 0, ' ');
  const std::string line = "\r" + ShownText(name) + " " + number + "%";
  // The carriage return fills no column: "\rNAME  42%" has 10 characters, so the width is 9.
  width_ = line.size() - 1;
  terminal_.Write(line);
}

void ProgressLine::Erase() {
  if (width_ == 0) return;
  std::string blank = "\r";
  blank.append(width_, ' ');
  blank.push_back('\r');
  terminal_.Write(blank);
  width_ = 0;
  // No percentage equals -1, so the next Show draws even an unchanged one.
  shown_percent_ = -1;
}

}  // namespace common
