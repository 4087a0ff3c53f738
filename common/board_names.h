// Every name that the programs give a file of the board, in one table: the
// five board files, and what a run that was stopped leaves beside them
// (setup's note of a step, its new system file before it is renamed, and
// idxconv's journal). Each row says what the file is to the board, which
// run makes it, and how much a twin of it (a name alike but for case)
// matters. The data files' table (setup/data_files.h), check's twins, the
// page module's list of names and the page go by it.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "common/board_layout.h"

namespace common {

// Which run makes the file under this name.
enum class MadeBy {
  kOperator,          // the operator writes it; no program makes it
  kSetupSystemFile,   // setup, when it writes the record
  kSetupMessageBase,  // setup's step that makes the message base
  kSetupCallerFile,   // setup's step that makes the caller file
  kSetupStep,         // setup, before each step that makes data files
  kIdxconv,           // idxconv, while it converts the index in place
  kVokConfig,         // vok-config's check --fix and format, before the rename
};

// What a twin of the name costs.
enum class TwinWeight {
  // Every program works on the first in byte order; the twin lies unused.
  kLeftAlone,
  // A file that a stopped run leaves: once the programs' own is gone, a twin
  // stays in its place and is taken for theirs.
  kTakenForOwn,
  // A name that its program makes only where no entry of it, in any case,
  // is: a twin, as the name itself, stops that program before it changes
  // anything, and is never taken for its own.
  kStopsItsRun,
};

struct BoardName {
  const char* name;
  const char* role;  // what the file is: "message index"
  MadeBy made_by;
  TwinWeight twin;

  // One of the five board files, not what a stopped run leaves.
  constexpr bool IsBoardFile() const { return twin == TwinWeight::kLeftAlone; }
};

inline constexpr BoardName kBoardNames[] = {
    {kStartupFile, "startup file", MadeBy::kOperator, TwinWeight::kLeftAlone},
    {kSystemFile, "system file", MadeBy::kSetupSystemFile, TwinWeight::kLeftAlone},
    {kIndexFile, "message index", MadeBy::kSetupMessageBase, TwinWeight::kLeftAlone},
    {kMessageDataFile, "message data file", MadeBy::kSetupMessageBase, TwinWeight::kLeftAlone},
    {kCallerFile, "caller file", MadeBy::kSetupCallerFile, TwinWeight::kLeftAlone},
    {kNoteFile, "note of setup's step", MadeBy::kSetupStep, TwinWeight::kTakenForOwn},
    {kNewSystemFile, "new system file", MadeBy::kSetupSystemFile, TwinWeight::kTakenForOwn},
    {kJournalFile, "conversion's journal", MadeBy::kIdxconv, TwinWeight::kTakenForOwn},
    {kNewStartupFile, "new startup file", MadeBy::kVokConfig, TwinWeight::kStopsItsRun},
};

inline constexpr std::size_t kBoardNameCount = std::size(kBoardNames);

// The row of a name as the table spells it.
constexpr const BoardName& BoardNameOf(std::string_view name) {
  for (const BoardName& row : kBoardNames) {
    if (name == row.name) return row;
  }
  return kBoardNames[0];
}

// The word for a twin's weight: "left-alone", "taken-for-own",
// "stops-its-run".
constexpr const char* TwinWeightWord(TwinWeight twin) {
  switch (twin) {
    case TwinWeight::kLeftAlone:
      return "left-alone";
    case TwinWeight::kTakenForOwn:
      return "taken-for-own";
    case TwinWeight::kStopsItsRun:
      return "stops-its-run";
  }
  return "";
}

// The word for `made_by` in what the programs print: "operator",
// "setup-message-base" and so on.
constexpr const char* MadeByWord(MadeBy made_by) {
  switch (made_by) {
    case MadeBy::kOperator:
      return "operator";
    case MadeBy::kSetupSystemFile:
      return "setup-system-file";
    case MadeBy::kSetupMessageBase:
      return "setup-message-base";
    case MadeBy::kSetupCallerFile:
      return "setup-caller-file";
    case MadeBy::kSetupStep:
      return "setup-step";
    case MadeBy::kIdxconv:
      return "idxconv";
    case MadeBy::kVokConfig:
      return "vok-config";
  }
  return "";
}

}  // namespace common
