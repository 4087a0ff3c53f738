/*
 * Checks a board directory with the editor's text laid over one of its files, and reads that
 * file's own bytes from the disk. Check and Read both reach the disk through Directory, which
 * opens a path on first use and keeps it in held_ until Close erases it. What is held pairs the
 * open directory with the facts kept of its files, so a later Check of the same path reuses both.
 * Both also resolve the editor's file name against the directory's listing before they use it.
 */
#include "vok-config/lsp_disk_boards.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "common/board_layout.h"
#include "common/console.h"
#include "common/file_system.h"
#include "common/interrupts.h"
#include "common/os_file_system.h"
#include "common/program_main.h"
#include "vok-config/board_check.h"
#include "vok-config/edited_file_system.h"
#include "vok-config/kept_file_facts.h"

namespace vok_config::lsp {

namespace {

// A finding that stands for the whole board.
Finding BoardFinding(const std::string& message) {
  Finding finding;
  finding.file = common::kStartupFile;
  finding.severity = Severity::kError;
  finding.code = FindingCode::kBoardUnreadable;
  finding.message = message;
  return finding;
}

// The entry of the listing that the editor's name for a file is: the one
// spelled so; else the one that differs only in case, where there is just
// one (a disk that matches names so); else the editor's, a file not saved
// yet.
std::string ListedEntry(const std::vector<std::string>& entries, const std::string& name) {
  // The exact spelling is tried first: with A.TXT and a.txt both listed, "a.txt" is itself here,
  // while "a.Txt" matches two entries below and stays as the editor has it.
  if (std::find(entries.begin(), entries.end(), name) != entries.end()) return name;
  const common::Lookup found = common::MatchName(entries, name);
  return found.entries.size() == 1 ? found.Entry() : name;
}

}  // namespace

// A directory held, and what its data files' bytes told, kept while
// their sizes and times stay: a keystroke never reads them whole again.
struct DiskBoards::Held {
  explicit Held(std::unique_ptr<common::OsFileSystem> opened)
      : disk(std::move(opened)), kept([this](const std::string& entry) -> std::optional<FileStamp> {
          FileStamp stamp;
          // Without a stamp there is no size and time to compare, so none is handed back instead
          // of a half-filled one.
          if (!disk->Stamp(entry, &stamp.size, &stamp.modified)) return std::nullopt;
          return stamp;
        }) {}
  // The stamp callback captures this, so a copy's callback would still read through the first
  // object's disk. Deleting the copies rules out moves as well.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  // Declared before kept, so it is built first and destroyed last: the callback in kept reads
  // through it.
  std::unique_ptr<common::OsFileSystem> disk;
  KeptFileFacts kept;
};

DiskBoards::DiskBoards() = default;

// Defined here, where Held is complete, since destroying the map's unique_ptr values needs the
// full type.
DiskBoards::~DiskBoards() = default;

BoardFindings DiskBoards::Check(const EditedBoard& board) {
  common::NullConsole quiet;
  BoardFindings found;
  if (board.directory.empty()) {
    NoDirectory none;
    EditedFileSystem fs(none, board.entry, board.startup);
    static_cast<void>(
        CheckBoardFindings({fs, quiet, quiet, common::kNeverInterrupted}, &found.findings));
    // With no directory only the edited text can be judged, so findings placed on other files are
    // dropped.
    std::erase_if(found.findings, [&](const Finding& f) { return f.file != board.entry; });
    return found;
  }
  common::IoStatus entered = common::IoStatus::Ok();
  Held* held = Directory(board.directory, &entered);
  if (held == nullptr) {
    found.findings = {BoardFinding("the board's directory " + board.directory +
                                   " cannot be entered: " + common::WhyNotEntered(entered))};
    return found;
  }
  const common::Listing listing = held->disk->List();
  found.entry = ListedEntry(listing.entries, board.entry);
  EditedFileSystem fs(*held->disk, found.entry, board.startup);
  const common::Outcome outcome = CheckBoardFindings({fs, quiet, quiet, common::kNeverInterrupted},
                                                     held->kept, &found.findings);
  // An unlisted outcome replaces whatever was gathered with one finding for the board.
  if (outcome.IsUnlisted()) {
    found.findings = {BoardFinding("the board's directory cannot be read")};
    return found;
  }
  std::vector<std::string> entries = listing.entries;
  // A file not saved yet is missing from the listing. Without adding it, the match below could not
  // pick it, and findings on the board's other files would be dropped.
  if (std::find(entries.begin(), entries.end(), found.entry) == entries.end()) {
    entries.push_back(found.entry);
  }
  if (common::MatchName(entries, common::kStartupFile).Entry() != found.entry) {
    std::erase_if(found.findings, [&](const Finding& f) { return f.file != found.entry; });
  }
  return found;
}

std::optional<std::string> DiskBoards::Read(const EditedBoard& board) {
  common::IoStatus entered = common::IoStatus::Ok();
  Held* held = Directory(board.directory, &entered);
  if (held == nullptr) return std::nullopt;
  common::OsFileSystem& disk = *held->disk;
  common::Opened opened = disk.OpenRead(ListedEntry(disk.List().entries, board.entry));
  if (!opened.file) return std::nullopt;
  std::string bytes;
  std::vector<unsigned char> chunk(std::size_t{1} << 16);
  for (;;) {
    const common::IoResult read = opened.file->Read(chunk.data(), chunk.size());
    if (!read.IsOk()) return std::nullopt;
    bytes.append(reinterpret_cast<const char*>(chunk.data()), read.count);
    // A read that leaves the chunk short is taken as the file's end. A file of exactly 65,536
    // bytes takes a second read of 0 bytes, and an empty file gives an empty string, not none.
    if (read.count < chunk.size()) return bytes;
  }
}

void DiskBoards::Close(const std::string& directory) { held_.erase(directory); }

DiskBoards::Held* DiskBoards::Directory(const std::string& path, common::IoStatus* entered) {
  const auto found = held_.find(path);
  if (found != held_.end()) return found->second.get();
  std::unique_ptr<common::OsFileSystem> opened = common::OsFileSystem::Open(path, entered);
  if (!opened) return nullptr;
  // The map owns what is held; the raw pointer is good until Close erases the path or this object
  // is destroyed.
  return held_.emplace(path, std::make_unique<Held>(std::move(opened))).first->second.get();
}

}  // namespace vok_config::lsp
