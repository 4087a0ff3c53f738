#include "vok-config/index_listing.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/board_layout.h"
#include "common/interrupts.h"
#include "idxconv/index_conversion.h"
#include "vok-config/board_files.h"

namespace vok_config {

int ListIndex(const common::RunContext& context) {
  BoardFile index = FindBoardFile(context.fs, common::kIndexFile);
  if (context.fs.ListingFailed()) {
    context.status.Write(kUnlistedDirectory);
    return 1;
  }
  if (!index.file) {
    context.status.Write(index.present ? "vok-config: " + index.name + " cannot be read\n"
                                       : std::string("vok-config: no ") + common::kIndexFile +
                                             " in this directory\n");
    return 2;
  }
  std::vector<unsigned char> batch(idxconv::kBatchBytes);
  std::string listing;
  listing.reserve(idxconv::kBatchRecords * idxconv::kMaxListingLine);
  std::uint64_t old_layout = 0;
  std::uint64_t new_layout = 0;
  std::size_t trailing = 0;
  for (;;) {
    if (context.interrupts.Pending() != 0) return common::kInterrupted;
    const common::IoResult read = index.file->Read(batch.data(), batch.size());
    if (!read.ok) {
      context.status.Write("vok-config: " + index.name + " cannot be read\n");
      return 2;
    }
    const std::size_t whole = read.count - read.count % common::kIndexRecordSize;
    listing.clear();
    for (std::size_t at = 0; at < whole; at += common::kIndexRecordSize) {
      // The record as idxconv leaves it, in a copy: nothing is written.
      std::array<unsigned char, common::kIndexRecordSize> record{};
      std::copy_n(batch.begin() + static_cast<std::ptrdiff_t>(at), record.size(), record.begin());
      (idxconv::ConvertRecord(record.data()) ? old_layout : new_layout) += 1;
      char line[idxconv::kMaxListingLine];
      listing.append(line, idxconv::ListRecord(line, record.data()));
    }
    context.out.Write(listing);
    if (read.count < batch.size()) {
      trailing = read.count - whole;
      break;
    }
  }
  index.file->Close();
  context.status.Write(index.name + ": " + std::to_string(old_layout + new_layout) + " records, " +
                       std::to_string(old_layout) + " in the 2a layout and " +
                       std::to_string(new_layout) + " in the 2b layout\n");
  if (trailing > 0) {
    context.status.Write(index.name + ": " + std::to_string(trailing) +
                         " bytes after the last whole record, which vok-idxconv leaves alone\n");
  }
  return 0;
}

}  // namespace vok_config
