// The board's directory as the platform offers it: its listing, and each
// call on an entry spelled exactly as the listing gave it. Every call answers
// its value, or a status that says which call failed, on which name, and the
// system's error (io_status.h); nothing is thrown. The names of the board, matched without
// regard to case as on MS-DOS, are found over one listing (file_system.h).
// Tests swap in an in-memory or fault-injecting directory.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/io_status.h"

namespace common {

// The outcome of a read or a write: whether it failed (and then what and
// where), and how many bytes were moved before it stopped. A read that meets
// the end of the file is not a failure; it just moves fewer bytes than
// asked.
struct IoResult {
  IoStatus status;  // always given, so that no failure passes for done
  std::size_t count = 0;

  bool IsOk() const { return status.IsOk(); }

  // Moved `count` bytes, and done.
  static IoResult Done(std::size_t count) { return {IoStatus::Ok(), count}; }
  // Stopped after `count` bytes: the call failed, as `fault` says.
  static IoResult Stopped(IoFault fault, std::size_t count = 0) {
    return {IoStatus::Failed(std::move(fault)), count};
  }
};

// A file's size in bytes, or why it cannot be told.
struct Sized {
  std::uint64_t bytes = 0;
  IoStatus status;

  bool IsOk() const { return status.IsOk(); }
  // The size; none when it cannot be told.
  std::optional<std::uint64_t> Known() const {
    return IsOk() ? std::optional<std::uint64_t>(bytes) : std::nullopt;
  }

  static Sized Of(std::uint64_t bytes) { return {bytes, IoStatus::Ok()}; }
  static Sized Failed(IoFault why) { return {0, IoStatus::Failed(std::move(why))}; }
};

// An open file. Reads and writes start at the current position and move it
// on by the bytes moved, or at a position of their own.
class File {
 public:
  virtual ~File() = default;
  // Reads up to `size` bytes; fewer only at the end of the file or on failure.
  virtual IoResult Read(unsigned char* buffer, std::size_t size) = 0;
  // Writes `size` bytes; fewer only on failure (a full disk among them).
  virtual IoResult Write(const unsigned char* buffer, std::size_t size) = 0;
  // Sets the position, counted from the start of the file.
  virtual IoStatus Seek(std::uint64_t position) = 0;
  // Read and Write at `position`, in one call of the system where it offers
  // one (pread and pwrite, a read or write at an offset), with no Seek
  // before. Where they leave the position is not told: a Read or Write that
  // follows one of them comes after a Seek.
  virtual IoResult ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) = 0;
  virtual IoResult WriteAt(std::uint64_t position, const unsigned char* buffer,
                           std::size_t size) = 0;
  // The file's size in bytes, or why it cannot be told ("size").
  virtual Sized Size() = 0;
  // Makes what was written to the file durable: stored on the disk, so that
  // it outlasts a crash of the system or a power cut. Failed when that failed
  // (a write the disk could not store after all among the reasons).
  virtual IoStatus Sync() = 0;
  // Starts writing to the disk what was written to the file so far, and
  // returns without waiting, so that the disk works while the program goes
  // on and a later Sync finds little left to do. Only a hint: it makes
  // nothing durable and reports nothing; Sync alone does both, failures of
  // the writing it started among them.
  virtual void StartWriteback() = 0;
  // Closes the file; failed when that failed. Any later call fails.
  virtual IoStatus Close() = 0;
};

using FileHandle = std::unique_ptr<File>;  // null is the invalid handle

// Only regular files are the board's files: a name that refers to anything
// else (a FIFO, a device, a socket, a directory) is opened without blocking,
// seen for what it is before any read or write, and counts as a file that
// cannot be opened.
enum class CreateMode {
  kReplace,  // a file that is there is emptied and reused
  kNew,      // fails when a file is there
};

// An advisory lock on the directory itself, by which runs of the tools take
// turns on one board: a run that changes the board holds it exclusively, one
// that only reads it shares it.
enum class LockMode { kShared, kExclusive };

