// A file of the current directory written whole, for the programs that
// rewrite a text the operator keeps (vok-config's fixes and formatting of
// VOK.SET): the bytes go to a file of their own beside it, which is synced
// and then renamed over it, and the directory is synced; so a kill, a crash
// of the system or a power cut leaves the old bytes or the new, never a
// part. An entry that is a symbolic link keeps it: the file it leads to
// gets the bytes, the new file made beside that one. The file keeps its
// permissions, and one that this user may not write is left as it is.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Writes `bytes` as the whole of the file that the entry `to` names,
// through a file named `temporary` beside it (made anew where one is). Returns "" when
// it did, else why not ("permission denied", "no space left on the disk",
// "read-only file system", "file too large", "too many levels of symbolic
// links", or the system's error number); the file is then as it was.
std::string WriteWholeFile(std::string_view to, std::string_view temporary,
                           const std::string& bytes);

}  // namespace common
