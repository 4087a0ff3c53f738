#include "idxconv/index_conversion.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/board_layout.h"
#include "common/board_lock.h"
#include "common/coding.h"
#include "common/linked_names.h"
#include "common/outcome_said.h"
#include "idxconv/index_records.h"
#include "idxconv/listing_line.h"
#include "idxconv/undo_journal.h"

namespace idxconv {

namespace {

using common::Outcome;

constexpr std::size_t kPageSize = 4096;
static_assert(kBatchBytes % kPageSize == 0);

// One batch of records and its listing, of fixed size whatever the index's.
// The records are page-aligned, which the kernel copies fastest.
struct Batch {
  alignas(kPageSize) unsigned char records[kBatchBytes];
  char listing[kBatchRecords * kMaxListingLine];
};

// One run over an open index: the batches that hold no 2a record are listed
// as they are read; from the first that holds one, a group of batches is
// journaled, then converted, listed and written back, and the index synced.
class Conversion {
 public:
  Conversion(const common::RunContext& context, common::FileSystem& fs, common::File& index,
             std::size_t group_batches)
      : context_(context), fs_(fs), index_(index), group_batches_(group_batches) {}

  Outcome Run() {
    // A journal left by a run that was killed or cut off: its batches go
    // back to how they were, and this run converts them again.
    Outcome outcome =
        RollBackJournal(fs_, index_, batch_->records, context_.status, JournalOf::kEarlierRun);
    if (outcome.IsOk()) outcome = ConvertBatches();
    return End(outcome);
  }

 private:
  // Every batch in turn, from the start of the index.
  Outcome ConvertBatches();
  // Reads the batch at `position`.
  Outcome ReadBatchAt(std::uint64_t position, BatchRead* read);
  // True when a record of the batch in hand is in the 2a layout.
  bool AnyIn2a(std::size_t whole) const;
  // Lists the batch in hand when no record of it is in the 2a layout, in
  // one pass over it; false, with nothing written, when one is.
  bool ListUnlessAnyIn2a(std::size_t whole);
  // Converts the batch in hand and writes its listing; true when a record
  // changed.
  bool ConvertAndList(std::size_t whole);
  // Journals the group of batches that starts at `start`, where the batch in
  // hand lies; `end` is where the group ends. When that fails, the journal
  // goes again: the index is as it was.
  Outcome JournalGroup(std::uint64_t start, std::size_t whole, std::uint64_t* end, bool* at_end);
  Outcome JournalBatches(std::uint64_t start, std::size_t whole, std::uint64_t* end, bool* at_end);
  // Converts, lists and writes back the group's batches, and syncs the
  // index. When that fails, the group goes back to how it was.
  Outcome WriteGroup(std::uint64_t start, std::uint64_t end);
  Outcome WriteBatches(std::uint64_t start, std::uint64_t end);
  // Closes the index and the journal as the outcome leaves them; an
  // interrupted run says so on standard error.
  Outcome End(Outcome outcome);
  // Closes the index, once; false when that failed.
  bool CloseIndex() {
    if (index_closed_) return true;
    index_closed_ = true;
    return index_.Close().IsOk();
  }
  bool Interrupted() const { return context_.interrupts.Pending() != 0; }

