#include "idxconv/undo_journal.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/board_layout.h"
#include "common/coding.h"
#include "common/crc32.h"
#include "idxconv/batch.h"
#include "idxconv/index_conversion.h"

namespace idxconv {

namespace {

constexpr unsigned char kMagic[4] = {'I', 'D', 'X', 'J'};
constexpr std::size_t kGroupOffset = 4;
constexpr std::size_t kIndexSizeOffset = 8;
constexpr std::size_t kPositionOffset = 16;
constexpr std::size_t kCountOffset = 24;
constexpr std::size_t kHeaderSize = 28;
constexpr std::size_t kChecksumSize = 4;
constexpr std::size_t kLargestEntry =
    kHeaderSize + kBatchRecords * common::kChangedBytes + kChecksumSize;

}  // namespace

JournalWriter::JournalWriter(common::FileSystem& fs, std::uint64_t index_size)
    : fs_(fs), index_size_(index_size) {}

JournalWriter::~JournalWriter() {
  if (file_) file_->Close();
}

bool JournalWriter::BeginGroup() {
  if (!file_) {
    file_ = fs_.Create(kJournalFile, common::CreateMode::kReplace);
    if (!file_) return false;
    entry_.resize(kLargestEntry);
  } else if (!file_->Seek(0)) {
    return false;
  }
  ++group_;
  return true;
}

bool JournalWriter::Add(std::uint64_t position, const unsigned char* records, std::size_t count) {
  unsigned char* entry = entry_.data();
  std::memcpy(entry, kMagic, sizeof kMagic);
  common::EncodeFixed32(entry + kGroupOffset, group_);
  common::EncodeFixed64(entry + kIndexSizeOffset, index_size_);
  common::EncodeFixed64(entry + kPositionOffset, position);
  common::EncodeFixed32(entry + kCountOffset, static_cast<std::uint32_t>(count));
  unsigned char* saved = entry + kHeaderSize;
  for (std::size_t r = 0; r < count; ++r) {
    std::memcpy(saved + r * common::kChangedBytes,
                records + r * common::kIndexRecordSize + common::kChangedOffset,
                common::kChangedBytes);
  }
  const std::size_t body = kHeaderSize + count * common::kChangedBytes;
  common::EncodeFixed32(entry + body, common::Crc32({entry, body}));
  // An entry is one write of at most 24 KiB, straight to the file.
  const common::IoResult written = file_->Write(entry, body + kChecksumSize);
  return written.ok && written.count == body + kChecksumSize;
}

bool JournalWriter::Commit() {
  if (!file_->Sync()) return false;
  if (!entry_synced_) {
    if (!fs_.SyncDirectory()) return false;
    entry_synced_ = true;
  }
  return true;
}

bool JournalWriter::Remove() {
  if (!file_) return true;
  file_->Close();
  file_.reset();
  return fs_.Remove(kJournalFile) && fs_.SyncDirectory();
}

namespace {

// Reads exactly `size` bytes; false at the end of the file or on failure.
bool ReadExactly(common::File& file, unsigned char* buffer, std::size_t size, bool* failed) {
  const common::IoResult result = file.Read(buffer, size);
  if (!result.ok) *failed = true;
  return result.ok && result.count == size;
}

// True when each of the record's six bytes `now` is the saved one or the one
// that the conversion of the saved record gives: only the conversion wrote
// to it since it was saved (a torn write leaves such a mix).
bool OnlyConvertedSince(const unsigned char* now, const unsigned char* saved) {
  std::array<unsigned char, common::kIndexRecordSize> record{};
  std::memcpy(record.data() + common::kChangedOffset, saved, common::kChangedBytes);
  ConvertRecord(record.data());
  const unsigned char* converted = record.data() + common::kChangedOffset;
  for (std::size_t i = 0; i < common::kChangedBytes; ++i) {
    if (now[i] != saved[i] && now[i] != converted[i]) return false;
  }
  return true;
}

// Puts one entry's saved bytes back into the index, into the records that
// only the conversion wrote to since; counts the others in `kept`.
RollBackResult Restore(common::File& index, std::uint64_t index_size, std::uint64_t position,
                       const unsigned char* saved, std::size_t count, unsigned char* buffer,
                       std::uint64_t* kept) {
  if (position >= index_size) return RollBackResult::kDone;
  count = static_cast<std::size_t>(
      std::min<std::uint64_t>(count, (index_size - position) / common::kIndexRecordSize));
  const std::size_t size = count * common::kIndexRecordSize;
  if (count == 0) return RollBackResult::kDone;
  bool failed = false;
  if (!index.Seek(position) || !ReadExactly(index, buffer, size, &failed)) {
    return RollBackResult::kReadFailed;
  }
  std::size_t low = size;
  std::size_t high = 0;
  for (std::size_t r = 0; r < count; ++r) {
    unsigned char* bytes = buffer + r * common::kIndexRecordSize + common::kChangedOffset;
    const unsigned char* old = saved + r * common::kChangedBytes;
    // A record that holds anything else was written since, by the board or
    // by hand: it stays.
    if (!OnlyConvertedSince(bytes, old)) {
      ++*kept;
      continue;
    }
    for (std::size_t i = 0; i < common::kChangedBytes; ++i) {
      if (bytes[i] == old[i]) continue;
      bytes[i] = old[i];
      const std::size_t at = static_cast<std::size_t>(bytes + i - buffer);
      low = std::min(low, at);
      high = std::max(high, at + 1);
    }
  }
  if (low >= high) return RollBackResult::kDone;
  if (!index.Seek(position + low)) return RollBackResult::kWriteFailed;
  const common::IoResult written = index.Write(buffer + low, high - low);
  if (!written.ok || written.count != high - low) return RollBackResult::kWriteFailed;
  return RollBackResult::kDone;
}

}  // namespace

namespace {

// Reads the whole entry at the journal's position into `entry`, which holds
// the largest one; false at its end, at one that is not whole, or on failure.
bool ReadEntry(common::File& journal, std::vector<unsigned char>& entry, std::uint32_t group,
               bool* failed) {
  if (!ReadExactly(journal, entry.data(), kHeaderSize, failed)) return false;
  const std::uint32_t entry_group = common::DecodeFixed32(entry.data() + kGroupOffset);
  const std::uint32_t count = common::DecodeFixed32(entry.data() + kCountOffset);
  if (std::memcmp(entry.data(), kMagic, sizeof kMagic) != 0 || count == 0 ||
      count > kBatchRecords || (group != 0 && entry_group != group)) {
    return false;
  }
  const std::size_t body = kHeaderSize + count * common::kChangedBytes;
  return ReadExactly(journal, entry.data() + kHeaderSize, body + kChecksumSize - kHeaderSize,
                     failed) &&
         common::DecodeFixed32(entry.data() + body) == common::Crc32({entry.data(), body});
}

}  // namespace

std::optional<std::uint64_t> JournalReader::IndexSize() {
  std::vector<unsigned char> entry(kLargestEntry);
  bool failed = false;
  if (!journal_.Seek(0) || !ReadEntry(journal_, entry, 0, &failed)) return std::nullopt;
  return common::DecodeFixed64(entry.data() + kIndexSizeOffset);
}

RollBackResult JournalReader::RollBackInto(common::File& index, std::span<unsigned char> buffer) {
  common::File& journal = journal_;
  const std::optional<std::uint64_t> index_size = index.Size();
  if (!index_size || buffer.size() < kBatchBytes) return RollBackResult::kReadFailed;
  if (!journal.Seek(0)) return RollBackResult::kReadFailed;
  std::vector<unsigned char> entry(kLargestEntry);
  std::uint32_t group = 0;
  bool failed = false;
  while (ReadEntry(journal, entry, group, &failed)) {
    const std::uint32_t count = common::DecodeFixed32(entry.data() + kCountOffset);
    // A journal of another index (one put back from a copy) is not applied.
    if (common::DecodeFixed64(entry.data() + kIndexSizeOffset) != *index_size) break;
    group = common::DecodeFixed32(entry.data() + kGroupOffset);
    const RollBackResult restored =
        Restore(index, *index_size, common::DecodeFixed64(entry.data() + kPositionOffset),
                entry.data() + kHeaderSize, count, buffer.data(), &kept_);
    if (restored != RollBackResult::kDone) return restored;
  }
  if (failed) return RollBackResult::kReadFailed;
  if (group != 0 && !index.Sync()) return RollBackResult::kWriteFailed;
  return RollBackResult::kDone;
}

}  // namespace idxconv
