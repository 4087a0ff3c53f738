// The message index's layout: a sequence of 120-byte records, no header and
// no trailer. Bytes 108 to 113 of a record hold its date and time; the rest
// belongs to the board.
#pragma once

#include <cstddef>

namespace idxconv {

inline constexpr std::size_t kIndexRecordSize = 120;
inline constexpr std::size_t kDateOffset = 108;
inline constexpr std::size_t kTimeOffset = 110;
inline constexpr std::size_t kMarkOffset = 112;
// The bytes that a conversion may change: `date`, `time` and `mark`.
inline constexpr std::size_t kChangedOffset = kDateOffset;
inline constexpr std::size_t kChangedBytes = 6;

// Records move through memory this many at a time.
inline constexpr std::size_t kBatchRecords = 4096;
inline constexpr std::size_t kBatchBytes = kBatchRecords * kIndexRecordSize;

}  // namespace idxconv
