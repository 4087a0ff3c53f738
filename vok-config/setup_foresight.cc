#include "vok-config/setup_foresight.h"

namespace vok_config {

void SetupForesight::Makes(const std::string& name, std::uint64_t bytes, const char* failure,
                           const std::string& cut_short) {
  writes_.push_back({name, bytes, 0, failure, true, cut_short});
}

void SetupForesight::MakesDataFile(const std::string& name, std::uint64_t bytes) {
  writes_.push_back({name, bytes, 0, "Creation error!", true, "Disk full!", true});
}

void SetupForesight::Reaches(const std::string& name, std::uint64_t end,
                             const std::string& cut_short) {
  writes_.push_back({name, end, 0, nullptr, true, cut_short, false, false});
}

void SetupForesight::Replaces(const std::string& name, std::uint64_t bytes,
                              std::uint64_t old_bytes) {
  writes_.push_back({name, bytes, old_bytes, nullptr, true, "Disk full!"});
}

void SetupForesight::Grows(const std::string& name, std::uint64_t bytes) {
  writes_.push_back({name, bytes, 0, nullptr, false, "Disk full!"});
}

bool SetupForesight::JudgeEntries(Findings& findings) const {
  if (!directory_.free_entries || !directory_.may_create) return false;
  const std::uint64_t free = *directory_.free_entries;
  std::uint64_t made = 0;
  for (const Write& write : writes_) {
    if (write.failure == nullptr) continue;
    ++made;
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
std::uint64_t SetupForesight::Blocks(std::uint64_t bytes) const {
  const std::uint64_t block = directory_.block_size == 0 ? 1 : directory_.block_size;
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
  if (!directory_.free_bytes) return;
  // Each file in the order setup writes them, as long as the disk holds them.
  std::uint64_t needed = 0;
  std::uint64_t freed = 0;
  for (const Write& write : writes_) {
    if (!write.takes_space) continue;
    needed += Blocks(write.bytes);
    freed += write.freed == 0 ? 0 : Blocks(write.freed) - directory_.block_size;
    if (needed <= *directory_.free_bytes + freed) continue;
    const std::uint64_t lacking = needed - *directory_.free_bytes - freed;
    findings.Add(write.name, 0, Severity::kError, FindingCode::kDiskFull,
                 "the disk has " + Bytes(*directory_.free_bytes) +
                     " free, and the files that vok-setup writes take " +
                     std::to_string(needed - freed) + " up to this one (\"Disk full!\"); free " +
                     Bytes(lacking) + " more on the disk first");
    return;
  }
}

}  // namespace vok_config
