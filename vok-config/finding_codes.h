// The kinds of finding that `vok-config check` makes, each with a stable
// code: a short kebab-case name that tools and editors may go by, where the
// message is for people and may be worded anew.
#pragma once

#include <span>
#include <string_view>

namespace vok_config {

enum class FindingCode {
  // The startup file as setup reads it.
  kStartupMissing,
  kStartupUnreadable,
  kIncompleteCommand,
  kNotACommand,
  kTextTooLong,
  kTooManyTopics,
  kTooManyEvents,
  kHourOutOfRange,
  kMinuteOutOfRange,
  kEventTypeOutOfRange,
  // What setup takes, but an operator likely did not mean.
  kUnknownKeyword,
  kEqualsSeparator,
  kThousandsSeparator,
  kByteOrderMark,
  kUtf16Text,
  kLoneCarriageReturn,
  kNulByte,
  kLineOver255,
  kKeywordCut,
  kGivenAgain,
  kWordsIgnored,
  kEmptyDataFile,
  kTrailingBlanks,
  kTopicNameCut,
  kTopicDescriptionCut,
  kNotATime,
  kNotANumber,
  kNumberWraps,
  kNumberReadAs,
  kYesForZone,
  kOptionInWord,
  kOutsideAscii,
  // The system file.
  kSystemFileMissing,
  kSystemFileUnreadable,
  kSystemFileShort,
  kSystemFileDiffers,
  kCarriedWord,
  // The data files.
  kDataFileMissing,
  kDataFileNeedsIndex,
  kDataFileMadeAnew,
  kMessagesWouldBeLost,
  kDataFileSize,
  kUnreadable,
  kIndexNotConverted,
  // Entries in the way, left over, or alike.
  kNotAFile,
  kNotWritable,
  kCaseTwin,
  kLeftAlone,
  kInTheWay,
  kLeftoverOfStoppedRun,
  kLeftoverNotSetups,
  kTwinLeftovers,
  kCannotRemove,
  kInterruptedConversion,
  kForeignJournal,
  kJournalWithoutIndex,
  kLinkedNames,
  // What the disk and the directory allow.
  kDirectoryNotWritable,
  kNoFreeEntries,
  kFileSizeLimit,
  kDiskFull,
  kSetupFails,
  // What the editor's text holds that the board's file cannot.
  kNotInCodePage,
  kBoardUnreadable,
};

struct FindingCodeRow {
  FindingCode code;
  const char* name;         // "unknown-keyword"
  const char* explanation;  // one line, for vok-config(1) and the JSON schema
};

// Every code, in the order above.
std::span<const FindingCodeRow> FindingCodes();
// The code's name.
std::string_view CodeName(FindingCode code);

}  // namespace vok_config
