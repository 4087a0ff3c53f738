/*
 * Gathers the writes of a setup run as a list and holds them against what the directory allows.
 * Makes, MakesDataFile, Reaches, Replaces and Grows only append to writes_, and the flags they set
 * decide which tests a write takes part in. The calls have to come in the order in which setup
 * writes, because Judge adds up entries and bytes along the list and names the first file at which
 * a sum no longer fits. Judge itself changes nothing but the findings.
 */
#include "vok-config/setup_foresight.h"

#include <map>

#include "setup/data_file_plan.h"

namespace vok_config {

void SetupForesight::Makes(const std::string& name, std::uint64_t bytes, const char* failure,
                           const std::string& cut_short) {
  writes_.push_back({name, bytes, 0, failure, true, cut_short});
}

void SetupForesight::MakesDataFile(const std::string& name, std::uint64_t bytes) {
  // The last `true` is `noted`: the step's note takes a directory entry while the data file is
  // made, so JudgeEntries counts one more for it.
  writes_.push_back(
      {name, bytes, 0, setup::kCreationError.data(), true, std::string(setup::kDiskFull), true});
}

void SetupForesight::Reaches(const std::string& name, std::uint64_t end,
                             const std::string& cut_short) {
  // With `takes_space` false the disk sum passes this write over, but `whole` is true, so the size
  // limit is still held against `end`.
  writes_.push_back({name, end, 0, nullptr, true, cut_short, false, false});
}

void SetupForesight::Replaces(const std::string& name, std::uint64_t bytes, std::uint64_t old_bytes,
                              const std::optional<common::OtherDisk>& disk) {
  writes_.push_back(
      {name, bytes, old_bytes, nullptr, true, std::string(setup::kDiskFull), false, true, disk});
}

void SetupForesight::Grows(const std::string& name, std::uint64_t bytes,
                           const std::optional<common::OtherDisk>& disk) {
  // `whole` is false as `bytes` is only the growth; JudgeSizeLimit has no full size to compare and
  // skips it.
  writes_.push_back(
      {name, bytes, 0, nullptr, false, std::string(setup::kDiskFull), false, true, disk});
}

bool SetupForesight::JudgeEntries(Findings& findings) const {
  if (!directory_.free_entries || !directory_.may_create) return false;
  const std::uint64_t free = *directory_.free_entries;
  std::uint64_t made = 0;
  for (const Write& write : writes_) {
    if (write.failure == nullptr) continue;
    ++made;
    // The note is added for this file only and not carried on in `made`. With 2 entries free, a
    // plain file needs 1 and a data file after it needs 2 + 1 = 3, so the data file is named.
    const std::uint64_t needed = made + (write.noted ? 1 : 0);
    if (needed <= free) continue;
    findings.Add(write.name, 0, Severity::kError, FindingCode::kNoFreeEntries,
                 "the disk takes " + std::to_string(free) +
                     (free == 1 ? " more entry" : " more entries") +
                     " (free inodes), and vok-setup makes " + std::to_string(needed) +
                     " up to this one, its note of the step among them (\"" + write.failure +
                     "\"); free some on the disk first");
    return true;
  }
  return false;
}

bool SetupForesight::JudgeSizeLimit(Findings& findings) const {
  if (!directory_.file_size_limit) return false;
  const std::uint64_t limit = *directory_.file_size_limit;
  for (const Write& write : writes_) {
    if (!write.whole || write.bytes <= limit) continue;
    findings.Add(write.name, 0, Severity::kError, FindingCode::kFileSizeLimit,
                 "vok-setup writes " + Bytes(write.bytes) + " into it, and this run may write " +
                     Bytes(limit) + " of a file at most (a file-size limit, ulimit -f) (\"" +
                     write.cut_short + "\"); raise the limit first");
    return true;
  }
  return false;
}

// The space a file of `bytes` takes: whole blocks, and one more for what the
// file system keeps of it.
std::uint64_t SetupForesight::Blocks(std::uint64_t bytes, std::uint64_t block) {
  // With blocks of 4096, 5000 bytes round up to 8192 and take 12288 with the extra block; an empty
  // file takes 4096. `block` must not be 0, which block_of in Judge sees to.
  return (bytes + block - 1) / block * block + block;
}

void SetupForesight::Judge(Findings& findings) const {
  for (const Write& write : writes_) {
    if (write.failure != nullptr && !directory_.may_create) {
      findings.Add(write.name, 0, Severity::kError, FindingCode::kDirectoryNotWritable,
                   "missing, and this user may not make files in the directory: vok-setup "
                   "cannot make it (\"" +
                       std::string(write.failure) +
                       "\"); give the user write permission to the directory");
    }
  }
  // A file that cannot be made or is cut short ends the foresight there, as
  // setup's run of writes goes no further: the first such file is named.
  if (JudgeEntries(findings)) return;
  if (JudgeSizeLimit(findings)) return;
  // Each file in the order setup writes them, as long as the disk that its
  // bytes go to holds them: the directory's, or another that a link leads
  // to.
  struct Disk {
    std::optional<std::uint64_t> free;
    std::uint64_t block;
    std::uint64_t needed = 0;
    std::uint64_t freed = 0;
  };
  const auto block_of = [](std::uint64_t block) { return block == 0 ? 1 : block; };
  Disk own{directory_.free_bytes, block_of(directory_.block_size)};
  std::map<std::uint64_t, Disk> others;
  for (const Write& write : writes_) {
    if (!write.takes_space) continue;
    // Each other disk has one running sum under its id, started at the first write that goes there
    // and reused by later ones.
    Disk& disk = !write.disk
                     ? own
                     : others
                           .try_emplace(write.disk->id, Disk{write.disk->free_bytes,
                                                             block_of(write.disk->block_size)})
                           .first->second;
    if (!disk.free) continue;
    disk.needed += Blocks(write.bytes, disk.block);
    // Only the data blocks are given back, since the file itself stays: 5000 old bytes free 8192,
    // not 12288.
    disk.freed += write.freed == 0 ? 0 : Blocks(write.freed, disk.block) - disk.block;
    if (disk.needed <= *disk.free + disk.freed) continue;
    // The test above has shown `needed` to be greater than free and freed together, so neither
    // unsigned subtraction can wrap. With 10000 free and 12288 needed, 2288 are lacking.
    const std::uint64_t lacking = disk.needed - *disk.free - disk.freed;
    const std::string takes = std::to_string(disk.needed - disk.freed);
    findings.Add(write.name, 0, Severity::kError, FindingCode::kDiskFull,
                 write.disk ? "the disk that its link leads to has " + Bytes(*disk.free) +
                                  " free, and vok-setup writes " + takes + " there (\"" +
                                  std::string(setup::kDiskFull) + "\"); free " + Bytes(lacking) +
                                  " more on that disk first"
                            : "the disk has " + Bytes(*disk.free) +
                                  " free, and the files that vok-setup writes take " + takes +
                                  " up to this one (\"" + std::string(setup::kDiskFull) +
                                  "\"); free " + Bytes(lacking) + " more on the disk first");
    return;
  }
}

}  // namespace vok_config
