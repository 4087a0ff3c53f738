/*
 * Computes each data file's length in bytes from the record's settings.
 */
#include "setup/data_files.h"

namespace setup {

std::uint32_t IndexFileSize(const SystemRecord& record) {
  return std::uint32_t{record.message_count} * common::kIndexRecordSize;
}

// Widening first matters: 65535 * 65535 overflows a promoted int but fits 32 unsigned bits.
std::uint32_t DataFileSize(const SystemRecord& record) {
  return std::uint32_t{record.message_count} * record.message_size;
}

std::uint32_t CallerFileSize(const SystemRecord& record) {
  return std::uint32_t{record.callers} * common::kCallerRecordSize;
}

}  // namespace setup
