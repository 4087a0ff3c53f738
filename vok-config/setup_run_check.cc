#include "vok-config/setup_run_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "common/board_layout.h"
#include "common/directory_wrapper.h"
#include "common/file_system.h"
#include "common/message_text.h"
#include "setup/data_file_plan.h"

namespace vok_config {

namespace {

// More than any disk holds: the room of a disk without limit.
constexpr std::uint64_t kPlenty = std::uint64_t{1} << 62;

// The directory as it is, but with room without limit: free space, entries
// and other disks, and no file-size limit.
class Unlimited final : public common::DirectoryWrapper {
 public:
  using DirectoryWrapper::DirectoryWrapper;
  common::DirectoryFacts InspectDirectory() override {
    common::DirectoryFacts facts = Base().InspectDirectory();
    facts.free_bytes = kPlenty;
    facts.free_entries = kPlenty;
    facts.file_size_limit = std::nullopt;
    return facts;
  }
  common::EntryFacts Inspect(std::string_view entry) override {
    common::EntryFacts facts = Base().Inspect(entry);
    if (facts.other_disk) facts.other_disk->free_bytes = kPlenty;
    return facts;
  }
};

// The directory, listed as check listed it: the dry run takes that listing
// for its own.
class AsListed final : public common::DirectoryWrapper {
 public:
  AsListed(common::Directory& base, const std::vector<std::string>& listing)
      : DirectoryWrapper(base), listing_(listing) {}
  common::Listing List() override { return {listing_, common::IoStatus::Ok()}; }

