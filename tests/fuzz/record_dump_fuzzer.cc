// Any bytes, taken twice: as a system file (its first 920 bytes), whose
// dump, when it names no field that it cannot give, compiles back into the
// same record; and as a startup file compiled over that system file, whose
// record the dump always gives whole and which compiles back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "setup/record_image.h"
#include "setup/startup_reader.h"
#include "tests/support/startup_text.h"
#include "vok-config/record_dump.h"

namespace {

setup::RecordImage Compile(std::string_view text, const setup::RecordImage& old) {
  return testing_support::CompileStartupText(text, setup::RecordFromFile(old.data(), old.size()));
}

// Dumps the record; false when it names a field that it cannot give.
bool RoundTrip(const setup::RecordImage& image) {
  const vok_config::RecordDump dump = vok_config::DumpRecord(setup::DecodeRecord(image));
  if (!dump.problems.empty()) return false;
  if (Compile(dump.text, image) != image) std::abort();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setup::RecordImage sys{};
  for (std::size_t i = 0; i < size && i < sys.size(); ++i) sys[i] = data[i];
  RoundTrip(sys);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!RoundTrip(Compile(text, sys))) std::abort();
  return 0;
}
