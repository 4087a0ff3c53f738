// What a setup run will make and write on the board, held against what the
// directory lets the user who runs it do: the files it makes where none is,
// and the bytes it writes against the free space of the disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/message_text.h"
#include "setup/data_file_plan.h"
#include "vok-config/findings.h"

namespace vok_config {

class SetupForesight {
 public:
  explicit SetupForesight(common::FileSystem& fs) : directory_(fs.InspectDirectory()) {}

  // Setup makes the file where no entry is; `failure` is what it says when
  // it cannot (" * Can't create it!", "Creation error!"), `cut_short` when
  // the file cannot be written whole.
  void Makes(const std::string& name, std::uint64_t bytes, const char* failure,
             const std::string& cut_short = std::string(setup::kDiskFull));
  // Setup makes the data file where no entry is, its step's note beside it
  // meanwhile.
  void MakesDataFile(const std::string& name, std::uint64_t bytes);
  // Setup writes the present file in place up to `end`, taking no more of
  // the disk; `cut_short` is what it says when the write is cut short.
  void Reaches(const std::string& name, std::uint64_t end, const std::string& cut_short);
  // Setup writes the present file anew at `bytes`: the `old_bytes` it held
  // are given back first. Its bytes go to `disk` where it is a link to
  // another disk, else to the directory's.
  void Replaces(const std::string& name, std::uint64_t bytes, std::uint64_t old_bytes,
                const std::optional<common::OtherDisk>& disk);
  // Setup writes `bytes` more into a present file, on `disk` as above.
  void Grows(const std::string& name, std::uint64_t bytes,
             const std::optional<common::OtherDisk>& disk);

  // Errors for what setup will not manage: a file that it cannot make in
  // this directory, a file larger than the run's file-size limit, and the
  // file at which the disk is full, with the fix.
  void Judge(Findings& findings) const;

 private:
  struct Write {
    std::string name;
    std::uint64_t bytes;
    std::uint64_t freed;
    const char* failure;  // null: the file is there
    bool whole;           // `bytes` is the file's whole size, not what it grows by
    std::string cut_short;
    bool noted = false;       // made while its step's note takes an entry too
    bool takes_space = true;  // false: written in place, within its length
    // The other disk a link leads to, where its bytes go; none: the
    // directory's.
    std::optional<common::OtherDisk> disk = std::nullopt;
  };
  // The first file that the run's file-size limit cuts short, with the fix;
  // false when there is none.
  bool JudgeSizeLimit(Findings& findings) const;
  // The first file that the disk has no entry (inode) left for; false when
  // there is none.
  bool JudgeEntries(Findings& findings) const;
  // The space a file of `bytes` takes on a disk of blocks of `block`.
  static std::uint64_t Blocks(std::uint64_t bytes, std::uint64_t block);

  common::DirectoryFacts directory_;
  std::vector<Write> writes_;
};

// How a finding names an entry that is not a regular file, as setup does.
using common::NotAFile;

}  // namespace vok_config