  const common::RunContext& context_;
  common::FileSystem& fs_;
  common::File& index_;
  std::size_t group_batches_;
  // The run's one buffer, taken once.
  std::unique_ptr<Batch> batch_ = std::make_unique<Batch>();
  std::optional<JournalWriter> journal_;
  std::size_t trailing_ = 0;
  // Where the last read of the index left it, when nothing has moved it
  // since: the journal writes the index at positions of its own.
  static constexpr std::uint64_t kUnknownPosition = UINT64_MAX;
  std::uint64_t read_to_ = kUnknownPosition;
  bool index_closed_ = false;
};

Outcome Conversion::ReadBatchAt(std::uint64_t position, BatchRead* read) {
  // Batches read one after the other need no seek between them.
  if (position != read_to_ && !index_.Seek(position).IsOk()) return ReadError();
  read_to_ = kUnknownPosition;
  *read = ReadBatch(index_, batch_->records);
  if (!read->ok) return ReadError();
  read_to_ = position + read->whole + read->trailing;
  if (read->at_end) trailing_ = read->trailing;
  return Outcome::Ok();
}

bool Conversion::AnyIn2a(std::size_t whole) const {
  for (std::size_t offset = 0; offset < whole; offset += common::kIndexRecordSize) {
    if (Has2aLayout(batch_->records + offset)) return true;
  }
  return false;
}

bool Conversion::ListUnlessAnyIn2a(std::size_t whole) {
  char* line = batch_->listing;
  unsigned marks = 0;
  for (std::size_t offset = 0; offset < whole; offset += common::kIndexRecordSize) {
    marks |= common::DecodeFixed16(batch_->records + offset + common::kMarkOffset);
    line = ListingLine(line, batch_->records + offset);
  }
  if (marks != 0) return false;
  context_.out.Write(batch_->listing, static_cast<std::size_t>(line - batch_->listing));
  return true;
}

bool Conversion::ConvertAndList(std::size_t whole) {
  char* line = batch_->listing;
  bool changed = false;
  for (std::size_t offset = 0; offset < whole; offset += common::kIndexRecordSize) {
    // A record in the 2b layout stays as it is; the line is made inline.
    if (Has2aLayout(batch_->records + offset)) changed |= ConvertRecord(batch_->records + offset);
    line = ListingLine(line, batch_->records + offset);
  }
  context_.out.Write(batch_->listing, static_cast<std::size_t>(line - batch_->listing));
  return changed;
}

Outcome Conversion::JournalGroup(std::uint64_t start, std::size_t whole, std::uint64_t* end,
                                 bool* at_end) {
  Outcome outcome = JournalBatches(start, whole, end, at_end);
  if (!outcome.IsOk()) {
    CloseIndex();
    journal_->Remove();
  }
  return outcome;
}

Outcome Conversion::JournalBatches(std::uint64_t start, std::size_t whole, std::uint64_t* end,
                                   bool* at_end) {
  Outcome begun = journal_->BeginGroup();
  if (!begun.IsOk() && !journal_->Made()) {
    // No record was written before the journal that protects it.
    context_.status.Write(std::string(kJournalFile) + " cannot be made, so nothing is converted: " +
                          common::kIndexFile + " is as it was\n");
  }
  if (!begun.IsOk() ||
      !journal_->Add(start, batch_->records, whole / common::kIndexRecordSize).IsOk()) {
    return WriteError();
  }
  *end = start + whole;
  // An interrupt ends the group early: it is then dropped unwritten.
  for (std::size_t n = 1; n < group_batches_ && !*at_end && !Interrupted(); ++n) {
    BatchRead more;
    if (Outcome read = ReadBatchAt(*end, &more); !read.IsOk()) return read;
    *at_end = more.at_end;
    if (more.whole == 0) break;
    if (AnyIn2a(more.whole) &&
        !journal_->Add(*end, batch_->records, more.whole / common::kIndexRecordSize).IsOk()) {
      return WriteError();
    }
    *end += more.whole;
  }
  if (!journal_->Commit().IsOk()) return WriteError();
  return Outcome::Ok();
}

Outcome Conversion::WriteGroup(std::uint64_t start, std::uint64_t end) {
  Outcome outcome = WriteBatches(start, end);
  if (outcome.IsOk() || outcome.IsInterrupted()) return outcome;
  // The group goes back to how it was; where that fails, the journal stays
  // for the next run.
  journal_->Close();
  RollBackJournal(fs_, index_, batch_->records, context_.status, JournalOf::kThisRun);
  CloseIndex();
  return outcome;
}

Outcome Conversion::WriteBatches(std::uint64_t start, std::uint64_t end) {
  for (std::uint64_t position = start; position < end;) {
    // The batches written so far are whole; once the index is synced the
    // journal has done its work.
    if (Interrupted()) return journal_->SyncIndex().IsOk() ? Outcome::Interrupted() : WriteError();
    BatchRead read;
    if (Outcome outcome = ReadBatchAt(position, &read); !outcome.IsOk()) return outcome;
    const auto whole =
        static_cast<std::size_t>(std::min<std::uint64_t>(read.whole, end - position));
    if (whole == 0) return ReadError();

    // A batch that holds no 2a record is left as it is on the disk.
    if (ConvertAndList(whole)) {
      read_to_ = kUnknownPosition;
      if (!journal_->WriteIndex(position, batch_->records, whole).IsOk()) return WriteError();
    }
    position += whole;
  }
  if (!journal_->SyncIndex().IsOk()) return WriteError();
  return Outcome::Ok();
}

Outcome Conversion::ConvertBatches() {
  const std::optional<std::uint64_t> size = index_.Size();
  if (!size) return ReadError();
  journal_.emplace(fs_, index_, *size);

  std::uint64_t position = 0;
  for (bool at_end = false; !at_end;) {
    // Between batches every record is wholly in one layout or the other, and
    // the next run finishes the work.
    if (Interrupted()) return Outcome::Interrupted();
    BatchRead read;
    if (Outcome outcome = ReadBatchAt(position, &read); !outcome.IsOk()) return outcome;
    at_end = read.at_end;
    if (read.whole == 0) break;
    // A batch without a 2a record needs no journal: it is only listed.
    if (ListUnlessAnyIn2a(read.whole)) {
      position += read.whole;
      continue;
    }
    std::uint64_t end = 0;
    if (Outcome outcome = JournalGroup(position, read.whole, &end, &at_end); !outcome.IsOk()) {
      return outcome;
    }
    if (Interrupted()) return Outcome::Interrupted();
    if (Outcome outcome = WriteGroup(position, end); !outcome.IsOk()) return outcome;
    position = end;
  }
  return Outcome::Ok();
}

Outcome Conversion::End(Outcome outcome) {
  // Every way out removes the journal once the index is synced since its
  // last write: it has done its work. One that a failed roll-back kept, the
  // writer no longer holds; one whose index holds writes not yet synced, it
  // keeps.
  if (outcome.IsInterrupted()) {
    // Every record is whole.
    CloseIndex();
    if (journal_) journal_->Remove();
    context_.status.Write(
        "Interrupted: every record is whole, in the 2a layout or the 2b; run vok-idxconv again "
        "to convert the rest\n");
    return outcome;
  }
  if (!outcome.IsOk()) {
    CloseIndex();
    if (journal_) journal_->Remove();
    return outcome;
  }
  // The index was synced after its last write, so the journal goes even when
  // the close fails.
  const bool closed = CloseIndex();
  if (!journal_->Remove().IsOk()) return WriteError();
  if (!closed) return WriteError();
  if (trailing_ > 0) {
    context_.out.Write("Ignoring " + std::to_string(trailing_) +
                       (trailing_ == 1 ? " byte" : " bytes") + " after the last whole record\r\n");
  }
  return outcome;
}

// Says what the outcome of the run means, once.
Outcome Said(const common::RunContext& context, const Outcome& outcome) {
  return common::SayOutcome(context.out, outcome, "Can't read the directory!\r\n");
}

}  // namespace

Outcome Run(const common::RunContext& context, std::size_t group_batches) {
  // A run that started at the same time converts first; this one then finds
  // nothing left to convert.
  const common::BoardLock lock = common::LockBoard(context, common::LockMode::kExclusive);
  if (lock.interrupted) return Outcome::Interrupted();
  context.out.Write("converts Vok 2a message base to Vok 2b message base (very quickly)\r\n");
  return Said(context, common::WithFiles(context.directory, [&](common::FileSystem& fs) {
                // Two board names that are one file: nothing is changed.
                if (const std::optional<common::LinkedNames> linked = common::FindLinkedNames(fs)) {
                  context.status.Write(common::LinkedNamesLine(*linked, kProgramText.name));
                  return Outcome::Failed();
                }
                common::Opened index = fs.OpenReadWrite(common::kIndexFile);
                if (index.file) return Conversion(context, fs, *index.file, group_batches).Run();
                const common::Lookup entry = fs.Find(common::kIndexFile);
                if (!entry.Found()) return Outcome::Ok();
                // One that is there stays as it is, and says so: another user's, a
                // read-only file, a directory or a FIFO of that name.
                return Outcome::Failed("Can't open \"" + entry.Entry() + "\"!\r\n");
              }));
}

int Run(common::Directory& fs, common::Console& console) {
  common::NullConsole status;
  common::NoInterrupts interrupts;
  return Run({fs, console, status, interrupts}).ExitCode();
}

std::string AboutText() {
  return "Converts the message index " + std::string(common::kIndexFile) +
         " of the Vok board in the current\n"
         "directory in place from the record layout of Vok 2a to that of 2b, and lists\n"
         "the date and time of every message. Running it again changes nothing.\n";
}

}  // namespace idxconv
