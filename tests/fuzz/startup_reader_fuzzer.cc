// Any bytes as the startup file, read over a default record: the reader
// never touches memory it does not own, keeps the carried words and the
// texts' NULs, writes nothing but the system's own lines, and gives the same
// result for the same input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "setup/record_image.h"
#include "setup/startup_reader.h"
#include "tests/support/listed.h"
#include "tests/support/mem_file_system.h"
#include "tests/support/string_console.h"

namespace {

// Each input goes through ReadOnce twice, every time with a new disk, console and settings, so
// nothing carries over from the first run to the second. ReadOnce checks the record itself and
// hands back the console text and the encoded record as an Outcome. The entry point then parses
// the first text with OnlyOwnLines and compares the two Outcomes. A broken rule ends in abort,
// which the fuzzer sees as a crash.
struct Outcome {
  std::string output;
  setup::RecordImage image;
};

Outcome ReadOnce(const std::uint8_t* data, std::size_t size) {
  testing_support::MemFileSystem disk;
  disk.Put("VOK.SET", std::vector<unsigned char>(data, data + size));
  common::FileSystem fs = testing_support::Listed(disk);
  testing_support::StringConsole console;
  setup::BoardSettings settings;
  // Six different values, so a word that is cleared or swapped with another shows up below. They
  // are set before SetDefaults, which must therefore leave them alone too.
  settings.record.carried0 = 0x1111;
  settings.record.carried2 = 0x2222;
  settings.record.carried4 = 0x3333;
  settings.record.carried6 = 0x4444;
  settings.record.carried18 = 0x5555;
  settings.record.carried20 = 0x6666;
  setup::SetDefaults(settings.record);
  if (setup::ReadStartupFile(fs, console, settings, "VOK.SET") != setup::StartupStatus::kRead) {
    std::abort();
  }
  if (settings.event_count > setup::kEventCount) std::abort();
  const setup::SystemRecord& r = settings.record;
  if (r.carried0 != 0x1111 || r.carried2 != 0x2222 || r.carried4 != 0x3333 ||
      r.carried6 != 0x4444 || r.carried18 != 0x5555 || r.carried20 != 0x6666) {
    std::abort();
  }
  // A NUL anywhere in the array will do: it means that the text ends inside its field.
  if (std::memchr(r.modem_string.data(), 0, r.modem_string.size()) == nullptr ||
      std::memchr(r.file_prefix.data(), 0, r.file_prefix.size()) == nullptr) {
    std::abort();
  }
  return {console.text, setup::EncodeRecord(r)};
}

const char* const kMessages[] = {
    "Incomplete command",        "Not a command",
    "Too many TOPICs",           "Too many EVENTS",
    "Hour must be 0 to 23",      "Minute must be 0 to 59",
    "Event types must be A - X", "Text must be at most 79 characters",
};

bool IsDelimiter(char c) { return c == '\t' || c == ' ' || c == ',' || c == ';'; }

// True when the output is a sequence of reports and asterisk lines.
bool OnlyOwnLines(std::string_view out) {
  while (!out.empty()) {
    bool report = false;
    for (const char* message : kMessages) {
      const std::string head = std::string(message) + " in file VOK.SET at line ";
      if (out.substr(0, head.size()) != head) continue;
      out.remove_prefix(head.size());
      std::size_t digits = 0;
      while (digits < out.size() && out[digits] >= '0' && out[digits] <= '9') ++digits;
      // Line numbers count from 1 without leading zeros, so "0" and "07" both fail.
      if (digits == 0 || out[0] == '0') return false;
      out.remove_prefix(digits);
      if (out.substr(0, 5) != "\r\n  \"") return false;
      out.remove_prefix(5);
      const std::size_t end = out.find("\r\n");
      // The quoted text may itself hold quotes, so its end is found by the CRLF. For abc"\r\n, end
      // is 4 and the text is end - 1 = 3 characters long. Testing end == 0 first keeps out[end -
      // 1] in range.
      if (end == std::string_view::npos || end == 0 || out[end - 1] != '"' || end - 1 > 200) {
        return false;
      }
      if (out.substr(0, end).find('\n') != std::string_view::npos) return false;
      out.remove_prefix(end + 2);
      report = true;
      break;
    }
    if (report) continue;
    // What is not a report must be an echoed line of at most 255 characters, closed by these four
    // bytes.
    const std::size_t end = out.find("\n\r\n\n");
    if (end == std::string_view::npos || end > 255) return false;
    const std::string_view line = out.substr(0, end);
    if (line.find_first_of("\r\n") != std::string_view::npos) return false;
    std::size_t first = 0;
    while (first < line.size() && IsDelimiter(line[first])) ++first;
    // Delimiters may come before the asterisk; a line of delimiters alone fails.
    if (first == line.size() || line[first] != '*') return false;
    out.remove_prefix(end + 4);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Outcome first = ReadOnce(data, size);
  if (!OnlyOwnLines(first.output)) std::abort();
  const Outcome second = ReadOnce(data, size);
  if (first.output != second.output || first.image != second.image) std::abort();
  return 0;
}