// A lock of the directory that is held: let go when this goes.
class HeldLock {
 public:
  HeldLock() = default;
  virtual ~HeldLock() = default;
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
};
using LockHandle = std::unique_ptr<HeldLock>;

// One try at the directory's lock.
struct LockTry {
  enum Result {
    kTaken,        // `lock` holds it
    kBusy,         // another run holds it
    kUnsupported,  // the directory offers no locks: the run goes on without one
  } result;
  LockHandle lock;
  // Unsupported: the call that found no lock, and its error ("lock", "." and
  // ENOLCK, say); done where the platform has no such call at all.
  IoStatus status = IoStatus::Ok();
};

// What a directory entry is, for foreseeing what a run can do with it.
enum class EntryKind {
  kAbsent,     // no entry matches the name
  kFile,       // a regular file (a link is followed)
  kDirectory,  // a directory
  kOther,      // a FIFO, a device, a socket, a link to nothing
};

// Whether this user may remove or rename an entry, and why not.
enum class Removal {
  kAllowed,
  kDirectory,   // the directory takes no changes from this user
  kSticky,      // a sticky directory (mode 1777): only the entry's owner may
  kAttributes,  // the entry is immutable or append-only (chattr +i, +a)
};

// The space of a file system other than the directory's, that a link in the
// directory leads to: the bytes of a file written through the link go there.
struct OtherDisk {
  std::uint64_t id = 0;  // the same for every link to that file system
  // The bytes that the user may still fill there; none when that cannot be
  // told.
  std::optional<std::uint64_t> free_bytes;
  std::uint64_t block_size = 1;
};

// What a name leads to, known by the system's own number for it: the
// device and the inode on POSIX, the volume's serial number and the file's
// index on Windows. Two names of one identity are one file (a hard link,
// or a symbolic link followed).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;

  bool operator==(const FileIdentity&) const = default;
};

// A fact that the system may fail to tell: its value, or the look-up that
// failed and why (`unknown`), so that no fact that was not learned passes
// for one that was.
template <typename T>
struct Fact {
  std::optional<T> value;
  std::optional<IoFault> unknown;

  static Fact Of(T known) { return {std::move(known), std::nullopt}; }
  static Fact Unknown(IoFault why) { return {std::nullopt, std::move(why)}; }
  bool Known() const { return value.has_value(); }
};

struct EntryFacts {
  EntryKind kind = EntryKind::kAbsent;
  // This user may open it for writing, by its permissions and those of the
  // file system (mounted read-only, say), and by its attributes (an
  // immutable or append-only file is not written in place).
  bool writable = false;
  Removal removal = Removal::kAllowed;
  // A regular file that a link leads to on another file system; none for
  // one on the directory's own.
  std::optional<OtherDisk> other_disk = std::nullopt;
  // The file the name leads to (a link followed), how many names it has in
  // all, and its size in bytes; unknown where the name leads to nothing
  // (a link to nothing) or the look-up failed.
  Fact<FileIdentity> identity = {};
  Fact<std::uint64_t> links = {};
  Fact<std::uint64_t> size = {};
  // The entry is a symbolic link; `linked_entry` is the entry of this
  // directory that it leads to, as the link spells it, whether or not that
  // entry is there (empty for a link out of the directory, or none).
  bool symbolic_link = false;
  std::string linked_entry = {};
};

// What the directory offers the user who runs the program.
struct DirectoryFacts {
  // The user may make, rename and remove entries in it.
  bool may_create = false;
  // The bytes that the user may still fill on the directory's file system;
  // none when that cannot be told.
  std::optional<std::uint64_t> free_bytes;
  // The unit in which a file takes up space there.
  std::uint64_t block_size = 1;
  // The largest file this process may write (a file-size limit, ulimit -f);
  // none when there is no limit.
  std::optional<std::uint64_t> file_size_limit;
  // How many more entries the file system takes (its free inodes); none
  // when that cannot be told or has no limit.
  std::optional<std::uint64_t> free_entries;
  // A sticky directory (mode 1777): only an entry's owner may remove it.
  bool sticky = false;
  // Why the disk's free space, block size or entries are not known: the
  // look-up that failed; none when they are known, or have no limit.
  std::optional<IoFault> unknown = std::nullopt;

