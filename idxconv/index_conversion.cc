#include "idxconv/index_conversion.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "common/board_lock.h"
#include "common/coding.h"
#include "idxconv/undo_journal.h"

namespace idxconv {

namespace {

using common::DecodeFixed16;
using common::EncodeFixed16;

constexpr std::size_t kPageSize = 4096;
constexpr char kNoListing[] = "Can't read the directory!\r\n";
static_assert(kBatchBytes % kPageSize == 0);

// Writes a value below 1000 in decimal, with at least `min_digits` digits
// (1 or 2); every printed field of a date or time is below 1000.
char* PutDecimal(char* out, unsigned value, unsigned min_digits) {
  if (value >= 100) *out++ = static_cast<char>('0' + value / 100);
  if (value >= 10 || min_digits >= 2) *out++ = static_cast<char>('0' + value / 10 % 10);
  *out++ = static_cast<char>('0' + value % 10);
  return out;
}

}  // namespace

bool Has2aLayout(const unsigned char* record) {
  return DecodeFixed16(record + common::kMarkOffset) != 0;
}

bool ConvertRecord(unsigned char* record) {
  unsigned char* words = record + common::kDateOffset;
  if (!Has2aLayout(record)) return false;
  // Each step reads only bytes that the steps before it left alone.
  const unsigned old_year = words[0];
  const unsigned old_month = words[1];
  const unsigned old_day = words[2];
  const std::uint16_t date =
      static_cast<std::uint16_t>(((old_year - 80u) << 9) | (old_month << 5) | old_day);
  EncodeFixed16(record + common::kDateOffset, date);
  const unsigned old_hour = words[3];
  const unsigned old_minute = words[4];
  const std::uint16_t time = static_cast<std::uint16_t>((old_hour << 11) | (old_minute << 5));
  EncodeFixed16(record + common::kTimeOffset, time);
  EncodeFixed16(record + common::kMarkOffset, 0);
  return true;
}

char* PrintDate(char* out, std::uint16_t date) {
  out = PutDecimal(out, (date >> 5) & 0x0Fu, 2);
  *out++ = '-';
  out = PutDecimal(out, date & 0x1Fu, 2);
  *out++ = '-';
  return PutDecimal(out, ((date >> 9) & 0x3Fu) + 80u, 2);
}

char* PrintTime(char* out, std::uint16_t time) {
  out = PutDecimal(out, (time >> 11) & 0x1Fu, 1);
  *out++ = ':';
  return PutDecimal(out, (time >> 5) & 0x3Fu, 2);
}

char* ListRecord(char* out, const unsigned char* record) {
  out = PrintDate(out, DecodeFixed16(record + common::kDateOffset));
  *out++ = ' ';
  out = PrintTime(out, DecodeFixed16(record + common::kTimeOffset));
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

int Run(common::FileSystem& fs, common::Console& console) {
  common::NullConsole status;
  common::NoInterrupts interrupts;
  return Run({fs, console, status, interrupts});
}

namespace {

// One run over an open index: the batches that hold no 2a record are listed
// as they are read; from the first that holds one, a group of batches is
// journaled, then converted, listed and written back, and the index synced.
class Conversion {
 public:
  Conversion(const common::RunContext& context, common::File& index, std::size_t group_batches)
      : context_(context), index_(index), group_batches_(group_batches) {}
  int Run();

 private:
  // Reads the batch at `position`; `whole` is the length of its whole
  // records, and `at_end` is set when the read met the end of the index.
  // False when the read failed (the message printed).
  bool ReadBatch(std::uint64_t position, std::size_t* whole, bool* at_end);
  // True when a record of the batch in hand is in the 2a layout.
  bool AnyIn2a(std::size_t whole) const;
  // Converts the batch in hand and writes its listing; true when a record
  // changed.
  bool ConvertAndList(std::size_t whole);
  // Journals the group of batches that starts at `start`, where the batch in
  // hand lies; `end` is where the group ends. False on failure, printed.
  bool JournalGroup(std::uint64_t start, std::size_t whole, std::uint64_t* end, bool* at_end);
  // Converts, lists and writes back the group's batches, and syncs the index.
  int WriteGroup(std::uint64_t start, std::uint64_t end);
  // Undoes the group in hand from its journal after a failure, then prints
  // the message (none: it is printed); the journal stays for the next run
  // when that fails.
  int Undo(const char* message);
  int Fail(const char* message);
  // Ends the run for an interrupt, with every record whole, and says so on
  // standard error.
  int Stop();
  // Says on standard error how many records a rollback left as they were.
  void SayKept(const JournalReader& reader);
  bool Interrupted() const { return context_.interrupts.Pending() != 0; }

  const common::RunContext& context_;
  common::File& index_;
  std::size_t group_batches_;
  std::unique_ptr<JournalWriter> journal_;
  std::size_t trailing_ = 0;
};

// One batch of records and its listing, of fixed size whatever the index's.
// The records are page-aligned, which the kernel copies fastest.
struct Batch {
  alignas(kPageSize) unsigned char records[kBatchBytes];
  char listing[kBatchRecords * kMaxListingLine];
};
Batch batch;

int Conversion::Fail(const char* message) {
  context_.out.Write(message);
  index_.Close();
  return 1;
}

int Conversion::Undo(const char* message) {
  common::FileHandle journal = context_.fs.OpenRead(kJournalFile);
  if (journal) {
    JournalReader reader(*journal);
    const RollBackResult undone = reader.RollBackInto(index_, batch.records);
    journal->Close();
    SayKept(reader);
    if (undone == RollBackResult::kDone) journal_->Remove();
  }
  if (message == nullptr) {
    index_.Close();
    return 1;
  }
  return Fail(message);
}

int Conversion::Stop() {
  // The index is synced since its last write: the journal has done its work.
  index_.Close();
  journal_->Remove();
  context_.status.Write(
      "Interrupted: every record is whole, in the 2a layout or the 2b; run vok-idxconv again to "
      "convert the rest\n");
  return common::kInterrupted;
}

void Conversion::SayKept(const JournalReader& reader) {
  const std::uint64_t kept = reader.KeptRecords();
  if (kept == 0) return;
  context_.status.Write(std::string(kJournalFile) + ": " + std::to_string(kept) +
                        (kept == 1 ? " record holds" : " records hold") +
                        " bytes that the interrupted conversion did not write, and " +
                        (kept == 1 ? "stays as it is\n" : "stay as they are\n"));
}

bool Conversion::ReadBatch(std::uint64_t position, std::size_t* whole, bool* at_end) {
  if (!index_.Seek(position)) {
    context_.out.Write("Read error!\r\n");
    return false;
  }
  const common::IoResult read = index_.Read(batch.records, kBatchBytes);
  if (!read.ok) {
    context_.out.Write("Read error!\r\n");
    return false;
  }
  // The batch is a whole number of records, so a piece left over means the
  // end of the file.
  *whole = read.count - read.count % common::kIndexRecordSize;
  *at_end = read.count < kBatchBytes;
  if (*at_end) trailing_ = read.count - *whole;
  return true;
}

bool Conversion::AnyIn2a(std::size_t whole) const {
  for (std::size_t offset = 0; offset < whole; offset += common::kIndexRecordSize) {
    if (Has2aLayout(batch.records + offset)) return true;
  }
  return false;
}

bool Conversion::ConvertAndList(std::size_t whole) {
  char* line = batch.listing;
  bool changed = false;
  for (std::size_t offset = 0; offset < whole; offset += common::kIndexRecordSize) {
    changed |= ConvertRecord(batch.records + offset);
    line = ListRecord(line, batch.records + offset);
  }
  context_.out.Write(batch.listing, static_cast<std::size_t>(line - batch.listing));
  return changed;
}

bool Conversion::JournalGroup(std::uint64_t start, std::size_t whole, std::uint64_t* end,
                              bool* at_end) {
  if (!journal_->BeginGroup() ||
      !journal_->Add(start, batch.records, whole / common::kIndexRecordSize)) {
    context_.out.Write(context_.fs.ListingFailed() ? kNoListing : "Write error!\r\n");
    return false;
  }
  *end = start + whole;
  // An interrupt ends the group early: it is then dropped unwritten.
  for (std::size_t n = 1; n < group_batches_ && !*at_end && !Interrupted(); ++n) {
    std::size_t more = 0;
    if (!ReadBatch(*end, &more, at_end)) return false;
    if (more == 0) break;
    if (AnyIn2a(more) && !journal_->Add(*end, batch.records, more / common::kIndexRecordSize)) {
      context_.out.Write("Write error!\r\n");
      return false;
    }
    *end += more;
  }
  if (!journal_->Commit()) {
    context_.out.Write("Write error!\r\n");
    return false;
  }
  return true;
}

int Conversion::WriteGroup(std::uint64_t start, std::uint64_t end) {
  for (std::uint64_t position = start; position < end;) {
    // The batches written so far are whole; once the index is synced the
    // journal has done its work.
    if (Interrupted()) {
      if (!index_.Sync()) return Undo("Write error!\r\n");
      return Stop();
    }
    std::size_t read = 0;
    bool at_end = false;
    if (!ReadBatch(position, &read, &at_end)) return Undo(nullptr);
    const auto whole = static_cast<std::size_t>(std::min<std::uint64_t>(read, end - position));
    if (whole == 0) return Undo("Read error!\r\n");

    // A batch that holds no 2a record is left as it is on the disk.
    if (ConvertAndList(whole)) {
      if (!index_.Seek(position)) return Undo("Write error!\r\n");
      const common::IoResult written = index_.Write(batch.records, whole);
      if (!written.ok || written.count != whole) return Undo("Write error!\r\n");
    }
    position += whole;
  }
  if (!index_.Sync()) return Undo("Write error!\r\n");
  return 0;
}

int Conversion::Run() {
  common::FileSystem& fs = context_.fs;
  // A journal left by a run that was killed or cut off: its batches go back
  // to how they were, and this run converts them again.
  const bool journal_found = fs.EntryName(kJournalFile).has_value();
  if (fs.ListingFailed()) return Fail(kNoListing);
  if (journal_found) {
    context_.status.Write(std::string(kJournalFile) +
                          ": undoing the part of an interrupted conversion it holds\n");
    common::FileHandle journal = fs.OpenRead(kJournalFile);
    if (!journal) return Fail("Read error!\r\n");
    JournalReader reader(*journal);
    const RollBackResult undone = reader.RollBackInto(index_, batch.records);
    journal->Close();
    SayKept(reader);
    if (undone == RollBackResult::kReadFailed) return Fail("Read error!\r\n");
    if (undone == RollBackResult::kWriteFailed) return Fail("Write error!\r\n");
    if (!fs.Remove(kJournalFile) || !fs.SyncDirectory()) return Fail("Write error!\r\n");
  }
  const std::optional<std::uint64_t> size = index_.Size();
  if (!size) return Fail("Read error!\r\n");
  journal_ = std::make_unique<JournalWriter>(fs, *size);

  std::uint64_t position = 0;
  for (bool at_end = false; !at_end;) {
    // Between batches every record is wholly in one layout or the other, and
    // the next run finishes the work.
    if (Interrupted()) return Stop();
    std::size_t whole = 0;
    if (!ReadBatch(position, &whole, &at_end)) {
      // The groups before are written and the index synced: their journal
      // has done its work.
      index_.Close();
      journal_->Remove();
      return 1;
    }
    if (whole == 0) break;
    // A batch without a 2a record needs no journal: it is only listed.
    if (!AnyIn2a(whole)) {
      ConvertAndList(whole);
      position += whole;
      continue;
    }
    std::uint64_t end = 0;
    if (!JournalGroup(position, whole, &end, &at_end)) {
      // The index is as it was.
      index_.Close();
      journal_->Remove();
      return 1;
    }
    if (Interrupted()) return Stop();
    const int written = WriteGroup(position, end);
    if (written != 0) return written;
    position = end;
  }
  // The index was synced after its last write, so the journal goes even when
  // the close fails.
  const bool closed = index_.Close();
  if (!journal_->Remove() || !closed) {
    context_.out.Write("Write error!\r\n");
    return 1;
  }
  if (trailing_ > 0) {
    context_.out.Write("Ignoring " + std::to_string(trailing_) +
                       " bytes after the last whole record\r\n");
  }
  return 0;
}

}  // namespace

int Run(const common::RunContext& context, std::size_t group_batches) {
  // A run that started at the same time converts first; this one then finds
  // nothing left to convert.
  const common::BoardLock lock = common::LockBoard(context, common::LockMode::kExclusive);
  if (lock.interrupted) return common::kInterrupted;
  context.out.Write("converts Vok 2a message base to Vok 2b message base (very quickly)\r\n");
  common::FileHandle index = context.fs.OpenReadWrite(common::kIndexFile);
  if (!index) {
    // An index that a failed listing did not reach may be there after all.
    const std::optional<std::string> entry = context.fs.EntryName(common::kIndexFile);
    if (context.fs.ListingFailed()) {
      context.out.Write(kNoListing);
      return 1;
    }
    if (!entry) return 0;
    // One that is there stays as it is, and says so: another user's, a
    // read-only file, a directory or a FIFO of that name.
    context.out.Write("Can't open \"" + *entry + "\"!\r\n");
    return 1;
  }
  return Conversion(context, *index, group_batches).Run();
}

std::string AboutText() {
  return "Converts the message index " + std::string(common::kIndexFile) +
         " of the Vok board in the current\n"
         "directory in place from the record layout of Vok 2a to that of 2b, and lists\n"
         "the date and time of every message. Running it again changes nothing.\n";
}

}  // namespace idxconv
