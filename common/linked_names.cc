#include "common/linked_names.h"

#include <cstddef>
#include <string>
#include <vector>

#include "common/board_names.h"

namespace common {

namespace {

// Every entry that a board name matches, in the order of the table and then
// of bytes, each with what it is.
struct Named {
  std::string entry;
  EntryFacts facts;
};

std::vector<Named> BoardEntries(FileSystem& fs) {
  std::vector<Named> named;
  for (const BoardName& row : kBoardNames) {
    for (const std::string& entry : fs.Find(row.name).entries) {
      named.push_back({entry, fs.FactsOf(entry)});
    }
  }
  return named;
}

bool IsBoardName(const std::string& entry) {
  for (const BoardName& row : kBoardNames) {
    if (SameNameIgnoringCase(entry, row.name)) return true;
  }
  return false;
}

}  // namespace

std::optional<LinkedNames> FindLinkedNames(FileSystem& fs) {
  const std::vector<Named> named = BoardEntries(fs);
  for (std::size_t i = 0; i < named.size(); ++i) {
    const Named& one = named[i];
    // A link to another board name leads there whether or not a file of
    // that name is there yet: the run may make it through the link.
    if (one.facts.symbolic_link && !one.facts.linked_entry.empty() &&
        one.facts.linked_entry != one.entry && IsBoardName(one.facts.linked_entry)) {
      return LinkedNames{one.entry, one.facts.linked_entry, LinkedNames::kSymbolicLink};
    }
    if (!one.facts.identity.Known()) continue;
    for (std::size_t j = i + 1; j < named.size(); ++j) {
      const Named& two = named[j];
      if (two.facts.identity.value != one.facts.identity.value) continue;
      // The one that is a link leads to the other; two names of one inode
      // are hard links.
      if (two.facts.symbolic_link && !one.facts.symbolic_link) {
        return LinkedNames{two.entry, one.entry, LinkedNames::kSymbolicLink};
      }
      if (one.facts.symbolic_link) {
        return LinkedNames{one.entry, two.entry, LinkedNames::kSymbolicLink};
      }
      // The later name in the table is the one to make a file of its own.
      return LinkedNames{two.entry, one.entry, LinkedNames::kHardLink};
    }
  }
  return std::nullopt;
}

std::string HowLinked(const LinkedNames& linked) {
  if (linked.how == LinkedNames::kHardLink) {
    return linked.entry + " and " + linked.other + " are hard links to one file";
  }
  return linked.entry + " is a symbolic link to " + linked.other;
}

std::string LinkedNamesFix(const LinkedNames& linked) {
  return "make " + linked.entry + " a file of its own (a copy), or move it away";
}

std::string LinkedNamesLine(const LinkedNames& linked, const char* program) {
  return HowLinked(linked) + ": two of the board's files would be one, and " + program +
         " changes nothing; " + LinkedNamesFix(linked) + "\n";
}

}  // namespace common
