#include "common/progress_line.h"

#include <string>

namespace common {

void ProgressLine::Show(std::string_view name, std::uint64_t done, std::uint64_t total) {
  if (!enabled_ || total == 0) return;
  const int percent = static_cast<int>(done >= total ? 100 : done * 100 / total);
  if (percent == shown_percent_) return;
  shown_percent_ = percent;
  const std::string line = Format("\r%s %3d%%", {name.substr(0, kMaxTextShown), percent});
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
  shown_percent_ = -1;
}

}  // namespace common
