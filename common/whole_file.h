// A file of the current directory written whole, for the programs that
// rewrite a text the operator keeps (vok-config's fixes and formatting of
// VOK.SET): the bytes go to a file of their own beside it, which is synced
// and then renamed over it, and the directory is synced; so a kill, a crash
// of the system or a power cut leaves the old bytes or the new, never a
// part. An entry that is a symbolic link keeps it: the file it leads to
// gets the bytes, the new file made beside that one. The file keeps its
// permissions, owner and group, and one that this user may not write, or
// whose owner it cannot keep, is left as it is.
//
// The new file is made only where no entry of its name is, in any case (a
// twin, or a link to another file, is never written through), and only the
// file that this call made is ever removed: an entry in the way stops the
// call before it changes anything.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Writes `bytes` as the whole of the file that the entry `to` names,
// through a file named `temporary` made beside it. Returns "" when it did,
// else why not ("permission denied", "no space left on the disk",
// "read-only file system", "file too large", "too many levels of symbolic
// links", kOwnerNotKept, InTheWay's words, or the system's error number);
// the file is then as it was.
std::string WriteWholeFile(std::string_view to, std::string_view temporary,
                           const std::string& bytes);

// Why nothing was written where the new file could not be given the old
// one's owner and group (it is another user's, this one not root).
inline constexpr char kOwnerNotKept[] =
    "its owner and group cannot be kept by this user; run as its owner";

// Why nothing was written where `entry` (the temporary name, or a twin of
// it, as it is spelled; a path where it is beside a link's target) is there.
inline std::string InTheWay(const std::string& entry) {
  return entry +
         " is in the way: the new file is made under that name, and only where none of "
         "it is; move it away (a run that was stopped leaves it)";
}

}  // namespace common
