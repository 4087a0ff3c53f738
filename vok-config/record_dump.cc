#include "vok-config/record_dump.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/board_layout.h"
#include "common/message_text.h"
#include "setup/keywords.h"
#include "setup/startup_words.h"
#include "setup/topics_events.h"

namespace vok_config {

namespace {

using setup::EventSlot;
using setup::SystemRecord;
using setup::TextField;
using setup::TopicSlot;

using common::Hex;

// Why a line of the startup file cannot hand on the byte as it is; null when
// it can. The reader drops CR, 0x8D and Ctrl-Z, ends a line at LF and a
// text at NUL, and starts a comment at a semicolon.
const char* LineByteProblem(unsigned char c) {
  if (c == 0 || c == 10 || c == 13 || c == 26 || c == 141) return "a character no line can hold";
  if (c == ';') return "a semicolon, which starts a comment";
  return nullptr;
}

// The same for a byte of one word that the reader lower-cases: a file
// prefix or a topic name.
const char* WordByteProblem(unsigned char c) {
  if (const char* problem = LineByteProblem(c)) return problem;
  if (setup::IsDelimiter(c)) return "a space, tab or comma";
  if (common::IsUpper(c)) return "an upper-case letter";
  return nullptr;
}

// The same for a modem string, which the reader upper-cases.
const char* ModemByteProblem(unsigned char c) {
  if (const char* problem = LineByteProblem(c)) return problem;
  if (common::IsLower(c)) return "a lower-case letter";
  return nullptr;
}

std::string AtByte(const char* problem, std::size_t at, unsigned char c) {
  return std::string(problem) + " (" + Hex(c) + ") at byte " + std::to_string(at);
}

// The texts that, stored one after the other over `initial`, leave `field`
// as it is, longest first; or the problem that keeps any from doing so.
struct TextStores {
  std::vector<std::string> texts;
  std::string problem;
};

TextStores FindTextStores(const TextField& field, const TextField& initial, bool modem) {
  TextStores result;
  const auto nul_from = [&field](std::size_t from) {
    return static_cast<std::size_t>(
        std::find(field.begin() + static_cast<std::ptrdiff_t>(from), field.end(), 0) -
        field.begin());
  };
  const auto initial_from = [&](std::size_t from) {
    return std::equal(field.begin() + static_cast<std::ptrdiff_t>(from), field.end(),
                      initial.begin() + static_cast<std::ptrdiff_t>(from));
  };
  const std::size_t end = nul_from(0);
  if (end == field.size()) {
    result.problem = "no NUL in its 80 bytes";
    return result;
  }
  if (end == 0) {
    if (!initial_from(0)) result.problem = "an empty text, which no line can give";
    return result;
  }
  if (setup::IsDelimiter(field[0])) {
    result.problem = AtByte("a space, tab or comma", 0, field[0]);
    return result;
  }
  // The last text stored ends at the first NUL. Each byte behind it that the
  // field did not start with comes from an earlier, longer text, which ends
  // at the next NUL; its start is covered by the later texts, so any byte
  // that the reader takes will do there.
  const unsigned char filler = modem ? 'X' : 'x';
  std::vector<std::string> last_first{
      std::string(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(end))};
  std::size_t covered = end;
  while (!initial_from(covered + 1)) {
    const std::size_t next = nul_from(covered + 1);
    if (next == field.size()) {
      result.problem =
          "bytes behind its text with no NUL after them, from byte " + std::to_string(covered + 1);
      return result;
    }
    last_first.push_back(std::string(covered + 1, static_cast<char>(filler)) +
                         std::string(field.begin() + static_cast<std::ptrdiff_t>(covered + 1),
                                     field.begin() + static_cast<std::ptrdiff_t>(next)));
    covered = next;
  }
  for (std::size_t i = 0; i < covered; ++i) {
    if (field[i] == 0) continue;
    const char* problem = modem ? ModemByteProblem(field[i]) : WordByteProblem(field[i]);
    if (problem != nullptr) {
      result.problem = AtByte(problem, i, field[i]);
      return result;
    }
  }
  result.texts.assign(last_first.rbegin(), last_first.rend());
  return result;
}

// A text of a topic slot: its characters up to the first NUL, or all of
// them; or the problem.
template <std::size_t N>
std::string SlotText(const std::array<unsigned char, N>& field,
                     const char* (*byte_problem)(unsigned char), std::string* problem) {
  const auto nul = std::find(field.begin(), field.end(), 0);
  if (std::any_of(nul, field.end(), [](unsigned char c) { return c != 0; })) {
    *problem = "bytes after the NUL of its text";
    return "";
  }
  std::string text(field.begin(), nul);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const char* bad = byte_problem(c);
    if (bad == nullptr && i == 0 && setup::IsDelimiter(c)) bad = "a space, tab or comma";
    if (bad != nullptr) {
      *problem = AtByte(bad, i, c);
      return "";
    }
  }
  return text;
}

class Dumper {
 public:
  explicit Dumper(const SystemRecord& record) : record_(record) {}

