// Any bytes as the message index: the converter keeps the index's length,
// leaves records whose mark is zero and any trailing piece as they were, and
// a second run changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/board_layout.h"
#include "idxconv/index_conversion.h"
#include "tests/support/mem_file_system.h"
#include "tests/support/string_console.h"

// Stores the input in an in-memory file system, converts it there and compares the result with the
// untouched copy. The same file system then serves a second run, so that run starts from the
// converted index. A broken rule calls abort, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using common::kIndexRecordSize;
  const std::vector<unsigned char> original(data, data + size);
  testing_support::MemFileSystem fs;
  fs.Put("zibba.idx", original);
  testing_support::StringConsole console;
  if (idxconv::Run(fs, console) != 0) std::abort();
  const std::vector<unsigned char> converted = fs.entries["zibba.idx"].data;
  if (converted.size() != original.size()) std::abort();

  const std::size_t records = size / kIndexRecordSize;
  std::size_t lines = 0;
  for (char c : console.text) lines += c == '\n';
  // One opening line, one per whole record and one for leftover bytes: with 120-byte records, 247
  // bytes give 1 + 2 + 1 = 4 lines.
  if (lines != 1 + records + (size % kIndexRecordSize != 0 ? 1 : 0)) std::abort();
  for (std::size_t r = 0; r < records; ++r) {
    const std::size_t at = r * kIndexRecordSize;
    const bool marked = original[at + 112] != 0 || original[at + 113] != 0;
    for (std::size_t i = 0; i < kIndexRecordSize; ++i) {
      const bool date_time = i >= 108 && i < 114;
      // Only bytes 108 to 113 may differ, and only in a marked record.
      if ((!marked || !date_time) && converted[at + i] != original[at + i]) std::abort();
    }
    // Conversion clears the mark, which is what makes the second run skip the record.
    if (converted[at + 112] != 0 || converted[at + 113] != 0) std::abort();
  }
  for (std::size_t i = records * kIndexRecordSize; i < size; ++i) {
    if (converted[i] != original[i]) std::abort();
  }

  testing_support::StringConsole again_console;
  if (idxconv::Run(fs, again_console) != 0) std::abort();
  if (fs.entries["zibba.idx"].data != converted) std::abort();
  if (again_console.text != console.text) std::abort();
  return 0;
}