 private:
  const std::vector<std::string>& listing_;
};

bool IsSystemFile(const std::string& entry) {
  return common::SameNameIgnoringCase(entry, common::kNewSystemFile) ||
         common::SameNameIgnoringCase(entry, common::kSystemFile);
}

// The board file that a failed call is on: the system file for its new
// one, which is made under another name.
std::string FileOf(const std::string& entry) {
  return common::SameNameIgnoringCase(entry, common::kNewSystemFile) ? common::kSystemFile : entry;
}

// What setup says where it cannot make the file, and where it cannot write
// it whole.
std::string CannotMake(const std::string& entry) {
  return IsSystemFile(entry) ? std::string(setup::kCantCreateSystemFile)
                             : std::string(setup::kCreationError);
}
std::string CannotWrite(const std::string& entry) {
  return IsSystemFile(entry) ? setup::CantWriteSystemFile() : std::string(setup::kDiskFull);
}

// What the unlimited run takes up to and with its change of `entry`: the
// most of the bytes of `disk` (none: the directory's), and of entries, that
// it held at once; and the size it gives the file.
struct Taken {
  std::uint64_t bytes = 0;
  std::uint64_t entries = 0;
  std::uint64_t size = 0;
  bool note = false;  // the step's note was among the entries made
};

Taken TakenUpTo(const common::DryRunRecord& record, const std::string& entry,
                const std::optional<std::uint64_t>& disk) {
  Taken taken;
  for (const common::DryRunChange& change : record.changes) {
    if (change.disk == disk && change.free_after) {
      taken.bytes = std::max(taken.bytes, kPlenty - std::min(kPlenty, *change.free_after));
    }
    if (change.entries_after) {
      taken.entries = std::max(taken.entries, kPlenty - std::min(kPlenty, *change.entries_after));
    }
    if (change.kind == common::DryRunChange::kMake &&
        common::SameNameIgnoringCase(change.name, common::kNoteFile)) {
      taken.note = true;
    }
    const bool of_entry =
        change.kind == common::DryRunChange::kRename ? change.to == entry : change.name == entry;
    if (of_entry && change.kind != common::DryRunChange::kRemove &&
        change.kind != common::DryRunChange::kRename) {
      taken.size = change.bytes;
      break;
    }
  }
  return taken;
}

}  // namespace

common::Outcome SetupRunCheck::Foresee(const setup::SystemRecord& compiled,
                                       const std::vector<std::string>& listing) {
  compiled_ = compiled;
  listing_ = listing;
  AsListed listed(directory_, listing_);
  run_ = setup::ForeseeRun(listed, interrupts_, &compiled_);
  foreseen_ = true;
  return run_.outcome.IsInterrupted() ? common::Outcome::Interrupted() : common::Outcome::Ok();
}

std::vector<std::string> SetupRunCheck::CleanedUp() const {
  std::vector<std::string> removed;
  if (!foreseen_) return removed;
  for (const common::DryRunChange& change : run_.record.changes) {
    if (change.kind != common::DryRunChange::kRemove) break;
    removed.push_back(change.name);
  }
  return removed;
}

const setup::Foreseen& SetupRunCheck::Unbounded() {
  if (!unbounded_) {
    AsListed listed(directory_, listing_);
    Unlimited unlimited(listed);
    unbounded_run_ = setup::ForeseeRun(unlimited, interrupts_, &compiled_);
    unbounded_ = true;
  }
  return unbounded_run_;
}

bool SetupRunCheck::JudgeFailure(const common::DryRunFailure& failure, Findings& findings) {
  const common::IoFault& call = failure.call;
  const std::string name = FileOf(call.name);
  const common::DirectoryFacts start =
      run_.record.start.value_or(common::DirectoryFacts::Unbounded());
  if (call.operation == "create" && call.error == EACCES) {
    findings.Add(name, 0, Severity::kError, FindingCode::kDirectoryNotWritable,
                 "missing, and this user may not make files in the directory: vok-setup cannot "
                 "make it (\"" +
                     CannotMake(call.name) +
                     "\"); give the user write permission to the directory");
    return true;
  }
  if (call.operation == "create" && call.error == ENOSPC && start.free_entries) {
    const std::uint64_t free = *start.free_entries;
    const Taken taken = TakenUpTo(Unbounded().record, call.name, std::nullopt);
    findings.Add(name, 0, Severity::kError, FindingCode::kNoFreeEntries,
                 "the disk takes " + std::to_string(free) +
                     (free == 1 ? " more entry" : " more entries") +
                     " (free inodes), and vok-setup makes " + std::to_string(taken.entries) +
                     " up to this one" + (taken.note ? ", its note of the step among them" : "") +
                     " (\"" + CannotMake(call.name) + "\"); free some on the disk first");
    return true;
  }
  if (call.operation != "write") return false;
  if (call.error == EFBIG && start.file_size_limit) {
    const Taken taken = TakenUpTo(Unbounded().record, call.name, failure.disk);
    findings.Add(name, 0, Severity::kError, FindingCode::kFileSizeLimit,
                 "vok-setup writes " + Bytes(taken.size) + " into it, and this run may write " +
                     Bytes(*start.file_size_limit) +
                     " of a file at most (a file-size limit, ulimit -f) (\"" +
                     CannotWrite(call.name) + "\"); raise the limit first");
    return true;
  }
  if (call.error != ENOSPC) return false;
  const Taken taken = TakenUpTo(Unbounded().record, call.name, failure.disk);
  std::optional<std::uint64_t> free = start.free_bytes;
  if (failure.disk) {
    const auto other = run_.record.other_disks.find(*failure.disk);
    free = other == run_.record.other_disks.end() ? std::nullopt : other->second.free_bytes;
  }
  if (!free || taken.bytes <= *free) return false;
  const std::uint64_t lacking = taken.bytes - *free;
  const std::string takes = std::to_string(taken.bytes);
  findings.Add(name, 0, Severity::kError, FindingCode::kDiskFull,
               failure.disk ? "the disk that its link leads to has " + Bytes(*free) +
                                  " free, and the files that vok-setup writes there take " + takes +
                                  " more of it (\"" + CannotWrite(call.name) + "\"); free " +
                                  Bytes(lacking) + " more on that disk first"
                            : "the disk has " + Bytes(*free) +
                                  " free, and the files that vok-setup writes take " + takes +
                                  " up to this one (\"" + CannotWrite(call.name) + "\"); free " +
                                  Bytes(lacking) + " more on the disk first");
  return true;
}

void SetupRunCheck::Judge(Findings& findings) {
  if (!foreseen_ || run_.outcome.IsOk() || run_.outcome.IsInterrupted()) return;
  // A note that cannot be written leaves its step as it always was: the
  // step's own files then say what went wrong.
  for (const common::DryRunFailure& failure : run_.record.failures) {
    if (common::SameNameIgnoringCase(failure.call.name, common::kNoteFile)) continue;
    if (JudgeFailure(failure, findings)) return;
  }
  if (findings.ErrorCount() > 0) return;
  // The run fails for what check's findings do not say: it fails first.
  std::string said = run_.output;
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  const std::size_t line = said.rfind('\n');
  said = line == std::string::npos ? said : said.substr(line + 1);
  findings.Add(common::kSystemFile, 0, Severity::kError, FindingCode::kSetupFails,
               "vok-setup's run fails (\"" + said + "\"); run vok-setup -n to see where");
}

}  // namespace vok_config
