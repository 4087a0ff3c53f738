#include "idxconv/index_conversion.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/board_layout.h"
#include "common/board_lock.h"
#include "common/coding.h"
#include "common/io_cause.h"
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

// The piece of the index in hand and its listing, of fixed size whatever the
// index's: 822 KiB, of which a run over a small index touches only the first
// pages, so that its memory is that of a run over a large one within 1 MiB.
// The records are page-aligned, which the kernel copies fastest.
struct Piece {
  alignas(kPageSize) unsigned char records[kPieceBytes];
  char listing[kPieceBatches * kBatchRecords * kMaxListingLine];
};

// One run over an open index: the batches that hold no 2a record are listed
// as they are read; from the first that holds one, a group of batches is
// journaled, then converted, listed and written back, and the index synced.
// The index is read and written a piece of several batches at a time.
class Conversion {
 public:
  Conversion(const common::RunContext& context, common::FileSystem& fs, common::File& index,
             std::size_t group_batches)
      : context_(context), fs_(fs), index_(index), group_batches_(group_batches) {}

  Outcome Run() {
    // A journal left by a run that was killed or cut off: its batches go
    // back to how they were, and this run converts them again.
    Outcome outcome =
        RollBackJournal(fs_, index_, piece_->records, context_.status, JournalOf::kEarlierRun);
    if (outcome.IsOk()) outcome = ConvertBatches();
    return End(outcome);
  }

 private:
  // The bytes of the index in hand: a piece, read at `position`.
  struct Held {
    std::uint64_t position = 0;
    std::size_t whole = 0;  // the length of its whole records
    bool at_end = false;    // it ends where the index's whole records do
    // From `at` on, in hand.
    bool Holds(std::uint64_t at) const { return at >= position && at - position < whole; }
  };

  // Every batch in turn, from the start of the index.
  Outcome ConvertBatches();
  // Reads the piece at `position`.
  Outcome ReadPieceAt(std::uint64_t position);
  // True when a record of the `whole` bytes at `records` is in the 2a layout.
  static bool AnyIn2a(const unsigned char* records, std::size_t whole);
  // Lists the batches of the piece in hand from `offset` on, up to the first
  // that holds a 2a record or an interrupt, in one pass over each; answers
  // where it stopped in the piece, or the piece's end.
  std::size_t ListUpTo2a(std::size_t offset);
  // Converts the batches of `records`, in the piece in hand, and lists them,
  // in one pass over each, up to an interrupt; sets `changed` for each batch
  // where a record changed, and answers the length of those converted.
  std::size_t ConvertAndList(std::span<unsigned char> records, bool* changed);
  // Journals the group of batches that starts at `start`, where the piece
  // in hand holds a batch with a 2a record; `end` is where the group ends,
  // and `at_end` is set when that is the end of the index. When that fails,
  // the journal goes again: the index is as it was.
  Outcome JournalGroup(std::uint64_t start, std::uint64_t* end, bool* at_end);
  Outcome JournalBatches(std::uint64_t start, std::uint64_t* end, bool* at_end);
  // Converts, lists and writes back the group's batches, and syncs the
  // index. When that fails, the group goes back to how it was.
  Outcome WriteGroup(std::uint64_t start, std::uint64_t end);
  Outcome WriteBatches(std::uint64_t start, std::uint64_t end);
  // Writes back the batches of the piece in hand from `offset` that
  // `changed` marks, each run of them in one write.
  Outcome WriteChanged(std::size_t offset, std::size_t whole, const bool* changed);
  // Closes the index and the journal as the outcome leaves them; an
  // interrupted run says so on standard error.
  Outcome End(Outcome outcome);
  // Closes the index, once; failed when that failed.
  common::IoStatus CloseIndex() {
    if (index_closed_) return common::IoStatus::Ok();
    index_closed_ = true;
    return index_.Close();
  }
  bool Interrupted() const { return context_.interrupts.Pending() != 0; }
  // Writes the piece's lines, up to `end`, to standard output, in one call
  // (where an output that nobody reads holds the run until an interrupt).
  void ListOut(const char* end) {
    if (end == piece_->listing) return;
    context_.out.Write(piece_->listing, static_cast<std::size_t>(end - piece_->listing));
  }

  const common::RunContext& context_;
  common::FileSystem& fs_;
  common::File& index_;
  std::size_t group_batches_;
  // The run's one buffer, taken once, and left as the system gives it: its
  // pages are the system's until they are first written.
  std::unique_ptr<Piece> piece_ = std::unique_ptr<Piece>(new Piece);
  Held held_;
  std::optional<JournalWriter> journal_;
  std::size_t trailing_ = 0;
  bool index_closed_ = false;
};

