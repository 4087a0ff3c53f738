// The board's layout, in one place: the names of its files, the sizes of
// their records, and the fields of a message index record. Every program
// finds the files whatever the case of their names; these are the names
// that setup gives them when it makes them.
#pragma once

#include <cstddef>

namespace common {

inline constexpr char kStartupFile[] = "VOK.SET";
inline constexpr char kSystemFile[] = "ZIBBA.SYS";
// The board's data files: the message base (the index and the message data)
// and the caller file.
inline constexpr char kIndexFile[] = "ZIBBA.IDX";
inline constexpr char kMessageDataFile[] = "ZIBBA.DAT";
inline constexpr char kCallerFile[] = "ZIBBA.CLR";

// What a run that was stopped may leave: setup's new system file before it
// is renamed, its note of the step in hand, idxconv's undo journal, and the
// new startup file of vok-config's fixes and formatting before it is renamed.
inline constexpr char kNewSystemFile[] = "ZIBBASYS.NEW";
inline constexpr char kNoteFile[] = "SETUP.NEW";
inline constexpr char kJournalFile[] = "IDXCONV.JNL";
inline constexpr char kNewStartupFile[] = "VOKSET.NEW";

// The system file holds one record; the index one record a message, the
// caller file one a caller (its layout is the board's).
inline constexpr std::size_t kSystemRecordSize = 920;
inline constexpr std::size_t kIndexRecordSize = 120;
inline constexpr std::size_t kCallerRecordSize = 140;

// The fill of a new message data file: Ctrl-Z. Index and caller files are
// made all zero.
inline constexpr unsigned char kMessageDataFill = 26;

// A message index record: bytes 108 to 113 hold its date and time; the rest
// belongs to the board. In the 2b layout they are the MS-DOS packed `date`
// and `time` words and a zero `mark`.
inline constexpr std::size_t kDateOffset = 108;
inline constexpr std::size_t kTimeOffset = 110;
inline constexpr std::size_t kMarkOffset = 112;
// The bytes that a conversion from the 2a layout may change.
inline constexpr std::size_t kChangedOffset = kDateOffset;
inline constexpr std::size_t kChangedBytes = 6;

}  // namespace common