  RecordDump Run() {
    const std::string sys = common::kSystemFile;
    Line("; Startup file for vok-setup, made by vok-config dump from " + sys + ".");
    Line("; Carried words, which vok-setup keeps from " + sys + " and no line sets:");
    Line(";   offset 0: " + std::to_string(record_.carried0) +
         ", 2: " + std::to_string(record_.carried2) + ", 4: " + std::to_string(record_.carried4) +
         ", 6: " + std::to_string(record_.carried6) + ", 18: " + std::to_string(record_.carried18) +
         ", 20: " + std::to_string(record_.carried20));
    for (const setup::KeywordRow& row : setup::kKeywords) {
      if (const setup::RecordText* text = row.Text()) Text(row, *text);
      if (const setup::RecordWord* word = row.Word()) Setting(row, record_.*word->member);
    }
    Topics();
    Events();
    return std::move(dump_);
  }

 private:
  void Line(const std::string& line) { dump_.text += line + "\n"; }

  void Problem(const std::string& field, const std::string& problem) {
    dump_.problems.push_back(field + ": " + problem);
  }

  void Setting(const setup::KeywordRow& row, unsigned value) {
    Line(std::string(row.name) + " " + std::to_string(value));
  }

  // A text field, over what the defaults leave in it.
  void Text(const setup::KeywordRow& row, const setup::RecordText& text) {
    const char* name = row.name;
    const TextField& field = record_.*text.member;
    TextField initial{};
    setup::StoreText(initial, reinterpret_cast<const unsigned char*>(text.default_text));
    const TextStores stores =
        FindTextStores(field, initial, row.kind == setup::ValueKind::kLineText);
    if (!stores.problem.empty()) return Problem(name, stores.problem);
    if (stores.texts.size() > 1) {
      Line(std::string("; the texts before the last leave the bytes that ") + common::kSystemFile +
           " keeps behind its end");
    }
    for (const std::string& stored : stores.texts) Line(std::string(name) + " " + stored);
  }

  void Topics() {
    bool free_seen = false;
    for (std::size_t i = 0; i < record_.topics.size(); ++i) {
      const TopicSlot& slot = record_.topics[i];
      const std::string field = "topic slot " + std::to_string(i + 1);
      if (slot.name[0] == 0) {
        if (slot != TopicSlot{}) Problem(field, "free, but it holds bytes");
        free_seen = true;
        continue;
      }
      if (free_seen) Problem(field, "in use after a free slot; given in an earlier slot here");
      std::string problem;
      const std::string name = SlotText(slot.name, WordByteProblem, &problem);
      if (!problem.empty()) {
        Problem(field + " name", problem);
        continue;
      }
      const std::string description = SlotText(slot.description, LineByteProblem, &problem);
      if (!problem.empty()) {
        Problem(field + " description", problem);
        continue;
      }
      Line("topic " + name + (description.empty() ? "" : " " + description));
    }
  }

  void Events() {
    bool free_seen = false;
    for (std::size_t i = 0; i < record_.events.size(); ++i) {
      const EventSlot& slot = record_.events[i];
      const std::string field = "event slot " + std::to_string(i + 1);
      if (slot == EventSlot{}) {
        free_seen = true;
        continue;
      }
      if (free_seen) Problem(field, "in use after a free slot; given in an earlier slot here");
      std::string problem;
      if (!setup::IsEventType(slot.type)) {
        problem = "type " + Hex(slot.type) + " is no letter A to X";
      } else if (slot.hour > setup::kLastHour) {
        problem = "hour " + std::to_string(slot.hour) + " is over 23";
      } else if (slot.minute > setup::kLastMinute) {
        problem = "minute " + std::to_string(slot.minute) + " is over 59";
      } else if ((slot.options & ~setup::kOptionO) != 0) {
        problem = "options " + Hex(slot.options) + " hold more than the o option";
      }
      if (!problem.empty()) {
        Problem(field, problem);
        continue;
      }
      Line("event " + setup::EventText(slot));
    }
  }

  const SystemRecord& record_;
  RecordDump dump_;
};

}  // namespace

RecordDump DumpRecord(const SystemRecord& record) { return Dumper(record).Run(); }

}  // namespace vok_config
