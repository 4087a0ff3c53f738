/*
 * Finds how much of the new list of findings matches the start and the end of the list in last_,
 * and writes only the stretch between. Each answer is measured against the one before it, so last_
 * is replaced after every full answer and emptied when the check stops.
 */
#include "web/findings_change.h"

#include <algorithm>
#include <cstddef>

#include "vok-config/board_check.h"
#include "vok-config/findings_json.h"

namespace web {

namespace {

using Record = std::shared_ptr<const std::string>;

// Equal pointers settle it without reading the text; records built afresh on each call have new
// pointers and are compared by content.
bool Same(const Record& a, const Record& b) { return a == b || *a == *b; }

}  // namespace

common::Outcome FindingsChanges::Answer(const common::RunContext& context, bool whole) {
  std::vector<vok_config::Finding> others;
  const common::Outcome outcome = vok_config::CheckBoardFindings(context, recheck_, &others);
  if (whole || (!outcome.IsOk() && !outcome.IsFailed())) last_.clear();
  if (!outcome.IsOk() && !outcome.IsFailed()) return outcome;

  std::vector<Record> now;
  now.reserve(recheck_.Found().size() + others.size());
  for (const vok_config::KeptFinding& finding : recheck_.Found()) now.push_back(finding.record);
  for (const vok_config::Finding& finding : others) {
    now.push_back(std::make_shared<const std::string>(vok_config::FindingRecord(finding)));
  }
  const std::size_t shorter = std::min(now.size(), last_.size());
  std::size_t head = 0;
  while (head < shorter && Same(now[head], last_[head])) ++head;
  std::size_t tail = 0;
  // The bound keeps head and tail from overlapping: with A, A before and A now, head is 1 and tail
  // stays 0.
  while (tail < shorter - head &&
         Same(now[now.size() - 1 - tail], last_[last_.size() - 1 - tail])) {
    ++tail;
  }

  std::string out =
      "{\"head\":" + std::to_string(head) + ",\"tail\":" + std::to_string(tail) + ",\"findings\":[";
  for (std::size_t i = head; i < now.size() - tail; ++i) {
    if (i > head) out += ',';
    out += *now[i];
  }
  out += "]}\n";
  context.out.Write(out);
  last_ = std::move(now);
  return outcome;
}

}  // namespace web
