// End-to-end runs of the built programs where an exit code used to report a
// failure as success, or a recovery to remove what it had not made. Each row
// is a board made by setup and then changed, the program run on it (as
// another user where the row says so), and its exit code, both outputs and
// every file of the directory afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/coding.h"
#include "common/crc32.h"
#include "tests/support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::Filled;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

namespace fs = std::filesystem;

using Files = std::map<std::string, std::vector<unsigned char>>;

// Outputs are compared whole, with the CR LF that setup and idxconv write to standard output;
// their standard error has bare line feeds. Rows join these pieces, so one changed character here
// changes what many rows expect.
const std::string kBanner = "Vok configuration, version 2b, 25 Jan 88\r\n";
const std::string kIdxconvBanner =
    "converts Vok 2a message base to Vok 2b message base (very quickly)\r\n";
const std::string kBothExist = "A message base already exists\r\nA caller file already exists\r\n";
const std::string kFinishing = "finishing what an earlier run left unfinished: ";
// Rows put this into SETUP.NEW as a stopped run leaves it. It names the file of the step that was
// under way, and a text that setup cannot read as a note takes another path, as the row with
// "hello" shows.
const std::string kCallerNote = "setup is making ZIBBA.CLR\r\n";

// The board: 2 messages of 100 bytes, 20 callers.
constexpr std::size_t kIndexSize = 240;
// Each size is a count from the VOK.SET that the test writes times a record's size: 2 messages of
// 120 index bytes make 240, 2 of 100 data bytes make 200, and 20 callers of 140 bytes make 2800. A
// change to those settings has to be made here as well.
constexpr std::size_t kDataSize = 200;
constexpr std::size_t kCallerSize = 2800;

// A 2a record's six date and time bytes (01-25-88 14:05), the same
// converted, and a 2b date that the board wrote (01-26-88 9:05).
const std::vector<unsigned char> k2a = {88, 1, 25, 14, 5, 1};
const std::vector<unsigned char> k2aConverted = {0x39, 0x10, 0xA0, 0x70, 0, 0};
// Equal to neither k2a nor its converted form, which is how the undo row marks a record that the
// board has written since.
const std::vector<unsigned char> kBoardDate = {0x3A, 0x10, 0xA0, 0x48, 0, 0};

// An index of two records whose date and time bytes are given.
std::vector<unsigned char> Index(const std::vector<unsigned char>& first,
                                 const std::vector<unsigned char>& second) {
  // A record has 120 bytes with the six date and time bytes at 108, so they fall at 108 to 113 and
  // at 228 to 233. The rest is 0x11 and not the 0 of a new index, so a program that cleared other
  // bytes would show. Both arguments must be six bytes long, as the three constants are.
  std::vector<unsigned char> index(kIndexSize, 0x11);
  std::copy(first.begin(), first.end(), index.begin() + 108);
  std::copy(second.begin(), second.end(), index.begin() + 120 + 108);
  return index;
}

// The undo journal of a conversion of a 240-byte index whose two records
// were both in the 2a layout: one entry, as the journal's layout gives it.
std::vector<unsigned char> Journal() {
  // The entry is 32 bytes of header, six saved bytes for each of the two records, and a 4-byte
  // check value, 48 in all. The offsets below are fixed numbers, so a change to the layout has to
  // be carried through each of them.
  std::vector<unsigned char> entry(32 + 12 + 4, 0);
  std::copy_n("IDXJ", 4, entry.begin());
  common::EncodeFixed32(entry.data() + 4, 1);  // the format version
  common::EncodeFixed32(entry.data() + 8, 1);  // the first group
  common::EncodeFixed64(entry.data() + 12, kIndexSize);
  // The byte of the index where the entry starts, 0 for the first record; after it comes the
  // number of records saved. A row below sets them to 60 and 1.
  common::EncodeFixed64(entry.data() + 20, 0);
  common::EncodeFixed32(entry.data() + 28, 2);
  std::copy(k2a.begin(), k2a.end(), entry.begin() + 32);
  std::copy(k2a.begin(), k2a.end(), entry.begin() + 38);
  // Computed last, over the 44 bytes before it, so that it covers every field; a later change to
  // the entry needs a new value, as off_record shows.
  common::EncodeFixed32(entry.data() + 44, common::Crc32({entry.data(), 44}));
  return entry;
}

// One row of the table. Rows are filled in by position, so a field put in the middle would shift
// the values after it. `change` runs before the program, but `after` starts from the files as
// setup made them, before `change`: what a change did and the program left must be repeated there.
struct Case {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  // Changes the board that setup made; returns why it cannot be done here,
  // or "".
  std::function<std::string(const TempDir&)> change;
  bool other_user = false;  // run as a user without root's rights
  std::optional<unsigned long> file_size_limit;
  int exit_code = 0;
  std::string output;
  std::string error_output;
  // The regular files afterwards, from those before the run.
  std::function<void(Files&)> after = [](Files&) {};
};

// This and the next two helpers are made to end a `change`: they return the reason that a row
// cannot run, or an empty string. The old entry goes first, since the name must be free, and a
// system that cannot make a FIFO gets a skipped row instead of a failed one.
std::string Fifo(const TempDir& dir, const char* name) {
  fs::remove(dir.Join(name));
  return testing_support::MakeFifo(dir.Join(name)) ? "" : "no FIFOs here";
}

// Removing a name that is not there is no error, so this also serves names that setup did not
// make, such as IDXCONV.JNL. MakeDirectory aborts if the name is still taken.
std::string Directory(const TempDir& dir, const char* name) {
  fs::remove(dir.Join(name));
  testing_support::MakeDirectory(dir.Join(name));
  return "";
}

