// Reads a startup text as "VOK.SET" over a default record, for tests of the
// startup reader and its keywords.
#pragma once

#include <string>
#include <string_view>

#include "setup/record_image.h"
#include "setup/startup_reader.h"
#include "tests/support/listed.h"
#include "tests/support/mem_file_system.h"
#include "tests/support/string_console.h"

namespace testing_support {

struct StartupResult {
  bool opened = false;
  std::string output;
  setup::BoardSettings settings;
};

inline StartupResult ReadStartupText(const std::string& text) {
  MemFileSystem disk;
  disk.Put("VOK.SET", text);
  common::FileSystem fs = Listed(disk);
  StringConsole console;
  StartupResult result;
  setup::SetDefaults(result.settings.record);
  result.opened = setup::ReadStartupFile(fs, console, result.settings, "VOK.SET") ==
                  setup::StartupStatus::kRead;
  result.output = console.text;
  return result;
}

// The record that setup writes for the startup text over a system file
// whose record is `old` (setup::CarriedForNewFile() for a new one).
inline setup::RecordImage CompileStartupText(std::string_view text,
                                             const setup::SystemRecord& old) {
  MemFileSystem disk;
  disk.Put("VOK.SET", text);
  common::FileSystem fs = Listed(disk);
  StringConsole console;
  setup::StartupReport report(console, "VOK.SET");
  return setup::EncodeRecord(setup::CompileStartupFile(fs, report, old, "VOK.SET").record);
}

// The two lines that report a bad line of "VOK.SET".
inline std::string Report(const std::string& message, int line, const std::string& shown) {
  return message + " in file VOK.SET at line " + std::to_string(line) + "\r\n  \"" + shown +
         "\"\r\n";
}

}  // namespace testing_support