Outcome Conversion::ReadPieceAt(std::uint64_t position) {
  held_ = {};
  const BatchRead read = ReadBatchesAt(index_, position, piece_->records);
  if (!read.ok) return ReadError(read.status);
  held_ = {position, read.whole, read.at_end};
  if (read.at_end) trailing_ = read.trailing;
  return Outcome::Ok();
}

bool Conversion::AnyIn2a(const unsigned char* records, std::size_t whole) {
  for (std::size_t offset = 0; offset < whole; offset += common::kIndexRecordSize) {
    if (Has2aLayout(records + offset)) return true;
  }
  return false;
}

std::size_t Conversion::ListUpTo2a(std::size_t offset) {
  char* line = piece_->listing;
  for (const std::size_t first = offset; offset < held_.whole; offset += kBatchBytes) {
    if (offset != first && Interrupted()) break;
    const std::size_t whole = std::min(kBatchBytes, held_.whole - offset);
    const unsigned char* records = piece_->records + offset;
    char* batch_lines = line;
    unsigned marks = 0;
    for (std::size_t at = 0; at < whole; at += common::kIndexRecordSize) {
      marks |= common::DecodeFixed16(records + at + common::kMarkOffset);
      line = ListingLine(line, records + at);
    }
    if (marks != 0) {
      line = batch_lines;
      break;
    }
  }
  ListOut(line);
  return std::min(offset, held_.whole);
}

std::size_t Conversion::ConvertAndList(std::span<unsigned char> records, bool* changed) {
  char* line = piece_->listing;
  std::size_t done = 0;
  for (std::size_t batch = 0; done < records.size(); ++batch) {
    if (batch != 0 && Interrupted()) break;
    const std::size_t end = std::min(records.size(), done + kBatchBytes);
    bool any = false;
    for (; done < end; done += common::kIndexRecordSize) {
      // A record in the 2b layout stays as it is; the line is made inline.
      unsigned char* record = records.data() + done;
      if (Has2aLayout(record)) any |= ConvertRecord(record);
      line = ListingLine(line, record);
    }
    changed[batch] = any;
  }
  ListOut(line);
  return done;
}

Outcome Conversion::JournalGroup(std::uint64_t start, std::uint64_t* end, bool* at_end) {
  Outcome outcome = JournalBatches(start, end, at_end);
  if (!outcome.IsOk()) {
    CloseIndex();
    journal_->Remove();
  }
  return outcome;
}

Outcome Conversion::JournalBatches(std::uint64_t start, std::uint64_t* end, bool* at_end) {
  Outcome begun = journal_->BeginGroup();
  if (!begun.IsOk() && !journal_->Made()) {
    // No record was written before the journal that protects it.
    context_.status.Write(std::string(kJournalFile) + " cannot be made, so nothing is converted: " +
                          common::kIndexFile + " is as it was\n");
  }
  if (!begun.IsOk()) return WriteError(begun.CauseStatus());
  *end = start;
  // An interrupt ends the group early: it is then dropped unwritten. The
  // first batch holds a 2a record, so the group holds at least one.
  for (std::size_t n = 0; n < group_batches_ && (n == 0 || !Interrupted()); ++n) {
    if (!held_.Holds(*end)) {
      if (held_.at_end) break;
      if (Outcome read = ReadPieceAt(*end); !read.IsOk()) return read;
      if (held_.whole == 0) break;
    }
    const auto offset = static_cast<std::size_t>(*end - held_.position);
    const std::size_t whole = std::min(kBatchBytes, held_.whole - offset);
    const unsigned char* records = piece_->records + offset;
    if (AnyIn2a(records, whole)) {
      Outcome added = journal_->Add(*end, records, whole / common::kIndexRecordSize);
      if (!added.IsOk()) return WriteError(added.CauseStatus());
    }
    *end += whole;
  }
  *at_end = held_.at_end && *end == held_.position + held_.whole;
  if (Outcome committed = journal_->Commit(); !committed.IsOk()) {
    return WriteError(committed.CauseStatus());
  }
  return Outcome::Ok();
}

