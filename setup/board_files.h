// The board's files, by the names that setup gives them when it makes them.
// Every program finds them whatever the case of their names.
#pragma once

namespace setup {

inline constexpr char kStartupFile[] = "VOK.SET";
inline constexpr char kSystemFile[] = "ZIBBA.SYS";
inline constexpr char kIndexFile[] = "ZIBBA.IDX";
inline constexpr char kDataFile[] = "ZIBBA.DAT";
inline constexpr char kCallerFile[] = "ZIBBA.CLR";

}  // namespace setup
