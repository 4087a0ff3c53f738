// The records of the message index move through memory this many at a time:
// a batch is read, converted, listed and written back whole, and a journal
// entry holds what one batch needs to be put back.
#pragma once

#include <cstddef>

#include "common/board_layout.h"

namespace idxconv {

inline constexpr std::size_t kBatchRecords = 4096;
inline constexpr std::size_t kBatchBytes = kBatchRecords * common::kIndexRecordSize;

}  // namespace idxconv