std::string Put(const TempDir& dir, const char* name, const std::vector<unsigned char>& bytes) {
  dir.Write(name, bytes);
  return "";
}

// Builds the table in the order in which the test runs it. The lambdas capture the byte strings
// they need by value, since they run after this function has returned and its locals are gone.
// Many causes come as a pair made by one shared change, setup or idxconv acting on a board and
// check describing the same board, so a new wording in one calls for a look at the other.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  // Exit codes that said success after a failure.
  cases.push_back({"setup: a caller file that cannot be made",
                   SETUP_PROGRAM,
                   {},
                   [](const TempDir& d) {
                     fs::remove(d.Join("ZIBBA.CLR"));
                     // After the removal, which itself needs write permission on the directory.
                     // The row runs as another user because permission bits do not hold root back.
                     fs::permissions(d.Path(), fs::perms::owner_write, fs::perm_options::remove);
                     return std::string();
                   },
                   true,
                   std::nullopt,
                   1,
                   kBanner + "A message base already exists\r\nCreating file ZIBBA.CLR\r\n"
                             "Creation error!\r\n",
                   "vok-setup: creating ZIBBA.CLR: Permission denied\n",
                   [](Files& f) { f.erase("ZIBBA.CLR"); }});
  // The limit acts like a full disk: 1024 of the 2800 bytes fit. The part that was written stays,
  // and the row expects it as 1024 zeros with no note beside it.
  cases.push_back({"setup: a caller file that the disk cannot hold",
                   SETUP_PROGRAM,
                   {},
                   [](const TempDir& d) {
                     fs::remove(d.Join("ZIBBA.CLR"));
                     return std::string();
                   },
                   false,
                   1024,
                   1,
                   kBanner + "A message base already exists\r\nCreating file ZIBBA.CLR\r\n"
                             "Disk full!\r\n",
                   "vok-setup: writing ZIBBA.CLR: File too large, 1,024 of 2,800 bytes written\n",
                   [](Files& f) { f["ZIBBA.CLR"] = Filled(1024, 0); }});
  // With the index gone setup makes both files of the message base, and the FIFO stops it at the
  // second. The index made a moment before goes again, so that none is left without its data file.
  // The reason printed is the system's text for ENXIO, which POSIX gives to a writer that will not
  // wait for a FIFO without a reader.
  cases.push_back({"setup: the index made again, its data file not",
                   SETUP_PROGRAM,
                   {},
                   [](const TempDir& d) {
                     fs::remove(d.Join("ZIBBA.IDX"));
                     return Fifo(d, "ZIBBA.DAT");
                   },
                   false,
                   std::nullopt,
                   1,
                   kBanner + "Creating file ZIBBA.IDX\r\nCreating file ZIBBA.DAT\r\n"
                             "Creation error!\r\nZIBBA.IDX removed again\r\n"
                             "A caller file already exists\r\n",
                   "vok-setup: opening ZIBBA.DAT: No such device or address\n",
                   [](Files& f) {
                     // The index because it was removed again, the data file because a FIFO is no
                     // regular file and so is not in Files; the test follows such names
                     // separately.
                     f.erase("ZIBBA.IDX");
                     f.erase("ZIBBA.DAT");
                   }});
  cases.push_back({"idxconv: a read-only index of another user",
                   IDXCONV_PROGRAM,
                   {},
                   [](const TempDir& d) {
                     testing_support::MakeReadOnly(d.Join("ZIBBA.IDX"));
                     return std::string();
                   },
                   true,
                   std::nullopt,
                   1,
                   kIdxconvBanner + "Can't open \"ZIBBA.IDX\"!\r\n",
                   "vok-idxconv: opening ZIBBA.IDX: Permission denied\n",
                   [](Files&) {}});
  cases.push_back({"idxconv: a directory of the index's name",
                   IDXCONV_PROGRAM,
                   {},
                   [](const TempDir& d) {
                     // The index has to go first, or there would be two names that differ in case.
                     // The directory is spelled in lower case, and the messages give the name back
                     // as it stands on disk.
                     fs::remove(d.Join("ZIBBA.IDX"));
                     return Directory(d, "zibba.idx");
                   },
                   false,
                   std::nullopt,
                   1,
                   kIdxconvBanner + "Can't open \"zibba.idx\"!\r\n",
                   "vok-idxconv: opening zibba.idx: Is a directory\n",
                   [](Files& f) { f.erase("ZIBBA.IDX"); }});
  cases.push_back({"idxconv: a FIFO of the index's name",
                   IDXCONV_PROGRAM,
                   {},
                   [](const TempDir& d) { return Fifo(d, "ZIBBA.IDX"); },
                   false,
                   std::nullopt,
                   1,
                   kIdxconvBanner + "Can't open \"ZIBBA.IDX\"!\r\n",
                   "vok-idxconv: opening ZIBBA.IDX: not a regular file\n",
                   [](Files& f) { f.erase("ZIBBA.IDX"); }});
  // A missing index means nothing to convert and is no failure: exit code 0 and nothing on
  // standard error.
  cases.push_back({"idxconv: no index",
                   IDXCONV_PROGRAM,
                   {},
                   [](const TempDir& d) {
                     fs::remove(d.Join("ZIBBA.IDX"));
                     return std::string();
                   },
                   false,
                   std::nullopt,
                   0,
                   kIdxconvBanner,
                   "",
                   [](Files& f) { f.erase("ZIBBA.IDX"); }});

  // A note of a stopped run, beside a file that run did not make.
  const auto note_beside = [](std::vector<unsigned char> callers) {
    // Captures the bytes by value, since the inner function runs long after this one's parameter
    // is gone.
    return [callers](const TempDir& d) {
      d.Write("SETUP.NEW", kCallerNote);
      return Put(d, "ZIBBA.CLR", callers);
    };
  };
  std::vector<unsigned char> with_callers = Filled(kCallerSize, 0);
  // One byte in a file of the right length, in the second caller's record (bytes 140 to 279), so
  // the content alone tells it from a new file.
  with_callers[150] = 'J';
  // The note claims the caller file, but its bytes are not all the zeros that setup writes, so the
  // file stays and the note goes. SETUP.NEW is absent from the expected files because a fresh
  // board has none.
  cases.push_back({"setup: a note beside a caller file with callers in it",
                   SETUP_PROGRAM,
                   {},
                   note_beside(with_callers),
                   false,
                   std::nullopt,
                   0,
                   kBanner + kBothExist,
                   kFinishing + "ZIBBA.CLR kept, since it holds bytes other than the fill that run "
                                "writes; SETUP.NEW removed\n",
                   [with_callers](Files& f) { f["ZIBBA.CLR"] = with_callers; }});
  // Check reports what setup would do and changes nothing, so both files are expected back. In
  // these rows its exit code is 1 when a line says error, and 0 when there are just notes and
  // warnings.
  cases.push_back({"check: a note beside a caller file with callers in it",
                   VOK_CONFIG_PROGRAM,
                   {"check"},
                   note_beside(with_callers),
                   false,
                   std::nullopt,
                   0,
                   "SETUP.NEW: warning: names ZIBBA.CLR as unfinished, but it holds bytes other "
                   "than the fill that run writes, so it is not that run's work; vok-setup keeps "
                   "ZIBBA.CLR and removes this note\n",
                   "",
                   [with_callers](Files& f) {
                     f["ZIBBA.CLR"] = with_callers;
                     f["SETUP.NEW"] = Bytes(kCallerNote);
                   }});
  // One record more, 2940 bytes, and all of them the fill: here the length alone shows that the
  // stopped run did not make it.
  cases.push_back({"setup: a note beside a caller file longer than that run makes it",
                   SETUP_PROGRAM,
                   {},
                   note_beside(Filled(kCallerSize + 140, 0)),
                   false,
                   std::nullopt,
                   0,
                   kBanner + kBothExist,
                   kFinishing +
                       "ZIBBA.CLR kept, since it is longer than that run makes it; SETUP.NEW "
                       "removed\n",
                   [](Files& f) { f["ZIBBA.CLR"] = Filled(kCallerSize + 140, 0); }});
  // 1000 zero bytes are fewer than 2800 and nothing but fill, so they pass for the stopped run's
  // work. Setup removes them and makes the file whole, which is why the expected files are just
  // those of a fresh board.
  cases.push_back({"setup: a note beside the caller file it left unfinished",
                   SETUP_PROGRAM,
                   {},
                   note_beside(Filled(1000, 0)),
                   false,
                   std::nullopt,
                   0,
                   kBanner + "A message base already exists\r\nCreating file ZIBBA.CLR\r\n",
                   kFinishing + "ZIBBA.CLR removed\n",
                   [](Files&) {}});
  // The board is complete, so the directory blocks no step and setup ends with 0. It is no regular
  // file, so `after` leaves it out and the test looks for its name instead.
  cases.push_back({"setup: a ZIBBASYS.NEW that is a directory",
                   SETUP_PROGRAM,
                   {},
                   [](const TempDir& d) { return Directory(d, "ZIBBASYS.NEW"); },
                   false,
                   std::nullopt,
                   0,
                   kBanner + kBothExist,
                   kFinishing + "ZIBBASYS.NEW kept, since it is no regular file\n",
                   [](Files&) {}});
  cases.push_back(
      {"check: a ZIBBASYS.NEW that is a directory",
       VOK_CONFIG_PROGRAM,
       {"check"},
       [](const TempDir& d) { return Directory(d, "ZIBBASYS.NEW"); },
       false,
       std::nullopt,
       0,
       "ZIBBASYS.NEW: warning: a directory, not a file, which vok-setup did not make; it "
       "leaves it alone\n",
       "",
       [](Files&) {}});

  // A journal whose index is gone.
  const auto journal_alone = [](const TempDir& d) {
    fs::remove(d.Join("ZIBBA.IDX"));
    return Put(d, "IDXCONV.JNL", Journal());
  };
  // The data file gets a warning and not an error since it holds nothing but Ctrl-Z: making it
  // anew loses nothing. A row below has a message in it, and there the same line is an error.
  cases.push_back({"check: a journal whose index is gone",
                   VOK_CONFIG_PROGRAM,
                   {"check"},
                   journal_alone,
                   false,
                   std::nullopt,
                   0,
                   "ZIBBA.IDX: note: missing; vok-setup will make it (240 bytes)\n"
                   "ZIBBA.DAT: warning: vok-setup will make it anew, all Ctrl-Z, since ZIBBA.IDX "
                   "is missing\n"
                   "IDXCONV.JNL: warning: left by an interrupted conversion of a ZIBBA.IDX of 240 "
                   "bytes that is missing; put that index back and run vok-idxconv, or remove "
                   "IDXCONV.JNL (vok-setup removes it when it makes a new message base)\n",
                   "",
                   [](Files& f) {
                     f.erase("ZIBBA.IDX");
                     f["IDXCONV.JNL"] = Journal();
                   }});
  // As without a journal: nothing to convert, exit code 0 and no word about it. The journal stays,
  // so it is still there if the index is put back.
  cases.push_back({"idxconv: a journal whose index is gone",
                   IDXCONV_PROGRAM,
                   {},
                   journal_alone,
                   false,
                   std::nullopt,
                   0,
                   kIdxconvBanner,
                   "",
                   [](Files& f) {
                     f.erase("ZIBBA.IDX");
                     f["IDXCONV.JNL"] = Journal();
                   }});
  // The new index and data file have the same bytes as the old ones and the journal is gone, so no
  // file differs from the fresh board. Left in place, the journal's size of 240 would fit the new
  // index as well as the old.
  cases.push_back({"setup: a new message base where a journal's index is gone",
                   SETUP_PROGRAM,
                   {},
                   journal_alone,
                   false,
                   std::nullopt,
                   0,
                   kBanner + "Creating file ZIBBA.IDX\r\nCreating file ZIBBA.DAT\r\n"
                             "A caller file already exists\r\n",
                   "IDXCONV.JNL removed: it belonged to the ZIBBA.IDX that is gone, not to the "
                   "new one\n",
                   [](Files&) {}});
  cases.push_back({"idxconv: a journal over an index written since",
                   IDXCONV_PROGRAM,
                   {},
                   [](const TempDir& d) {
                     d.Write("IDXCONV.JNL", Journal());
                     // The first record holds a date that the interrupted conversion did not
                     // write, so it stays. The second holds exactly what k2a becomes, so it is put
                     // back to k2a and then converted once more. Both therefore end as they began,
                     // and the journal is gone.
                     return Put(d, "ZIBBA.IDX", Index(kBoardDate, k2aConverted));
                   },
                   false,
                   std::nullopt,
                   0,
                   kIdxconvBanner + "01-26-88 9:05\r\n01-25-88 14:05\r\n",
                   "IDXCONV.JNL: undoing the part of an interrupted conversion it holds\n"
                   "IDXCONV.JNL: 1 record holds bytes that the interrupted conversion did not "
                   "write, and stays as it is\n",
                   [](Files& f) { f["ZIBBA.IDX"] = Index(kBoardDate, k2aConverted); }});

  // Messages that setup would empty.
  std::vector<unsigned char> with_messages = Filled(kDataSize, 26);
  // The last of the 200 bytes, so that a look at just the beginning of the file would miss it.
  with_messages[kDataSize - 1] = 'M';
  cases.push_back({"check: a data file with messages, its index missing",
                   VOK_CONFIG_PROGRAM,
                   {"check"},
                   [with_messages](const TempDir& d) {
                     fs::remove(d.Join("ZIBBA.IDX"));
                     return Put(d, "ZIBBA.DAT", with_messages);
                   },
                   false,
                   std::nullopt,
                   1,
                   "ZIBBA.IDX: note: missing; vok-setup will make it (240 bytes)\n"
                   "ZIBBA.DAT: error: the messages in it will be lost: vok-setup makes it anew, "
                   "all Ctrl-Z, since ZIBBA.IDX is missing; put ZIBBA.IDX back from a backup; or "
                   "move ZIBBA.DAT away to keep a copy\n",
                   "",
                   [with_messages](Files& f) {
                     f.erase("ZIBBA.IDX");
                     f["ZIBBA.DAT"] = with_messages;
                   }});

  // A journal whose entry, its check value right, saves bytes 60 to 65 of the
  // index: no conversion writes such an entry, and none of it is applied.
  std::vector<unsigned char> off_record = Journal();
  // One saved record in place of two: 32 bytes of header, 6 saved and 4 of check value make 42.
  off_record.resize(32 + 6 + 4);
  // Records start at multiples of 120, and 60 is none.
  common::EncodeFixed64(off_record.data() + 20, 60);
  common::EncodeFixed32(off_record.data() + 28, 1);
  // Done after the other fields and over the 38 bytes before it, so the value is right and the
  // refusal can come from the offset alone.
  common::EncodeFixed32(off_record.data() + 38, common::Crc32({off_record.data(), 38}));
  const auto foreign_journal = [off_record](const TempDir& d) {
    return Put(d, "IDXCONV.JNL", off_record);
  };
  // The entry is neither applied nor thrown away: the journal stays and the index keeps its bytes.
  // The exit code of 1 says that the conversion has not been done.
  cases.push_back({"idxconv: a journal with an entry off a record's start",
                   IDXCONV_PROGRAM,
                   {},
                   foreign_journal,
                   false,
                   std::nullopt,
                   1,
                   kIdxconvBanner,
                   "IDXCONV.JNL: an entry for byte 60 of ZIBBA.IDX does not start at a record, "
                   "so no conversion wrote it: it is not idxconv's own, and is not applied; move "
                   "it away after checking ZIBBA.IDX\n",
                   [off_record](Files& f) { f["IDXCONV.JNL"] = off_record; }});
  cases.push_back({"check: a journal with an entry off a record's start",
                   VOK_CONFIG_PROGRAM,
                   {"check"},
                   foreign_journal,
                   false,
                   std::nullopt,
                   1,
                   "IDXCONV.JNL: error: an entry for byte 60 of ZIBBA.IDX does not start at a "
                   "record, so no conversion wrote it: vok-idxconv does not apply it, and stops; "
                   "move it away after checking ZIBBA.IDX\n",
                   "",
                   [off_record](Files& f) { f["IDXCONV.JNL"] = off_record; }});

  // A journal's name held by a directory: no journal, and nothing is done
  // around it.
  const auto journal_directory = [](const TempDir& d) {
    // Two records still to be converted, so that an index with the same bytes afterwards shows
    // that the directory stopped the conversion.
    d.Write("ZIBBA.IDX", Index(k2a, k2a));
    return Directory(d, "IDXCONV.JNL");
  };
  cases.push_back({"idxconv: a directory named IDXCONV.JNL",
                   IDXCONV_PROGRAM,
                   {},
                   journal_directory,
                   false,
                   std::nullopt,
                   1,
                   kIdxconvBanner,
                   "IDXCONV.JNL is a directory, not a file: no journal of idxconv's, and nothing "
                   "is converted while it is there; move it away\n",
                   [](Files& f) { f["ZIBBA.IDX"] = Index(k2a, k2a); }});
  cases.push_back({"check: a directory named IDXCONV.JNL",
                   VOK_CONFIG_PROGRAM,
                   {"check"},
                   journal_directory,
                   false,
                   std::nullopt,
                   1,
                   "ZIBBA.IDX: warning: 2 records are still in the 2a layout; run vok-idxconv\n"
                   "IDXCONV.JNL: error: a directory, not a file: no journal of vok-idxconv's, "
                   "which converts nothing while it is there; move it away\n",
                   "",
                   [](Files& f) { f["ZIBBA.IDX"] = Index(k2a, k2a); }});
  // With no index the directory stands in the way of setup, not of idxconv, so the same name gets
  // another explanation.
  cases.push_back({"check: a directory named IDXCONV.JNL, and no index",
                   VOK_CONFIG_PROGRAM,
                   {"check"},
                   [](const TempDir& d) {
                     fs::remove(d.Join("ZIBBA.IDX"));
                     return Directory(d, "IDXCONV.JNL");
                   },
                   false,
                   std::nullopt,
                   1,
                   "ZIBBA.IDX: note: missing; vok-setup will make it (240 bytes)\n"
                   "ZIBBA.DAT: warning: vok-setup will make it anew, all Ctrl-Z, since ZIBBA.IDX "
                   "is missing\n"
                   "IDXCONV.JNL: error: a directory, not a file: vok-setup cannot remove it, and "
                   "makes no message base while it is there; move it away\n",
                   "",
                   [](Files& f) { f.erase("ZIBBA.IDX"); }});

  // A conversion that cannot make its journal converts nothing, and says so.
  cases.push_back({"idxconv: a directory where the journal cannot be made",
                   IDXCONV_PROGRAM,
                   {},
                   [](const TempDir& d) {
                     d.Write("ZIBBA.IDX", Index(k2a, k2a));
                     // The index itself stays writable; what this denies is a new name in the
                     // directory, and so the journal. That the index keeps its 2a dates shows that
                     // the journal comes before the first change to it.
                     fs::permissions(d.Path(), fs::perms::owner_write, fs::perm_options::remove);
                     return std::string();
                   },
                   true,
                   std::nullopt,
                   1,
                   kIdxconvBanner + "Write error!\r\n",
                   "IDXCONV.JNL cannot be made, so nothing is converted: ZIBBA.IDX is as it was\n"
                   "vok-idxconv: creating IDXCONV.JNL: Permission denied\n",
                   [](Files& f) { f["ZIBBA.IDX"] = Index(k2a, k2a); }});

  // A ZIBBA.SYS that is there but cannot be opened: standard output says what
  // the board's own program says, standard error what is there.
  cases.push_back({"setup: a ZIBBA.SYS that the user may not write",
                   SETUP_PROGRAM,
                   {},
                   [](const TempDir& d) {
                     // Setup made this file in the test's first run, so it is there. Standard
                     // output still has the words for a missing one, and the line on standard
                     // error is what tells the two apart.
                     testing_support::MakeReadOnly(d.Join("ZIBBA.SYS"));
                     return std::string();
                   },
                   true,
                   std::nullopt,
                   1,
                   kBanner + " * File \"ZIBBA.SYS\" doesn't exist, making a new one\r\n"
                             " * Can't create it!\r\n",
                   "ZIBBA.SYS is there, and this user may not write it: vok-setup leaves it as it "
                   "is\n",
                   [](Files&) {}});

  // A SETUP.NEW that the note of a step cannot be written over: no data
  // file is made unprotected by it.
  const auto note_in_the_way = [](const TempDir& d) {
    fs::remove(d.Join("ZIBBA.CLR"));
    return Directory(d, "SETUP.NEW");
  };
  // Two messages for one directory: the clean-up at the start cannot remove it, and then the step
  // for the caller file cannot write its note. The output has no line about ZIBBA.CLR, since the
  // step is given up before the file is made.
  cases.push_back({"setup: a directory named SETUP.NEW, the caller file missing",
                   SETUP_PROGRAM,
                   {},
                   note_in_the_way,
                   false,
                   std::nullopt,
                   1,
                   kBanner + "A message base already exists\r\n",
                   kFinishing +
                       "SETUP.NEW could not be removed\n"
                       "SETUP.NEW is a directory, not a file: vok-setup writes its note of a step "
                       "there before it makes the step's files, and makes none without it; move "
                       "SETUP.NEW away\n",
                   [](Files& f) { f.erase("ZIBBA.CLR"); }});
  // A SETUP.NEW that holds no note of a step: nothing was made after it,
  // and it goes.
  cases.push_back(
      {"setup: a SETUP.NEW that holds no note",
       SETUP_PROGRAM,
       {},
       [](const TempDir& d) { return Put(d, "SETUP.NEW", Bytes("hello\r\n")); },
       false,
       std::nullopt,
       0,
       kBanner + kBothExist,
       kFinishing + "SETUP.NEW removed, since it holds no note that vok-setup can read\n",
       [](Files&) {}});
  cases.push_back({"check: a directory named SETUP.NEW, the caller file missing",
                   VOK_CONFIG_PROGRAM,
                   {"check"},
                   note_in_the_way,
                   false,
                   std::nullopt,
                   1,
                   "ZIBBA.CLR: note: missing; vok-setup will make it (2800 bytes)\n"
                   "SETUP.NEW: error: a directory, not a file: vok-setup writes its note of a "
                   "step under this name before it makes the step's files, and makes none while "
                   "it is there; move it away\n",
                   "",
                   [](Files& f) { f.erase("ZIBBA.CLR"); }});

  // A data file that this user may write but not read, its index missing:
  // it may hold messages, and check never takes it for fill.
  cases.push_back({"check: a data file that cannot be read, its index missing",
                   VOK_CONFIG_PROGRAM,
                   {"check"},
                   [with_messages](const TempDir& d) {
                     fs::remove(d.Join("ZIBBA.IDX"));
                     d.Write("ZIBBA.DAT", with_messages);
                     // Replaces the permissions instead of adding to them, which leaves the owner
                     // able to write and not to read. The row needs a user other than root, who
                     // could read the file all the same.
                     fs::permissions(d.Join("ZIBBA.DAT"), fs::perms::owner_write);
                     return std::string();
                   },
                   true,
                   std::nullopt,
                   1,
                   "ZIBBA.IDX: note: missing; vok-setup will make it (240 bytes)\n"
                   "ZIBBA.DAT: error: cannot be read, so it may hold messages, which would be "
                   "lost: vok-setup makes it anew, all Ctrl-Z, since ZIBBA.IDX is missing; put "
                   "ZIBBA.IDX back from a backup; or move ZIBBA.DAT away to keep a copy\n",
                   "",
                   [with_messages](Files& f) {
                     f.erase("ZIBBA.IDX");
                     f["ZIBBA.DAT"] = with_messages;
                   }});

  // Twins of what a stopped run leaves: the programs work on the first in
  // byte order, and say that the other stays.
  const auto new_file_twins = [](const TempDir& d) {
    // Different fills, 0 and 1, so the expected files tell which of the two was removed. In byte
    // order capitals come before small letters, so ZIBBASYS.NEW is the one setup works on. Both
    // have the 920 bytes that setup writes, so neither is set aside for its length.
    d.Write("ZIBBASYS.NEW", Filled(920, 0));
    return Put(d, "zibbasys.new", Filled(920, 1));
  };
  cases.push_back({"setup: ZIBBASYS.NEW and zibbasys.new",
                   SETUP_PROGRAM,
                   {},
                   new_file_twins,
                   false,
                   std::nullopt,
                   0,
                   kBanner + kBothExist,
                   kFinishing +
                       "ZIBBASYS.NEW removed\n"
                       "zibbasys.new differs from ZIBBASYS.NEW only in case; vok-setup leaves it "
                       "alone\n",
                   [](Files& f) { f["zibbasys.new"] = Filled(920, 1); }});
  // Setup ends with 0 on this board, yet check ends with 1: it cannot say which of the two files
  // belongs to the programs, and leaves that to the user.
  cases.push_back({"check: ZIBBASYS.NEW and zibbasys.new",
                   VOK_CONFIG_PROGRAM,
                   {"check"},
                   new_file_twins,
                   false,
                   std::nullopt,
                   1,
                   "ZIBBASYS.NEW: note: left by a vok-setup run that was stopped before ZIBBA.SYS "
                   "was whole; vok-setup will remove it\n"
                   "zibbasys.new: error: differs from ZIBBASYS.NEW only in case; the programs "
                   "work on ZIBBASYS.NEW alone and cannot tell this one from their own; move the "
                   "one that is not theirs away\n",
                   "",
                   [](Files& f) {
                     f["ZIBBASYS.NEW"] = Filled(920, 0);
                     f["zibbasys.new"] = Filled(920, 1);
                   }});
  // Unlike setup, which works on the first name, idxconv uses neither journal. Both fit this
  // index, whose two records hold the converted form of k2a, so it is the two journals still being
  // there that shows that neither was used.
  cases.push_back({"idxconv: IDXCONV.JNL and idxconv.jnl",
                   IDXCONV_PROGRAM,
                   {},
                   [](const TempDir& d) {
                     d.Write("ZIBBA.IDX", Index(k2aConverted, k2aConverted));
                     d.Write("IDXCONV.JNL", Journal());
                     return Put(d, "idxconv.jnl", Journal());
                   },
                   false,
                   std::nullopt,
                   1,
                   kIdxconvBanner,
                   "idxconv.jnl differs from IDXCONV.JNL only in case: idxconv cannot tell which "
                   "is its journal, and converts nothing while both are there; move the one that "
                   "is not away\n",
                   [](Files& f) {
                     f["ZIBBA.IDX"] = Index(k2aConverted, k2aConverted);
                     f["IDXCONV.JNL"] = Journal();
                     f["idxconv.jnl"] = Journal();
                   }});

  // What a killed run left that cannot be removed: made immutable, or
  // root's in a sticky directory where another user runs.
  const auto immutable_leftover = [](const TempDir& d) {
    d.Write("SETUP.NEW", kCallerNote);
    d.Write("ZIBBA.CLR", Filled(140, 0));
    // Set after the write, since an immutable file cannot be changed. Its 140 zero bytes would
    // otherwise be removed and made again, like the 1000 in the row above.
    return testing_support::MakeImmutable(d.Join("ZIBBA.CLR")) ? "" : "no chattr +i here";
  };
  // Standard output is that of a complete board, since the caller file is still there when setup
  // looks for it; the failure shows in standard error and in the exit code. The note stays too,
  // and goes on naming the file as unfinished.
  cases.push_back({"setup: the unfinished caller file that a note names is immutable",
                   SETUP_PROGRAM,
                   {},
                   immutable_leftover,
                   false,
                   std::nullopt,
                   1,
                   kBanner + kBothExist,
                   kFinishing + "ZIBBA.CLR could not be removed\n"
                                "vok-setup: removing ZIBBA.CLR: Operation not permitted\n",
                   [](Files& f) {
                     f["SETUP.NEW"] = Bytes(kCallerNote);
                     f["ZIBBA.CLR"] = Filled(140, 0);
                   }});
  // 140 bytes are one caller's record, hence the advice to set callers 1. ZIBBA.CLR gets two
  // errors, one for its size and one for the attribute that keeps it from being removed.
  cases.push_back({"check: the unfinished caller file that a note names is immutable",
                   VOK_CONFIG_PROGRAM,
                   {"check"},
                   immutable_leftover,
                   false,
                   std::nullopt,
                   1,
                   // The clean-up cannot remove it: setup finds it there, and keeps it.
                   "ZIBBA.CLR: error: 140 bytes; the record vok-setup will store asks for 2800; "
                   "set callers 1 in VOK.SET, as the size of ZIBBA.CLR gives it; or, to start an "
                   "empty caller file, move ZIBBA.CLR away: the board loses its callers\n"
                   "SETUP.NEW: note: a vok-setup run left ZIBBA.CLR unfinished; the next run "
                   "makes it anew\n"
                   "ZIBBA.CLR: error: vok-setup must remove it, and it is immutable or "
                   "append-only; clear that first (chattr -i -a)\n",
                   "",
                   [](Files& f) {
                     f["SETUP.NEW"] = Bytes(kCallerNote);
                     f["ZIBBA.CLR"] = Filled(140, 0);
                   }});
  const auto sticky_leftover = [](const TempDir& d) {
    d.Write("ZIBBASYS.NEW", Filled(920, 0));
    testing_support::GiveDirectoryToRoot(d);
    // Anyone may make files here, but the sticky bit lets a file be removed just by its owner, the
    // directory's owner or root. That is why the directory goes to root first: as its owner, the
    // other user could remove the file.
    fs::permissions(d.Path(), fs::perms::all | fs::perms::sticky_bit);
    return std::string();
  };
  cases.push_back({"setup: root's ZIBBASYS.NEW in a sticky directory",
                   SETUP_PROGRAM,
                   {},
                   sticky_leftover,
                   true,
                   std::nullopt,
                   1,
                   kBanner + kBothExist,
                   kFinishing + "ZIBBASYS.NEW could not be removed\n"
                                "vok-setup: removing ZIBBASYS.NEW: Operation not permitted\n",
                   [](Files& f) { f["ZIBBASYS.NEW"] = Filled(920, 0); }});
  cases.push_back({"check: root's ZIBBASYS.NEW in a sticky directory",
                   VOK_CONFIG_PROGRAM,
                   {"check"},
                   sticky_leftover,
                   true,
                   std::nullopt,
                   1,
                   "ZIBBASYS.NEW: note: left by a vok-setup run that was stopped before "
                   "ZIBBA.SYS was whole; vok-setup will remove it\n"
                   "ZIBBASYS.NEW: error: vok-setup must remove it, and in this sticky directory "
                   "only its owner may; remove it as its owner, or run vok-setup as that user\n",
                   "",
                   [](Files& f) { f["ZIBBASYS.NEW"] = Filled(920, 0); }});

  // What a stopped run left, where only part of it can be shown to be that
  // run's work: a stale note of the message base beside a board in use
  // ("Hello" in ZIBBA.DAT, no message in the index yet), and a ZIBBASYS.NEW
  // far longer than a record.
  std::vector<unsigned char> hello = Filled(kDataSize, 26);
  // The right length, with the fill after the first five bytes, so the content is what gives it
  // away; the index stays as setup made it.
  std::copy_n("Hello", 5, hello.begin());
  // This step makes two files, so the note names both, and setup judges them together: bytes in
  // one of them keep the other too.
  const std::string message_base_note = "setup is making ZIBBA.IDX and ZIBBA.DAT\r\n";
  const auto stale_note = [hello, message_base_note](const TempDir& d) {
    d.Write("SETUP.NEW", message_base_note);
    return Put(d, "ZIBBA.DAT", hello);
  };
  const auto long_new_file = [](const TempDir& d) {
    return Put(d, "ZIBBASYS.NEW", Filled(108894, 'x'));
  };
  // Setup keeps the index although it is exactly as a new one would be: removing it would leave
  // the data file without its index. Just the note goes.
  cases.push_back({"setup: a stale note of the message base, messages in ZIBBA.DAT",
                   SETUP_PROGRAM,
                   {},
                   stale_note,
                   false,
                   std::nullopt,
                   0,
                   kBanner + kBothExist,
                   kFinishing +
                       "ZIBBA.IDX and ZIBBA.DAT kept, since ZIBBA.DAT holds bytes other than the "
                       "fill that run writes; SETUP.NEW removed\n",
                   [hello](Files& f) { f["ZIBBA.DAT"] = hello; }});
  cases.push_back({"check: a stale note of the message base, messages in ZIBBA.DAT",
                   VOK_CONFIG_PROGRAM,
                   {"check"},
                   stale_note,
                   false,
                   std::nullopt,
                   0,
                   "SETUP.NEW: warning: names ZIBBA.IDX and ZIBBA.DAT as unfinished, but "
                   "ZIBBA.DAT holds bytes other than the fill that run writes, so they are not "
                   "that run's work; vok-setup keeps both and removes this note\n",
                   "",
                   [hello, message_base_note](Files& f) {
                     f["ZIBBA.DAT"] = hello;
                     f["SETUP.NEW"] = Bytes(message_base_note);
                   }});
  // Length decides here, as it did for the longer caller file. The file is kept and the exit code
  // is 0, since it blocks no step.
  cases.push_back({"setup: a ZIBBASYS.NEW longer than a record",
                   SETUP_PROGRAM,
                   {},
                   long_new_file,
                   false,
                   std::nullopt,
                   0,
                   kBanner + kBothExist,
                   kFinishing +
                       "ZIBBASYS.NEW kept, since it is longer than the 920 bytes that vok-setup "
                       "writes into it\n",
                   [](Files& f) { f["ZIBBASYS.NEW"] = Filled(108894, 'x'); }});
  cases.push_back({"check: a ZIBBASYS.NEW longer than a record",
                   VOK_CONFIG_PROGRAM,
                   {"check"},
                   long_new_file,
                   false,
                   std::nullopt,
                   0,
                   "ZIBBASYS.NEW: warning: vok-setup did not make it, since it is longer than "
                   "the 920 bytes that vok-setup writes into it; it leaves it alone\n",
                   "",
                   [](Files& f) { f["ZIBBASYS.NEW"] = Filled(108894, 'x'); }});
  return cases;
}

