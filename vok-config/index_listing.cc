/*
 * Lists the message index batch by batch, showing each record as it would stand after conversion.
 * ListIndex gets the directory's file system through WithFiles and hands it to ListIndexOf, which
 * reads a batch, converts copies of its records and writes their lines to the output. The totals
 * go to the status console after the last batch.
 */
#include "vok-config/index_listing.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/board_layout.h"
#include "common/interrupts.h"
#include "idxconv/index_records.h"
#include "vok-config/board_files.h"
#include "vok-config/config_run.h"
#include "vok-config/findings.h"

namespace vok_config {

namespace {

common::Outcome ListIndexOf(const common::RunContext& context, common::FileSystem& fs) {
  BoardFile index = FindBoardFile(fs, common::kIndexFile);
  if (!index.file) {
    // An index that is there but did not open gets another message than one that is missing.
    return CannotRun(index.found.Found()
                         ? index.found.Shown() + " cannot be read"
                         : std::string("no ") + common::kIndexFile + " in this directory",
                     index.status);
  }
  std::vector<unsigned char> batch(idxconv::kBatchBytes);
  std::string listing;
  // Room for a full batch of the longest lines, reserved once and used again for each batch.
  listing.reserve(idxconv::kBatchRecords * idxconv::kMaxListingLine);
  std::uint64_t old_layout = 0;
  std::uint64_t new_layout = 0;
  for (;;) {
    // Tested before each batch, so an interrupted listing ends after a whole batch and without
    // totals.
    if (context.interrupts.Pending() != 0) return common::Outcome::Interrupted();
    const idxconv::BatchRead read = idxconv::ReadBatch(*index.file, batch);
    if (!read.ok) return CannotRun(index.found.Shown() + " cannot be read", read.status);
    listing.clear();
    for (std::size_t at = 0; at < read.whole; at += common::kIndexRecordSize) {
      // The record as idxconv leaves it, in a copy: nothing is written.
      std::array<unsigned char, common::kIndexRecordSize> record{};
      std::copy_n(batch.begin() + static_cast<std::ptrdiff_t>(at), record.size(), record.begin());
      (idxconv::ConvertRecord(record.data()) ? old_layout : new_layout) += 1;
      char line[idxconv::kMaxListingLine];
      listing.append(line, idxconv::ListRecord(line, record.data()));
    }
    context.out.Write(listing);
    // The last batch may hold records too, so the end is tested only after its lines are written.
    if (!read.at_end) continue;
    index.file->Close();
    const std::uint64_t records = old_layout + new_layout;
    context.status.Write(index.found.Shown() + ": " + std::to_string(records) +
                         (records == 1 ? " record, " : " records, ") + std::to_string(old_layout) +
                         " in the 2a layout and " + std::to_string(new_layout) +
                         " in the 2b layout\n");
    if (read.trailing > 0) {
      context.status.Write(index.found.Shown() + ": " + Bytes(read.trailing) +
                           " after the last whole record, which vok-idxconv leaves alone\n");
    }
    return common::Outcome::Ok();
  }
}

}  // namespace

common::Outcome ListIndex(const common::RunContext& context) {
  return common::WithFiles(context.directory,
                           [&context](common::FileSystem& fs) { return ListIndexOf(context, fs); });
}

}  // namespace vok_config
