#include "idxconv/undo_journal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "common/board_layout.h"
#include "common/coding.h"
#include "common/crc32.h"
#include "common/message_text.h"
#include "idxconv/index_records.h"

namespace idxconv {

namespace {

constexpr unsigned char kMagic[4] = {'I', 'D', 'X', 'J'};
constexpr std::size_t kVersionOffset = 4;
constexpr std::size_t kGroupOffset = 8;
constexpr std::size_t kIndexSizeOffset = 12;
constexpr std::size_t kPositionOffset = 20;
constexpr std::size_t kCountOffset = 28;
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kChecksumSize = 4;
static_assert(kBatchRecords <= kMaxEntryRecords);
constexpr std::size_t kLargestEntry =
    kHeaderSize + kMaxEntryRecords * common::kChangedBytes + kChecksumSize;

// A write that moved all `size` bytes, or why not: its failure, or a write
// cut short with no error of the system's.
common::Outcome Whole(const common::IoResult& written, std::size_t size, const char* name) {
  if (!written.IsOk()) return common::Outcome::Of(written.status);
  if (written.count != size) {
    return common::Outcome::Of(common::IoStatus::Failed({"write", name, 0}));
  }
  return common::Outcome::Ok();
}

}  // namespace

JournalWriter::JournalWriter(common::FileSystem& fs, common::File& index, std::uint64_t index_size)
    : fs_(fs), index_(index), index_size_(index_size) {}

JournalWriter::~JournalWriter() {
  if (file_) file_->Close();
}

common::Outcome JournalWriter::BeginGroup() {
  // The entries of the group before would be written over while the index
  // may not yet hold what they undo.
  if (index_dirty_) return common::Outcome::Failed();
  if (!file_) {
    common::Opened made = fs_.Create(kJournalFile, common::CreateMode::kReplace);
    if (!made.file) return common::Outcome::Of(made.status);
    file_ = std::move(made.file);
    entries_.resize(kJournalPieceBytes);
  }
  held_ = 0;
  written_ = 0;
  ++group_;
  return common::Outcome::Ok();
}

common::Outcome JournalWriter::WriteEntries() {
  const std::size_t size = held_;
  held_ = 0;
  common::Outcome written =
      Whole(file_->WriteAt(written_, entries_.data(), size), size, kJournalFile);
  written_ += size;
  return written;
}

common::Outcome JournalWriter::Add(std::uint64_t position, const unsigned char* records,
                                   std::size_t count) {
  if (held_ + kLargestEntry > entries_.size()) {
    if (common::Outcome written = WriteEntries(); !written.IsOk()) return written;
  }
  unsigned char* entry = entries_.data() + held_;
  std::memcpy(entry, kMagic, sizeof kMagic);
  common::EncodeFixed32(entry + kVersionOffset, kJournalVersion);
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
  held_ += body + kChecksumSize;
  return common::Outcome::Ok();
}

common::Outcome JournalWriter::Commit() {
  if (held_ > 0) {
    if (common::Outcome written = WriteEntries(); !written.IsOk()) return written;
  }
  if (common::IoStatus synced = file_->Sync(); !synced.IsOk()) return common::Outcome::Of(synced);
  if (!entry_synced_) {
    if (common::IoStatus synced = fs_.SyncDirectory(); !synced.IsOk()) {
      return common::Outcome::Of(synced);
    }
    entry_synced_ = true;
  }
  return common::Outcome::Ok();
}

common::Outcome JournalWriter::WriteIndex(std::uint64_t position, const unsigned char* bytes,
                                          std::size_t size) {
  index_dirty_ = true;
  common::Outcome written = Whole(index_.WriteAt(position, bytes, size), size, common::kIndexFile);
  if (!written.IsOk()) return written;
  // The disk writes what came before while the next pieces are converted;
  // SyncIndex waits for the rest.
  unstarted_ += size;
  if (unstarted_ >= kWritebackBytes) {
    unstarted_ = 0;
    index_.StartWriteback();
  }
  return common::Outcome::Ok();
}

common::Outcome JournalWriter::SyncIndex() {
  common::IoStatus synced = index_.Sync();
  if (synced.IsOk()) index_dirty_ = false;
  unstarted_ = 0;
  return common::Outcome::Of(synced);
}

void JournalWriter::Close() {
  if (file_) file_->Close();
  file_.reset();
}

common::Outcome JournalWriter::Remove() {
  if (!file_) return common::Outcome::Ok();
  if (index_dirty_) return common::Outcome::Failed();
  Close();
  if (common::IoStatus removed = fs_.Remove(kJournalFile); !removed.IsOk()) {
    return common::Outcome::Of(removed);
  }
  return common::Outcome::Of(fs_.SyncDirectory());
}

namespace {

// What a read of a fixed length found: all of it, the end of the file
// before it, or a failure.
enum class Reading { kWhole, kEnd, kFailed };

Reading ReadExactly(common::File& file, unsigned char* buffer, std::size_t size) {
  const common::IoResult result = file.Read(buffer, size);
  if (!result.IsOk()) return Reading::kFailed;
  return result.count == size ? Reading::kWhole : Reading::kEnd;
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
common::Outcome Restore(common::File& index, std::uint64_t index_size, std::uint64_t position,
                        const unsigned char* saved, std::size_t count, unsigned char* buffer,
                        std::uint64_t* kept) {
  if (position >= index_size) return common::Outcome::Ok();
  count = static_cast<std::size_t>(
      std::min<std::uint64_t>(count, (index_size - position) / common::kIndexRecordSize));
  const std::size_t size = count * common::kIndexRecordSize;
  if (count == 0) return common::Outcome::Ok();
  const common::IoResult read = index.ReadAt(position, buffer, size);
  if (!read.IsOk() || read.count != size) return ReadError();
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
  if (low >= high) return common::Outcome::Ok();
  const common::IoResult written = index.WriteAt(position + low, buffer + low, high - low);
  if (!written.IsOk()) return WriteError(written.status);
  if (written.count != high - low) {
    return WriteError(common::IoStatus::Failed({"write", common::kIndexFile, 0}));
  }
  return common::Outcome::Ok();
}

// A journal as a run finds it.
class JournalReader {
 public:
  explicit JournalReader(common::File& journal) : journal_(journal) {}
  // Rolls the journal's whole entries back into the index: ok, or the
  // read or write error that stopped it.
  common::Outcome RollBackInto(common::File& index, std::span<unsigned char> buffer);
  // The records that the roll-back left as they were, written since.
  std::uint64_t KeptRecords() const { return kept_; }

 private:
  common::File& journal_;
  std::uint64_t kept_ = 0;
};

// Reads the whole entry at the journal's position into `entry`, which holds
// the largest one: whole, or the end (of the file, or an entry that is not
// whole or of another format), or a failure. Past the first entry, `group`
// is the group that the entries that count belong to.
Reading ReadEntry(common::File& journal, std::vector<unsigned char>& entry, std::uint32_t group) {
  if (const Reading header = ReadExactly(journal, entry.data(), kHeaderSize);
      header != Reading::kWhole) {
    return header;
  }
  const std::uint32_t entry_group = common::DecodeFixed32(entry.data() + kGroupOffset);
  const std::uint32_t count = common::DecodeFixed32(entry.data() + kCountOffset);
  // An entry of another format is not read as this one.
  if (std::memcmp(entry.data(), kMagic, sizeof kMagic) != 0 ||
      common::DecodeFixed32(entry.data() + kVersionOffset) != kJournalVersion || count == 0 ||
      count > kMaxEntryRecords || (group != 0 && entry_group != group)) {
    return Reading::kEnd;
  }
  const std::size_t body = kHeaderSize + count * common::kChangedBytes;
  const Reading rest =
      ReadExactly(journal, entry.data() + kHeaderSize, body + kChecksumSize - kHeaderSize);
  if (rest != Reading::kWhole) return rest;
  const bool checked =
      common::DecodeFixed32(entry.data() + body) == common::Crc32({entry.data(), body});
  return checked ? Reading::kWhole : Reading::kEnd;
}

common::Outcome JournalReader::RollBackInto(common::File& index, std::span<unsigned char> buffer) {
  common::File& journal = journal_;
  const std::optional<std::uint64_t> index_size = index.Size().Known();
  if (!index_size || buffer.size() < kBatchBytes) return ReadError();
  if (common::IoStatus sought = journal.Seek(0); !sought.IsOk()) return ReadError(sought);
  std::vector<unsigned char> entry(kLargestEntry);
  std::uint32_t group = 0;
  Reading read = Reading::kWhole;
  while ((read = ReadEntry(journal, entry, group)) == Reading::kWhole) {
    const std::uint32_t count = common::DecodeFixed32(entry.data() + kCountOffset);
    // A journal of another index (one put back from a copy) is not applied.
    if (common::DecodeFixed64(entry.data() + kIndexSizeOffset) != *index_size) break;
    group = common::DecodeFixed32(entry.data() + kGroupOffset);
    const std::uint64_t position = common::DecodeFixed64(entry.data() + kPositionOffset);
    for (std::size_t done = 0; done < count; done += kBatchRecords) {
      const std::size_t records = std::min<std::size_t>(kBatchRecords, count - done);
      common::Outcome restored =
          Restore(index, *index_size, position + done * common::kIndexRecordSize,
                  entry.data() + kHeaderSize + done * common::kChangedBytes, records, buffer.data(),
                  &kept_);
      if (!restored.IsOk()) return restored;
    }
  }
  if (read == Reading::kFailed) return ReadError();
  if (group != 0) {
    if (common::IoStatus synced = index.Sync(); !synced.IsOk()) return WriteError(synced);
  }
  return common::Outcome::Ok();
}

}  // namespace

std::optional<std::uint64_t> FindForeignEntry(common::File& journal, std::uint64_t index_size) {
  if (!journal.Seek(0).IsOk()) return std::nullopt;
  std::vector<unsigned char> entry(kLargestEntry);
  std::uint32_t group = 0;
  while (ReadEntry(journal, entry, group) == Reading::kWhole) {
    if (common::DecodeFixed64(entry.data() + kIndexSizeOffset) != index_size) break;
    group = common::DecodeFixed32(entry.data() + kGroupOffset);
    const std::uint64_t position = common::DecodeFixed64(entry.data() + kPositionOffset);
    if (position % common::kIndexRecordSize != 0) return position;
  }
  return std::nullopt;
}

namespace {

// Says how many records a roll-back left as they were.
void SayKept(common::Console& status, std::uint64_t kept) {
  if (kept == 0) return;
  status.Write(std::string(kJournalFile) + ": " + std::to_string(kept) +
               (kept == 1 ? " record holds" : " records hold") +
               " bytes that the interrupted conversion did not write, and " +
               (kept == 1 ? "stays as it is\n" : "stay as they are\n"));
}

}  // namespace

std::string WhyNotAConversionsJournal(std::uint64_t position) {
  return "an entry for byte " + std::to_string(position) + " of " + common::kIndexFile +
         " does not start at a record, so no conversion wrote it";
}

std::optional<std::uint64_t> JournalIndexSize(common::File& journal) {
  std::vector<unsigned char> entry(kLargestEntry);
  if (!journal.Seek(0).IsOk() || ReadEntry(journal, entry, 0) != Reading::kWhole)
    return std::nullopt;
  return common::DecodeFixed64(entry.data() + kIndexSizeOffset);
}

JournalFound ExamineJournal(common::FileSystem& fs, std::optional<std::uint64_t> index_size) {
  JournalFound journal;
  journal.found = fs.Look(kJournalFile);
  if (!journal.found.Found()) return journal;
  // Anything else than a file of that name is no journal, and is left alone.
  if (journal.found.facts.kind != common::EntryKind::kFile) {
    journal.what = JournalFound::kNotAFile;
    return journal;
  }
  common::Opened opened = fs.OpenRead(kJournalFile);
  if (!opened.file) {
    journal.what = JournalFound::kUnreadable;
    return journal;
  }
  // A journal with an entry that no conversion writes is someone else's: it
  // is not applied in part either.
  const std::optional<std::uint64_t> foreign =
      index_size ? FindForeignEntry(*opened.file, *index_size) : std::nullopt;
  if (foreign) {
    opened.file->Close();
    journal.what = JournalFound::kForeign;
    journal.foreign_at = *foreign;
    return journal;
  }
  journal.what = JournalFound::kConversions;
  journal.file = std::move(opened.file);
  return journal;
}

common::Outcome RollBackJournal(common::FileSystem& fs, common::File& index,
                                std::span<unsigned char> buffer, common::Console& status,
                                JournalOf whose) {
  JournalFound journal = ExamineJournal(fs, index.Size().Known());
  const common::Lookup& found = journal.found;
  if (!found.Found()) return common::Outcome::Ok();
  // Of names that differ only in case, none can be told to be the
  // conversion's: nothing is done.
  if (!found.Twins().empty()) {
    for (const std::string& twin : found.Twins()) {
      status.Write(twin + " differs from " + found.Entry() +
                   " only in case: idxconv cannot tell which is its journal, and converts "
                   "nothing while both are there; move the one that is not away\n");
    }
    return common::Outcome::Failed();
  }
  const auto say_undoing = [&] {
    if (whose != JournalOf::kEarlierRun) return;
    status.Write(std::string(kJournalFile) +
                 ": undoing the part of an interrupted conversion it holds\n");
  };
  switch (journal.what) {
    case JournalFound::kAbsent:
      return common::Outcome::Ok();
    case JournalFound::kNotAFile:
      status.Write(found.Entry() + " is " + common::NotAFile(found.facts.kind) +
                   ": no journal of idxconv's, and nothing is converted while it is there; "
                   "move it away\n");
      return common::Outcome::Failed();
    case JournalFound::kUnreadable:
      say_undoing();
      return ReadError();
    case JournalFound::kForeign:
      status.Write(std::string(kJournalFile) + ": " +
                   WhyNotAConversionsJournal(journal.foreign_at) +
                   ": it is not idxconv's own, and is not applied; move it away after checking " +
                   common::kIndexFile + "\n");
      return common::Outcome::Failed();
    case JournalFound::kConversions:
      break;
  }
  say_undoing();
  JournalReader reader(*journal.file);
  common::Outcome undone = reader.RollBackInto(index, buffer);
  journal.file->Close();
  SayKept(status, reader.KeptRecords());
  if (!undone.IsOk()) return undone;
  common::IoStatus removed = fs.Remove(kJournalFile);
  if (removed.IsOk()) removed = fs.SyncDirectory();
  if (!removed.IsOk()) return WriteError(removed);
  return common::Outcome::Ok();
}

}  // namespace idxconv
