#include "vok-config/startup_recheck.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

#include "common/held_file.h"
#include "setup/keywords.h"
#include "setup/topics_events.h"
#include "vok-config/findings_json.h"

namespace vok_config {

namespace {

// A mark every this many lines or so: a check after an edit reads about as
// many lines before the edit again, and as many after it to the next mark.
constexpr std::uint32_t kLinesBetweenMarks = 64;

// Each finding as it is made, as its record.
class RecordedFindings final : public FindingSink {
 public:
  explicit RecordedFindings(std::vector<KeptFinding>& found) : found_(found) {}
  void Take(const Finding& finding) override {
    found_.push_back(
        {finding.severity, std::make_shared<const std::string>(FindingRecord(finding))});
  }

 private:
  std::vector<KeptFinding>& found_;
};

// The whole file, or none where it cannot be read to its end.
std::optional<std::vector<unsigned char>> ReadWhole(common::FileSystem& fs) {
  common::Opened opened = fs.OpenRead(common::kStartupFile);
  if (!opened.file) return std::nullopt;
  // Read straight into the bytes, a large piece at a time.
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  std::vector<unsigned char> bytes;
  const std::optional<std::uint64_t> size = opened.file->Size().Known();
  if (size) bytes.reserve(static_cast<std::size_t>(*size) + kPiece);
  while (true) {
    const std::size_t held = bytes.size();
    bytes.resize(held + kPiece);
    const common::IoResult read = opened.file->Read(bytes.data() + held, kPiece);
    bytes.resize(held + read.count);
    if (!read.IsOk()) {
      opened.file->Close();
      return std::nullopt;
    }
    if (read.count < kPiece) break;
  }
  opened.file->Close();
  return bytes;
}

}  // namespace

bool StartupRecheck::Read(common::FileSystem& fs, const std::string& entry,
                          const setup::SystemRecord& old) {
  std::optional<std::vector<unsigned char>> bytes = ReadWhole(fs);
  if (!bytes) {
    marks_.clear();
    found_.clear();
    bytes_.clear();
    return false;
  }
  setup::BoardSettings start;
  start.record = old;
  setup::SetDefaults(start.record);
  if (marks_.empty() || entry != entry_ || !(start == start_)) {
    entry_ = entry;
    start_ = start;
    bytes_.clear();
    found_.clear();
    marks_.assign(1, Mark{{}, start_, {}, 0});
  }
  // The last mark before the first byte that changed (or the first mark):
  // what comes before it reads as it read. A line read up to a mark may
  // have looked at the byte at the mark (whether its piece is the line's
  // last), so a mark at the change is read again.
  const std::size_t common = static_cast<std::size_t>(
      std::mismatch(bytes_.begin(), bytes_.end(), bytes->begin(), bytes->end()).first -
      bytes_.begin());
  const auto at = std::lower_bound(
      marks_.begin() + 1, marks_.end(), common,
      [](const Mark& mark, std::size_t offset) { return mark.point.offset < offset; });
  ReadFrom(static_cast<std::size_t>(at - marks_.begin()) - 1, std::move(*bytes));
  return true;
}

void StartupRecheck::ReadFrom(std::size_t from, std::vector<unsigned char> bytes) {
  // The bytes at the end that the edit left as they were.
  const std::size_t shorter = std::min(bytes.size(), bytes_.size()) - marks_[from].point.offset;
  std::size_t same_end = 0;
  while (same_end < shorter &&
         bytes[bytes.size() - 1 - same_end] == bytes_[bytes_.size() - 1 - same_end]) {
    ++same_end;
  }
  const std::size_t unchanged_from = bytes.size() - same_end;
  const std::int64_t moved =
      static_cast<std::int64_t>(bytes.size()) - static_cast<std::int64_t>(bytes_.size());

  std::vector<Mark> old_marks = std::move(marks_);
  std::vector<KeptFinding> old_found = std::move(found_);
  const Mark start = old_marks[from];
  marks_.assign(old_marks.begin(), old_marks.begin() + static_cast<std::ptrdiff_t>(from) + 1);
  found_.assign(
      std::make_move_iterator(old_found.begin()),
      std::make_move_iterator(old_found.begin() + static_cast<std::ptrdiff_t>(start.found)));

  bytes_ = std::move(bytes);
  common::HeldFile file(bytes_.data(), bytes_.size(), common::kStartupFile);
  file.Seek(start.point.offset);
  setup::BoardSettings settings = start.settings;
  RecordedFindings recorded(found_);
  Findings findings(recorded);
  StartupFindings observer(findings, entry_);
  observer.GoOnFrom(start.given);
  setup::StartupLines lines(file, common::kNeverInterrupted, start.point);

  // The old marks past the start, in turn, as this reading may meet them.
  std::size_t next_old = from + 1;
  std::uint32_t since_mark = 0;
  lines_read_ = 0;
  while (lines.Next(observer, settings)) {
    ++lines_read_;
    const setup::StartupPoint point = lines.Point();
    if (point.offset >= unchanged_from) {
      const auto old_offset =
          static_cast<std::uint64_t>(static_cast<std::int64_t>(point.offset) - moved);
      while (next_old < old_marks.size() && old_marks[next_old].point.offset < old_offset) {
        ++next_old;
      }
      if (next_old < old_marks.size() && old_marks[next_old].point.offset == old_offset) {
        const Mark& old = old_marks[next_old];
        setup::StartupPoint shifted = old.point;
        shifted.offset = point.offset;
        if (shifted == point && old.settings == settings && old.given == observer.Given()) {
          // The reading stands as the last one stood: the rest is as it was.
          found_.insert(
              found_.end(),
              std::make_move_iterator(old_found.begin() + static_cast<std::ptrdiff_t>(old.found)),
              std::make_move_iterator(old_found.end()));
          const auto shift = static_cast<std::ptrdiff_t>(found_.size()) -
                             static_cast<std::ptrdiff_t>(old_found.size());
          for (std::size_t i = next_old; i < old_marks.size(); ++i) {
            Mark mark = old_marks[i];
            mark.point.offset =
                static_cast<std::uint64_t>(static_cast<std::int64_t>(mark.point.offset) + moved);
            mark.found = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(mark.found) + shift);
            marks_.push_back(mark);
          }
          return;
        }
      }
    }
    // A line that the end of the file ended may go on in a longer file: a
    // mark stands only after a line end.
    if (++since_mark >= kLinesBetweenMarks && point.line_end) {
      since_mark = 0;
      marks_.push_back(Mark{point, settings, observer.Given(), found_.size()});
    }
  }
  setup::ClearRejectedEvent(settings);
  compiled_ = settings.record;
}

std::array<int, kSeverities> StartupRecheck::Counts() const {
  std::array<int, kSeverities> counts{};
  for (const KeptFinding& finding : found_) ++counts[static_cast<std::size_t>(finding.severity)];
  return counts;
}

}  // namespace vok_config
