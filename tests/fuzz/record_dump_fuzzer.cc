// Any bytes, taken twice: as a system file (its first 920 bytes), whose
// dump, when it names no field that it cannot give, compiles back into the
// same record; and as a startup file compiled over that system file, whose
// record the dump always gives whole and which compiles back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "setup/startup_reader.h"
#include "tests/support/mem_file_system.h"
#include "tests/support/string_console.h"
#include "vok-config/record_dump.h"

namespace {

setup::RecordImage Compile(const std::vector<unsigned char>& text, const setup::RecordImage& old) {
  testing_support::MemFileSystem fs;
  fs.Put("VOK.SET", text);
  testing_support::StringConsole console;
  setup::StartupReport report(console, "VOK.SET");
  const setup::SystemRecord carried = setup::RecordFromFile(old.data(), old.size());
  return setup::EncodeRecord(setup::compile_startup_file(fs, report, carried, "VOK.SET").record);
}

// Dumps the record; false when it names a field that it cannot give.
bool RoundTrip(const setup::RecordImage& image) {
  const vok_config::RecordDump dump = vok_config::dump_record(setup::DecodeRecord(image));
  if (!dump.problems.empty()) return false;
  const std::vector<unsigned char> text(dump.text.begin(), dump.text.end());
  if (Compile(text, image) != image) std::abort();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setup::RecordImage sys{};
  for (std::size_t i = 0; i < size && i < sys.size(); ++i) sys[i] = data[i];
  RoundTrip(sys);
  const std::vector<unsigned char> text(data, data + size);
  if (!RoundTrip(Compile(text, sys))) std::abort();
  return 0;
}