  // A directory that takes new entries, of no limit that can be told.
  static DirectoryFacts Unbounded() {
    DirectoryFacts facts;
    facts.may_create = true;
    return facts;
  }
};

// The bytes of a write of `size` at `position` that a file-size limit lets
// through: past the limit nothing is written, as with SIGXFSZ ignored.
inline std::size_t WithinSizeLimit(const std::optional<std::uint64_t>& limit,
                                   std::uint64_t position, std::size_t size) {
  if (!limit) return size;
  if (position >= *limit) return 0;
  return *limit - position < size ? static_cast<std::size_t>(*limit - position) : size;
}

// Whether a name was found in the directory when a file was opened by it.
enum class Presence { kFound, kAbsent };

// A file opened, or made: null when that failed, and then why.
struct Opened {
  FileHandle file;
  Presence presence = Presence::kAbsent;
  // Without a file: the open's failure. Always given, so that no failure
  // passes for done.
  IoStatus status;

  // A file, opened or made.
  static Opened Of(FileHandle file, Presence presence) {
    return {std::move(file), presence, IoStatus::Ok()};
  }
  // None, for the reason that `why` gives.
  static Opened Refused(Presence presence, IoFault why) {
    return {nullptr, presence, IoStatus::Failed(std::move(why))};
  }
};

// No file for a name that no entry holds (ENOENT).
inline Opened NotOpened(std::string_view name) {
  return Opened::Refused(Presence::kAbsent, {"open", std::string(name), ENOENT});
}

// Every entry of the directory, in the order the system lists them; or,
// when the directory cannot be listed (at its start or part-way), no entry
// and the listing's failure ("list", ".").
struct Listing {
  std::vector<std::string> entries;
  IoStatus status = IoStatus::Ok();
};

// The calls on entries take each entry as the listing spells it, and a new
// one as it is to be spelled; none lists the directory again.
class Directory {
 public:
  virtual ~Directory() = default;
  virtual Listing List() = 0;
  virtual Opened OpenRead(std::string_view entry) = 0;
  virtual Opened OpenReadWrite(std::string_view entry) = 0;
  // kNew makes the entry, for reading and writing, and fails when it is there
  // (EEXIST); kReplace empties the entry that is there and opens it for
  // writing, its case and a link's target kept.
  virtual Opened Create(std::string_view entry, CreateMode mode) = 0;
  // Removes the entry; failed when it cannot be removed.
  virtual IoStatus Remove(std::string_view entry) = 0;
  // Gives the entry the name `to`, spelled as given, which no entry holds.
  // Never replaces a file: failed when one holds `to` after all, or when
  // the renaming fails.
  virtual IoStatus Rename(std::string_view entry, std::string_view to) = 0;
  // Makes the directory's own changes durable (files made, renamed and
  // removed), as Sync does for a file's bytes. Failed when that failed.
  virtual IoStatus SyncDirectory() = 0;
  // What the entry is, and whether this user may write it; kAbsent when it
  // is not there. Only looks: nothing is opened for writing.
  virtual EntryFacts Inspect(std::string_view entry) = 0;
  // What the directory offers the user who runs the program.
  virtual DirectoryFacts InspectDirectory() = 0;
  // Tries to take the directory's lock, without waiting.
  virtual LockTry TryLockDirectory(LockMode mode) = 0;
  // Lets `pause` go by before the lock is tried again: the platform's own
  // sleep, which a signal may cut short; a clock of their own in tests.
  virtual void WaitBeforeRetry(std::chrono::milliseconds pause) = 0;
};

// Makes `path` the current directory of the process: done, or failed
// ("enter", `path` and the system's error).
IoStatus ChangeDirectory(const std::string& path);

}  // namespace common
