// File access by fixed name in the current directory, matched without regard
// to case as on MS-DOS. Every operation returns a status value; nothing is
// thrown. Tests swap in an in-memory or fault-injecting file system.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The outcome of a read or a write: whether it failed, and how many bytes
// were moved before it stopped. A read that meets the end of the file is not
// a failure; it just moves fewer bytes than asked.
struct IoResult {
  bool ok = false;
  std::size_t count = 0;
};

// An open file. Reads and writes start at the current position and move it
// on by the bytes moved.
class File {
 public:
  virtual ~File() = default;
  // Reads up to `size` bytes; fewer only at the end of the file or on failure.
  virtual IoResult Read(unsigned char* buffer, std::size_t size) = 0;
  // Writes `size` bytes; fewer only on failure (a full disk among them).
  virtual IoResult Write(const unsigned char* buffer, std::size_t size) = 0;
  // Sets the position, counted from the start of the file.
  virtual bool Seek(std::uint64_t position) = 0;
  // The file's size in bytes; none when it cannot be told.
  virtual std::optional<std::uint64_t> Size() = 0;
  // Makes what was written to the file durable: stored on the disk, so that
  // it outlasts a crash of the system or a power cut. False when that failed
  // (a write the disk could not store after all among the reasons).
  virtual bool Sync() = 0;
  // Closes the file; false when that failed. Any later call fails.
  virtual bool Close() = 0;
};

using FileHandle = std::unique_ptr<File>;  // null is the invalid handle

// Only regular files are the board's files: a name that refers to anything
// else (a FIFO, a device, a socket, a directory) is opened without blocking,
// seen for what it is before any read or write, and counts as a file that
// cannot be opened.
enum class CreateMode {
  kReplace,  // an existing file of that name (in any case) is emptied and reused
  kNew,      // fails when a file of that name (in any case) exists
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
};

// What a directory entry is, for foreseeing what a run can do with it.
enum class EntryKind {
  kAbsent,     // no entry matches the name
  kFile,       // a regular file (a link is followed)
  kDirectory,  // a directory
  kOther,      // a FIFO, a device, a socket, a link to nothing
  kUnknown,    // it cannot be told (the directory could not be listed)
};

struct EntryFacts {
  EntryKind kind = EntryKind::kUnknown;
  // This user may open it for writing, by its permissions and those of the
  // file system (mounted read-only, say).
  bool writable = false;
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
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual FileHandle OpenRead(std::string_view name) = 0;
  virtual FileHandle OpenReadWrite(std::string_view name) = 0;
  // kNew opens the file for reading and writing, kReplace for writing. A new
  // file gets the name as given.
  virtual FileHandle Create(std::string_view name, CreateMode mode) = 0;
  // The directory entry that the name refers to, spelled as it stands in the
  // directory, even one that cannot be opened; none when no entry matches.
  virtual std::optional<std::string> EntryName(std::string_view name) = 0;
  bool Exists(std::string_view name) { return EntryName(name).has_value(); }
  // Every entry that the name matches without regard to case, in byte order
  // (the first is the one EntryName gives): more than one where names differ
  // only in case. Empty when none matches.
  virtual std::vector<std::string> EntryNames(std::string_view name) {
    std::optional<std::string> entry = EntryName(name);
    if (!entry) return {};
    return {*entry};
  }
  // Removes the file that the name refers to; false when there is none or it
  // cannot be removed.
  virtual bool Remove(std::string_view name) = 0;
  // Gives the file that `from` refers to the name `to`, spelled as given.
  // Never replaces a file: false when one matches `to` (in any case), when
  // none matches `from`, or when the renaming fails.
  virtual bool Rename(std::string_view from, std::string_view to) = 0;
  // Makes the directory's own changes durable (files made, renamed and
  // removed), as Sync does for a file's bytes. False when that failed.
  virtual bool SyncDirectory() = 0;
  // True once a listing of the directory has failed, at its start or
  // part-way. Names cannot be told present or absent then: every later
  // operation by name fails without touching anything, and the run is to
  // stop, saying so.
  virtual bool ListingFailed() const = 0;
  // What the entry that the name refers to is, and whether this user may
  // write it. Only looks: nothing is opened for writing. By default every
  // entry is a writable file.
  virtual EntryFacts Inspect(std::string_view name) {
    const bool exists = Exists(name);
    if (ListingFailed()) return {};
    return {exists ? EntryKind::kFile : EntryKind::kAbsent, true};
  }
  // What the directory offers: by default a directory that takes new files,
  // of unknown free space.
  virtual DirectoryFacts InspectDirectory() { return {true, std::nullopt, 1}; }
  // Tries to take the directory's lock, without waiting.
  virtual LockTry TryLockDirectory(LockMode mode) = 0;
  // Lets `pause` go by before the lock is tried again: the platform's own
  // sleep, which a signal may cut short; a clock of their own in tests.
  virtual void WaitBeforeRetry(std::chrono::milliseconds pause) = 0;
};

// Makes `path` the current directory of the process. Returns "" when it did,
// or why it cannot: "no such directory", "not a directory", "permission
// denied", or the system's error number.
std::string ChangeDirectory(const std::string& path);

// True when the two names are equal with ASCII letters compared without
// regard to case. Bytes with the high bit set compare as they are.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The directory entry that `name` refers to: of the entries that match it
// without regard to case, the first in byte order of names (so "ZIBBA.IDX"
// before "zibba.idx"), however the name is spelled. None when none matches.
std::optional<std::string> MatchName(const std::vector<std::string>& entries,
                                     std::string_view name);

}  // namespace common