// Runs each row on a board of its own: make it, check it, change it, run the program, then compare
// the exit code, both outputs and the directory. Results are tested with EXPECT, so that a wrong
// row is reported and the next one still runs; ASSERT is kept for the board itself, without which
// no row means anything.
TEST(TruthfulOutcomesEndToEnd, EachEndsAsItsRowSays) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("FIFOs and directory permissions"));
  std::string skipped;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("VOK.SET", "message-total 2\nmessage-size 100\ncallers 20\n");
    ASSERT_EQ(testing_support::RunProgram(SETUP_PROGRAM, dir.Path()).exit_code, 0);
    const Files made = dir.Files();
    // The rows count on these fills: zeros for the index and the caller file, Ctrl-Z (26) for the
    // data. They are what tells a file that a stopped run left from one in use.
    ASSERT_TRUE(made.at("ZIBBA.IDX") == Filled(kIndexSize, 0));
    ASSERT_TRUE(made.at("ZIBBA.DAT") == Filled(kDataSize, 26));
    ASSERT_TRUE(made.at("ZIBBA.CLR") == Filled(kCallerSize, 0));
    RunOptions options;
    options.args = c.args;
    options.file_size_limit = c.file_size_limit;
    if (c.other_user) {
      options.user = testing_support::UnprivilegedUser();
      // Under root a row for another user needs one to switch to. A test that does not run as root
      // already lacks root's rights, so there the row runs without one.
      if (testing_support::RunningAsRoot() && !options.user) {
        skipped += std::string(c.name) + ": no user to run as; ";
        continue;
      }
      // Before the change, so that a file the change creates keeps the test's own user as its
      // owner; under root, the sticky rows depend on that.
      if (options.user) testing_support::GiveTo(dir, *options.user);
    }
    // A reason from either side skips the row: the change could not be made, or the run cannot be
    // done with these options. Skipped rows are gathered and printed at the end, and do not fail
    // the test.
    const std::string why = c.change(dir) + testing_support::Unsupported(options);
    if (!why.empty()) {
      skipped += std::string(c.name) + ": " + why + "; ";
      continue;
    }
    // Names that are no regular file stay as they are. The directory's own
    // permissions are the row's; the listing needs them back.
    std::vector<std::string> odd;
    const fs::perms perms = fs::status(dir.Path()).permissions();
    // Added for the listing and taken back below; if they stayed, a row about a directory without
    // write permission would test nothing.
    fs::permissions(dir.Path(), fs::perms::owner_all, fs::perm_options::add);
    const Files before = dir.Files();
    for (const std::string& name : dir.Names()) {
      // Directories and FIFOs land here, since Files leaves them out. The list is made after the
      // change, so it holds what the row put there.
      if (before.count(name) == 0) odd.push_back(name);
    }
    fs::permissions(dir.Path(), perms);

    const RunResult result = testing_support::RunProgram(c.program, dir.Path(), options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.error_output, c.error_output);

    fs::permissions(dir.Path(), fs::perms::owner_all, fs::perm_options::add);
    Files expected = made;
    c.after(expected);
    const Files files = dir.Files();
    std::vector<std::string> names, expected_names = odd;
    for (const auto& [name, bytes] : files) names.push_back(name);
    for (const auto& [name, bytes] : expected) expected_names.push_back(name);
    // The odd names go into both lists without a look at the directory, so the first comparison is
    // about regular files; the second, with dir.Names(), notices an odd entry that has vanished. A
    // directory that became a regular file would be in `names` twice and fail the first.
    for (const std::string& name : odd) names.push_back(name);
    std::sort(names.begin(), names.end());
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(names, expected_names);
    EXPECT_EQ(dir.Names(), expected_names);
    for (const auto& [name, bytes] : expected) {
      const auto it = files.find(name);
      if (it == files.end()) continue;
      // Compared as a bool, so that a failure prints the first difference and not two whole files,
      // one of which has 108894 bytes.
      EXPECT_TRUE(it->second == bytes)
          << name << ": " << testing_support::DescribeDifference(bytes, it->second);
    }
    // An immutable file would outlast remove_all, whose errors the destructor of `dir` ignores,
    // and the directory would stay behind.
    testing_support::ClearAttributes(dir.Path());
  }
  if (!skipped.empty()) std::cerr << "rows skipped: " << skipped << "\n";
}

}  // namespace
