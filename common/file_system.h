// The board's files by name, matched without regard to case as on MS-DOS,
// over one listing of the directory taken when the run starts (under the
// directory's lock, where the run takes one). The listing is the one place
// where a directory that cannot be read shows: a run whose listing fails
// stops there, and every look-up after it answers found or absent for sure.
// The run's own changes (files made, renamed, removed) keep the listing as
// the directory has it. Each call still goes to the directory, and fails as
// the directory fails it.
//
// The listing holds files, not just names: what each entry is (its kind,
// identity, count of names, size, whether this user may write and remove
// it, the disk its bytes go to), learned once, where it is first asked for,
// and learned again after the run has changed the entry; an entry that the
// run has opened for writing, and the directory's free space, change with
// every write, and are asked of the directory each time. A fact that cannot
// be learned is unknown, with the failure that says why (directory.h).
//
// A twin of what a stopped run leaves (the note, the new system file, the
// journal: common/board_names.h) that is there when the listing is taken is
// the operator's, never the run's: where the first of its name goes, the
// run does not take the twin in its place.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/directory.h"
#include "common/outcome.h"

namespace common {

// What a look-up of a name answers: the entries found, or that there is
// none, and what the first is. A board file has this one shape from the
// listing to what a run says of it: setup's plan of a step, check's
// findings and the page all take the entry, its twins and its facts from
// here.
struct Lookup {
  // Every entry that the name matches without regard to case, in byte
  // order; more than one where names differ only in case. The first is the
  // one that every operation by that name works on.
  std::vector<std::string> entries;
  // The name looked up, as it was asked for.
  std::string name = {};
  // What the first entry is, where the look-up asked the directory
  // (FileSystem::Look); kAbsent where none matches, and where only the
  // names were matched (Find, MatchName).
  EntryFacts facts = {};

  bool Found() const { return !entries.empty(); }
  // The entry as it stands in the directory; only when found.
  const std::string& Entry() const { return entries.front(); }
  // The entry as it stands, or the name asked for where none matches.
  const std::string& Shown() const { return Found() ? Entry() : name; }
  // The entries after the first: names that differ from it only in case.
  std::span<const std::string> Twins() const {
    return Found() ? std::span<const std::string>(entries).subspan(1)
                   : std::span<const std::string>();
  }
};

// True when the two names are equal with ASCII letters compared without
// regard to case. Bytes with the high bit set compare as they are.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The look-up of `name` in a whole listing: the entries that match it
// without regard to case, in byte order of names (so "ZIBBA.IDX" before
// "zibba.idx"), however the name is spelled.
Lookup MatchName(const std::vector<std::string>& entries, std::string_view name);

// No file made where `found` holds the name already (EEXIST).
Opened TakenName(const Lookup& found);

class FileSystem {
 public:
  // The files of `directory` as `listing` (a whole one) gives them.
  FileSystem(Directory& directory, std::vector<std::string> listing);
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  Opened OpenRead(std::string_view name);
  Opened OpenReadWrite(std::string_view name);
  // kNew opens the file for reading and writing, kReplace for writing. A new
  // file gets the name as given; a file is made only where none of the name
  // is, and kNew fails where one is (EEXIST).
  Opened Create(std::string_view name, CreateMode mode);
  // The directory entries that the name refers to, even ones that cannot be
  // opened.
  Lookup Find(std::string_view name) const;
  // Removes the file that the name refers to; failed when there is none or
  // it cannot be removed.
  IoStatus Remove(std::string_view name);
  // Gives the file that `from` refers to the name `to`, spelled as given.
  // Never replaces a file: failed when one matches `to` (in any case), when
  // none matches `from`, or when the renaming fails.
  IoStatus Rename(std::string_view from, std::string_view to);
  // The listing as the run's changes have left it, in no order.
  const std::vector<std::string>& Entries() const { return entries_; }
  // Makes the directory's own changes durable.
  IoStatus SyncDirectory() { return directory_.SyncDirectory(); }
  // The entries that the name refers to, with what the first is (as
  // Inspect tells it).
  Lookup Look(std::string_view name);
  // What the entry that the name refers to is, and whether this user may
  // write it; kAbsent for a name that none matches.
  EntryFacts Inspect(std::string_view name);
  // What the entry spelled exactly so is, as Inspect.
  EntryFacts FactsOf(const std::string& entry);
  // What the directory offers the user who runs the program.
  DirectoryFacts InspectDirectory() { return directory_.InspectDirectory(); }

 private:
  // The file that the name refers to, opened by `open`.
  Opened OpenFound(std::string_view name, Opened (Directory::*open)(std::string_view));
  // The listing without `entry`, or with it.
  void Forget(const std::string& entry);
  void Note(std::string entry);
  // The facts learned of `entry` are old; `written`: it is open for writing,
  // and they change with every write.
  void Changed(const std::string& entry, bool written = false);

  Directory& directory_;
  std::vector<std::string> entries_;
  // The operator's twins of what a stopped run leaves, as listed.
  std::vector<std::string> kept_twins_;
  std::map<std::string, EntryFacts> facts_;
  std::vector<std::string> written_;
};

// Lists `directory` and runs `run` over its files: unlisted, with the
// listing's failure, when the directory cannot be listed, and nothing is
// run.
Outcome WithFiles(Directory& directory, const std::function<Outcome(FileSystem& fs)>& run);

}  // namespace common
