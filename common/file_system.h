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
#include <utility>
#include <vector>

#include "common/outcome.h"

namespace common {

// The outcome of a read or a write: whether it failed (and then what and
// where), and how many bytes were moved before it stopped. A read that meets
// the end of the file is not a failure; it just moves fewer bytes than
// asked.
struct IoResult {
  Outcome status;  // always given, so that no failure passes for done
  std::size_t count = 0;

  bool IsOk() const { return status.IsOk(); }

  // Moved `count` bytes, and done.
  static IoResult Done(std::size_t count) { return {Outcome::Ok(), count}; }
  // Stopped after `count` bytes: the call failed, as `fault` says.
  static IoResult Stopped(IoFault fault, std::size_t count = 0) {
    return {Outcome::Failed(std::move(fault)), count};
  }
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
  virtual Outcome Seek(std::uint64_t position) = 0;
  // The file's size in bytes; none when it cannot be told.
  virtual std::optional<std::uint64_t> Size() = 0;
  // Makes what was written to the file durable: stored on the disk, so that
  // it outlasts a crash of the system or a power cut. Failed when that failed
  // (a write the disk could not store after all among the reasons).
  virtual Outcome Sync() = 0;
  // Starts writing to the disk what was written to the file so far, and
  // returns without waiting, so that the disk works while the program goes
  // on and a later Sync finds little left to do. Only a hint: it makes
  // nothing durable and reports nothing; Sync alone does both, failures of
  // the writing it started among them.
  virtual void StartWriteback() = 0;
  // Closes the file; failed when that failed. Any later call fails.
  virtual Outcome Close() = 0;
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

struct EntryFacts {
  EntryKind kind = EntryKind::kUnknown;
  // This user may open it for writing, by its permissions and those of the
  // file system (mounted read-only, say), and by its attributes (an
  // immutable or append-only file is not written in place).
  bool writable = false;
  Removal removal = Removal::kAllowed;
  // A regular file that a link leads to on another file system; none for
  // one on the directory's own.
  std::optional<OtherDisk> other_disk = std::nullopt;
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

// What a look-up of a name answers: the entries found, that there is none,
// or nothing for sure, when the directory could not be listed (at its start
// or part-way): a name that the listing did not reach may still be there, so
// "unknown" is never taken for "absent".
enum class Presence { kFound, kAbsent, kUnknown };

struct Lookup {
  Presence presence = Presence::kAbsent;
  // Unknown: the listing's failure, and why.
  Outcome status = Outcome::Ok();
  // Found: every entry that the name matches without regard to case, in
  // byte order; more than one where names differ only in case. The first is
  // the one that every operation by that name works on.
  std::vector<std::string> entries;

  bool Found() const { return presence == Presence::kFound; }
  bool Unknown() const { return presence == Presence::kUnknown; }
  // The entry as it stands in the directory; only when found.
  const std::string& Entry() const { return entries.front(); }
};

// A file opened, or made, by name: null when that failed, and what the
// look-up of the name answered before. kUnknown: the directory could not be
// listed, and nothing was touched.
struct Opened {
  FileHandle file;
  Presence presence = Presence::kAbsent;
  // Without a file: why (unlisted, or the open's failure). Always given,
  // so that no failure passes for done.
  Outcome status;

  bool Unknown() const { return presence == Presence::kUnknown; }

  // A file, opened or made.
  static Opened Of(FileHandle file, Presence presence) {
    return {std::move(file), presence, Outcome::Ok()};
  }
  // None, for the reason that `why` gives.
  static Opened Refused(Presence presence, IoFault why) {
    return {nullptr, presence, Outcome::Failed(std::move(why))};
  }
};

// No file for a name whose look-up found none (ENOENT), or could not tell
// (the listing's failure).
Opened NotOpened(Lookup found, std::string_view name);
// No file made where `found` holds the name already (EEXIST).
Opened TakenName(const Lookup& found);

// Every operation by name lists the directory to find the name. One whose
// listing fails answers so (kUnknown, Outcome::Unlisted()) and touches
// nothing; the caller stops, saying so.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual Opened OpenRead(std::string_view name) = 0;
  virtual Opened OpenReadWrite(std::string_view name) = 0;
  // kNew opens the file for reading and writing, kReplace for writing. A new
  // file gets the name as given.
  virtual Opened Create(std::string_view name, CreateMode mode) = 0;
  // The directory entries that the name refers to, even ones that cannot be
  // opened.
  virtual Lookup Find(std::string_view name) = 0;
  // Removes the file that the name refers to; failed when there is none or
  // it cannot be removed.
  virtual Outcome Remove(std::string_view name) = 0;
  // Gives the file that `from` refers to the name `to`, spelled as given.
  // Never replaces a file: failed when one matches `to` (in any case), when
  // none matches `from`, or when the renaming fails.
  virtual Outcome Rename(std::string_view from, std::string_view to) = 0;
  // Makes the directory's own changes durable (files made, renamed and
  // removed), as Sync does for a file's bytes. Failed when that failed.
  virtual Outcome SyncDirectory() = 0;
  // What the entry that the name refers to is, and whether this user may
  // write it. Only looks: nothing is opened for writing.
  virtual EntryFacts Inspect(std::string_view name) = 0;
  // What the directory offers the user who runs the program.
  virtual DirectoryFacts InspectDirectory() = 0;
  // Tries to take the directory's lock, without waiting.
  virtual LockTry TryLockDirectory(LockMode mode) = 0;
  // Lets `pause` go by before the lock is tried again: the platform's own
  // sleep, which a signal may cut short; a clock of their own in tests.
  virtual void WaitBeforeRetry(std::chrono::milliseconds pause) = 0;
};

// Makes `path` the current directory of the process. Returns "" when it did,
// or why it cannot: "no such directory", "not a directory", "permission
// denied", "too many levels of symbolic links", "name too long",
// "input/output error", or the system's error number.
std::string ChangeDirectory(const std::string& path);

// True when the two names are equal with ASCII letters compared without
// regard to case. Bytes with the high bit set compare as they are.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The look-up of `name` in a whole listing: the entries that match it
// without regard to case, in byte order of names (so "ZIBBA.IDX" before
// "zibba.idx"), however the name is spelled.
Lookup MatchName(const std::vector<std::string>& entries, std::string_view name);

}  // namespace common