Outcome Conversion::WriteGroup(std::uint64_t start, std::uint64_t end) {
  Outcome outcome = WriteBatches(start, end);
  if (outcome.IsOk() || outcome.IsInterrupted()) return outcome;
  // The group goes back to how it was; where that fails, the journal stays
  // for the next run.
  journal_->Close();
  RollBackJournal(fs_, index_, piece_->records, context_.status, JournalOf::kThisRun);
  CloseIndex();
  return outcome;
}

Outcome Conversion::WriteChanged(std::size_t offset, std::size_t whole, const bool* changed) {
  const std::size_t batches = (whole + kBatchBytes - 1) / kBatchBytes;
  for (std::size_t batch = 0; batch < batches;) {
    if (!changed[batch]) {
      ++batch;
      continue;
    }
    const std::size_t first = batch;
    while (batch < batches && changed[batch]) ++batch;
    const std::size_t from = offset + first * kBatchBytes;
    const std::size_t to = offset + std::min(whole, batch * kBatchBytes);
    if (Outcome written =
            journal_->WriteIndex(held_.position + from, piece_->records + from, to - from);
        !written.IsOk()) {
      return WriteError(written.CauseStatus());
    }
  }
  return Outcome::Ok();
}

Outcome Conversion::WriteBatches(std::uint64_t start, std::uint64_t end) {
  for (std::uint64_t position = start; position < end;) {
    // The pieces written so far are whole; once the index is synced the
    // journal has done its work.
    if (Interrupted()) {
      Outcome synced = journal_->SyncIndex();
      return synced.IsOk() ? Outcome::Interrupted() : WriteError(synced.CauseStatus());
    }
    // The group's last piece is still in hand when the group ended in it.
    if (!held_.Holds(position)) {
      if (Outcome outcome = ReadPieceAt(position); !outcome.IsOk()) return outcome;
    }
    const auto offset = static_cast<std::size_t>(position - held_.position);
    const auto whole =
        static_cast<std::size_t>(std::min<std::uint64_t>(held_.whole - offset, end - position));
    if (whole == 0) return ReadError();

    // A batch that holds no 2a record is left as it is on the disk.
    bool changed[kPieceBatches];
    const std::size_t done = ConvertAndList({piece_->records + offset, whole}, changed);
    if (Outcome written = WriteChanged(offset, done, changed); !written.IsOk()) return written;
    // What is in hand is converted now, no longer the index as it was.
    held_ = {};
    position += done;
  }
  if (Outcome synced = journal_->SyncIndex(); !synced.IsOk()) {
    return WriteError(synced.CauseStatus());
  }
  return Outcome::Ok();
}

Outcome Conversion::ConvertBatches() {
  const common::Sized size = index_.Size();
  if (!size.IsOk()) return ReadError(size.status);
  journal_.emplace(fs_, index_, size.bytes);

  std::uint64_t position = 0;
  for (bool at_end = false; !at_end;) {
    // Between batches every record is wholly in one layout or the other, and
    // the next run finishes the work.
    if (Interrupted()) return Outcome::Interrupted();
    if (!held_.Holds(position)) {
      if (Outcome outcome = ReadPieceAt(position); !outcome.IsOk()) return outcome;
      if (held_.whole == 0) break;
    }
    // A batch without a 2a record needs no journal: it is only listed.
    const std::size_t listed = ListUpTo2a(static_cast<std::size_t>(position - held_.position));
    position = held_.position + listed;
    if (listed != held_.whole && Interrupted()) return Outcome::Interrupted();
    if (listed == held_.whole) {
      at_end = held_.at_end;
      continue;
    }
    std::uint64_t end = 0;
    if (Outcome outcome = JournalGroup(position, &end, &at_end); !outcome.IsOk()) return outcome;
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
  const common::IoStatus closed = CloseIndex();
  if (Outcome removed = journal_->Remove(); !removed.IsOk()) {
    return WriteError(removed.CauseStatus());
  }
  if (!closed.IsOk()) return WriteError(closed);
  if (trailing_ > 0) {
    context_.out.Write("Ignoring " + std::to_string(trailing_) +
                       (trailing_ == 1 ? " byte" : " bytes") + " after the last whole record\r\n");
  }
  return outcome;
}

// Says what the outcome of the run means, once: on standard output in the
// program's own words, and the call that failed on standard error.
Outcome Said(const common::RunContext& context, const Outcome& outcome) {
  if (outcome.Cause()) context.status.Write(common::CauseLine("vok-idxconv", *outcome.Cause()));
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
                return Outcome::Failed("Can't open \"" + entry.Entry() + "\"!\r\n", index.status);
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
