// What `check` says of the startup file: each line that `setup` reports, as
// an error with `setup`'s own words, and warnings for what `setup` takes but
// an operator likely did not mean.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "setup/startup_reader.h"
#include "vok-config/findings.h"

namespace vok_config {

class StartupFindings final : public setup::StartupObserver {
 public:
  // `file` is the startup file's entry as it stands in the directory.
  StartupFindings(Findings& findings, std::string file)
      : findings_(findings), file_(std::move(file)) {}

  void MissingFile(const char* name) override;
  void UnreadableFile(const char* name) override;
  void ShownLine(const unsigned char*) override {}
  void SkippedLine(const setup::StartupLine& line) override;
  void BadLine(const setup::StartupLine& line, setup::LineMessage message) override;
  void AppliedLine(const setup::StartupLine& line, const setup::KeywordRow& row,
                   const setup::SettingWords& words) override;

  // Where a plain setting was last given: the line (0 where none has), the
  // column just past its setting (before its comment), and how many lines
  // gave it, counted to 2.
  struct GivenSetting {
    std::uint32_t line = 0;
    std::uint32_t end_column = 0;
    std::uint8_t times = 0;
    bool operator==(const GivenSetting&) const = default;
  };
  // What the findings of the lines still to come depend on, besides the
  // lines and the settings: where each plain setting was last given.
  using GivenAt = std::array<GivenSetting, setup::kKeywordCount>;
  const GivenAt& Given() const { return given_at_; }
  // Goes on from where a reading of the same file stood.
  void GoOnFrom(const GivenAt& given) { given_at_ = given; }

 private:
  void Warn(const setup::StartupLine& line, FindingCode code, const std::string& message);
  // A warning or an error about the `length` bytes at `at` of the line.
  Finding At(const setup::StartupLine& line, Severity severity, FindingCode code,
             const unsigned char* at, std::size_t length, const std::string& message) const;
  // A fix that writes `text` for the bytes that the finding is about;
  // `mechanical` where it is the one reading of the line (fixes.h).
  void AddFix(Finding& finding, const std::string& title, const std::string& text,
              bool mechanical = false) const;
  // What any line may show: a byte-order mark, a piece of an over-long line.
  void CheckLine(const setup::StartupLine& line);
  // An over-long line of three pieces or more, at its last.
  void LongLine(const setup::StartupLine& line);
  // Bytes outside ASCII in a text.
  void CheckText(const setup::StartupLine& line, const setup::KeywordRow& row,
                 const setup::SettingWords& words);
  // A number, as the value word spells it.
  void CheckNumber(const setup::StartupLine& line, const setup::KeywordRow& row,
                   const setup::SettingWords& words);

  // A thousands separator in an event's number, which setup reads as two
  // words.
  void CheckEventNumberSeparator(const setup::StartupLine& line, const unsigned char* keyword_at);
  // What setup takes of an event line that an operator may not mean.
  void CheckEvent(const setup::StartupLine& line, const setup::SettingWords& words);

  Findings& findings_;
  std::string file_;
  GivenAt given_at_{};
};

}  // namespace vok_config
