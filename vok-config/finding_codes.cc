/*
 * Holds the table that pairs each finding code with its printed name and a one-line explanation,
 * and serves it whole or by code. Two compile-time checks keep the table in step with the enum:
 * one compares its length with the number of the last code, the other each row's position with its
 * code. Because both hold, CodeName can use the code itself as the index, with neither a search
 * nor a bounds test. The table is constant, so nothing has to be set up before the first call.
 */
#include "vok-config/finding_codes.h"

#include <iterator>

namespace vok_config {

namespace {

using enum FindingCode;

// A row's position must equal the number of its code in FindingCode, so a new code needs its row
// at the same place here as in the enum. For example, kUnknownKeyword is number 10, and its row
// comes after the ten from startup-missing to event-type-out-of-range. The JSON document writes
// the name as "code" and leaves the explanation out, so a changed name reaches the tools that go
// by it.
constexpr FindingCodeRow kCodes[] = {
    {kStartupMissing, "startup-missing",
     "there is no startup file: vok-setup goes on with defaults"},
    {kStartupUnreadable, "startup-unreadable", "the startup file cannot be read to its end"},
    {kIncompleteCommand, "incomplete-command",
     "a keyword without its value, which vok-setup reports"},
    {kNotACommand, "not-a-command", "a line that is no setting, which vok-setup reports"},
    {kTextTooLong, "text-too-long", "a text of more than 79 characters, which vok-setup reports"},
    {kTooManyTopics, "too-many-topics", "a topic past the last slot, which vok-setup reports"},
    {kTooManyEvents, "too-many-events", "an event past the last slot, which vok-setup reports"},
    {kHourOutOfRange, "hour-out-of-range", "an event hour past 23, which vok-setup reports"},
    {kMinuteOutOfRange, "minute-out-of-range", "an event minute past 59, which vok-setup reports"},
    {kEventTypeOutOfRange, "event-type-out-of-range",
     "an event type not A to X, which vok-setup reports"},
    {kUnknownKeyword, "unknown-keyword", "a word that is no keyword but close to one"},
    {kEqualsSeparator, "equals-separator",
     "an '=' between keyword and value, which is no separator"},
    {kThousandsSeparator, "thousands-separator", "a comma inside a number, which ends the word"},
    {kByteOrderMark, "byte-order-mark", "a UTF-8 byte-order mark, read as part of the first word"},
    {kUtf16Text, "utf16-text", "UTF-16 text, which vok-setup reads as almost empty"},
    {kLoneCarriageReturn, "lone-carriage-return",
     "a CR without LF, which ends no line for vok-setup"},
    {kNulByte, "nul-byte", "a NUL byte, which ends the line for vok-setup"},
    {kLineOver255, "line-over-255", "a line longer than vok-setup reads as one line"},
    {kKeywordCut, "keyword-cut",
     "a long keyword that vok-setup reads by its first nine characters"},
    {kGivenAgain, "given-again", "a setting given again, which overrides the line before"},
    {kWordsIgnored, "words-ignored", "words after the value, which vok-setup ignores"},
    {kEmptyDataFile, "empty-data-file", "a size of 0, which makes an empty data file"},
    {kTrailingBlanks, "trailing-blanks", "blanks at the end of a text, which vok-setup keeps"},
    {kTopicNameCut, "topic-name-cut", "a topic name longer than the 8 characters kept"},
    {kTopicDescriptionCut, "topic-description-cut",
     "a topic description longer than the 24 characters kept"},
    {kNotATime, "not-a-time", "an event time that is no H:MM"},
    {kNotANumber, "not-a-number", "a value that is no number, stored as what its digits give"},
    {kNumberWraps, "number-wraps", "a number over 65535, which vok-setup stores wrapped"},
    {kNumberReadAs, "number-read-as", "a number followed by other characters, read by its digits"},
    {kYesForZone, "yes-for-zone", "on or yes for the zone, which gives 0"},
    {kOptionInWord, "option-in-word", "an 'o' inside a word after an event type, which sets o"},
    {kOutsideAscii, "outside-ascii", "a text with bytes outside ASCII"},
    {kSystemFileMissing, "system-file-missing", "there is no system file: vok-setup makes it"},
    {kSystemFileUnreadable, "system-file-unreadable", "the system file cannot be opened or read"},
    {kSystemFileShort, "system-file-short", "the system file is shorter than a record"},
    {kSystemFileDiffers, "system-file-differs",
     "the system file differs from what the startup file compiles to"},
    {kCarriedWord, "carried-word", "a word of the record that vok-setup carries over as it is"},
    {kDataFileMissing, "data-file-missing", "a data file is missing: vok-setup makes it"},
    {kDataFileNeedsIndex, "data-file-needs-index",
     "the message data file is missing beside an index that is there"},
    {kDataFileMadeAnew, "data-file-made-anew", "vok-setup makes the message data file anew"},
    {kMessagesWouldBeLost, "messages-would-be-lost",
     "vok-setup would make anew a message data file that may hold messages"},
    {kDataFileSize, "data-file-size", "a data file's size is not the one the record asks for"},
    {kUnreadable, "unreadable", "a board file cannot be read"},
    {kIndexNotConverted, "index-not-converted", "index records still in the 2a layout"},
    {kNotAFile, "not-a-file", "a directory or another entry where a board file belongs"},
    {kNotWritable, "not-writable", "a file that vok-setup must write and this user may not"},
    {kCaseTwin, "case-twin", "two names that differ only in case"},
    {kLeftAlone, "left-alone", "an entry of a name the programs use, which they leave alone"},
    {kInTheWay, "in-the-way",
     "an entry that the tools did not make, where one of them writes a file"},
    {kLeftoverOfStoppedRun, "leftover-of-stopped-run",
     "a file that a stopped vok-setup run left, which the next run removes"},
    {kLeftoverNotSetups, "leftover-not-setups",
     "a note of a stopped run whose files vok-setup cannot prove its own"},
    {kTwinLeftovers, "twin-leftovers", "two notes of a stopped run, alike but for case"},
    {kCannotRemove, "cannot-remove", "a file that vok-setup must remove and cannot"},
    {kInterruptedConversion, "interrupted-conversion", "a journal of an interrupted conversion"},
    {kForeignJournal, "foreign-journal", "a journal that no conversion wrote"},
    {kJournalWithoutIndex, "journal-without-index", "a journal of an index that is missing"},
    {kLinkedNames, "linked-names", "two of the board's names that are one file, by a link"},
    {kDirectoryNotWritable, "directory-not-writable",
     "a file that vok-setup must make in a directory this user may not change"},
    {kNoFreeEntries, "no-free-entries", "the disk has too few free inodes for vok-setup's files"},
    {kFileSizeLimit, "file-size-limit", "a file-size limit below a file that vok-setup writes"},
    {kDiskFull, "disk-full", "the disk has too little free space for vok-setup's files"},
    {kSetupFails, "setup-fails", "vok-setup's own dry run fails for what no other finding says"},
    {kNotInCodePage, "not-in-code-page",
     "a character of the editor's text that the board's code page (437) lacks"},
    {kBoardUnreadable, "board-unreadable", "the board's directory cannot be entered or listed"},
};

// The enum numbers its codes from 0 without gaps, so the last one's number plus one is how many
// there are. A row too few or too many stops the build here. The last code is named by hand: a new
// code goes before kBoardUnreadable, or this line must name the new last one.
static_assert(std::size(kCodes) == static_cast<std::size_t>(kBoardUnreadable) + 1);

// The length check alone would let two swapped rows through, or one code written twice in place of
// another. Comparing each row's code with its index catches both, and the first mismatch settles
// the answer.
constexpr bool InOrder() {
  for (std::size_t i = 0; i < std::size(kCodes); ++i) {
    if (static_cast<std::size_t>(kCodes[i].code) != i) return false;
  }
  return true;
}
// InOrder reads nothing but constants, so it runs in the compiler and a row out of place is a
// build error, not a wrong name in a report.
static_assert(InOrder(), "the rows stand in the order of the codes");

}  // namespace

// The span views the table itself, which has static storage: nothing is copied, and it may be kept
// for the whole run.
std::span<const FindingCodeRow> FindingCodes() { return kCodes; }

// The code must be one of the enumerators, since it goes in unchecked as the index: kNotACommand
// is 3, and kCodes[3] gives "not-a-command". The view is of a string literal, so it stays valid.
std::string_view CodeName(FindingCode code) { return kCodes[static_cast<std::size_t>(code)].name; }

}  // namespace vok_config
