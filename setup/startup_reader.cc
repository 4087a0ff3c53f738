#include "setup/startup_reader.h"

#include <cstring>

#include "setup/topics_events.h"

namespace setup {

namespace {

constexpr unsigned char kCtrlZ = 26;
constexpr unsigned char kCr = 13;
constexpr unsigned char kHighCr = 141;
constexpr unsigned char kLf = 10;

// The keywords, each at most 9 characters, in slots of 10; the empty entry
// ends the table. The position of a keyword is its index.
constexpr char kKeywords[][kKeywordLength + 1] = {
    "time-limi", "k-limit",   "max-baud", "cd-bit", "modem-str", "dial-trie",
    "connect-t", "io-port",   "node",     "net",    "zone",      "file-pref",
    "message-t", "message-s", "event",    "topic",  "callers",   "",
};

enum Keyword {
  kTimeLimit = 0,
  kKLimit = 1,
  kMaxBaud = 2,
  kCdBit = 3,
  kModemString = 4,
  kDialTries = 5,
  kConnectT = 6,
  kIoPort = 7,
  kNode = 8,
  kNet = 9,
  kZone = 10,
  kFilePrefix = 11,
  kMessageCount = 12,
  kMessageSize = 13,
  kEvent = 14,
  kTopic = 15,
  kCallers = 16,
};

const char kTextTooLong[] = "Text must be at most 79 characters";

bool Equal(const unsigned char* text, const char* literal) {
  return std::strcmp(reinterpret_cast<const char*>(text), literal) == 0;
}

std::size_t Length(const unsigned char* text) {
  return std::strlen(reinterpret_cast<const char*>(text));
}

// The number field that a keyword index names, or null.
std::uint16_t* NumberField(SystemRecord& record, int index) {
  switch (index) {
    case kTimeLimit:
      return &record.time_limit;
    case kKLimit:
      return &record.k_limit;
    case kMaxBaud:
      return &record.max_baud;
    case kCdBit:
      return &record.cd_bit;
    case kDialTries:
      return &record.dial_tries;
    case kConnectT:
      return &record.connect_t;
    case kIoPort:
      return &record.io_port;
    case kNode:
      return &record.node;
    case kNet:
      return &record.net;
    case kMessageCount:
      return &record.message_count;
    case kMessageSize:
      return &record.message_size;
    case kCallers:
      return &record.callers;
    default:
      return nullptr;
  }
}

// Index of the keyword in the table, or -1.
int LookUp(const unsigned char* keyword) {
  for (int i = 0; kKeywords[i][0] != '\0'; ++i) {
    if (Equal(keyword, kKeywords[i])) return i;
  }
  return -1;
}

}  // namespace

bool read_startup_file(common::FileSystem& fs, common::Console& console, BoardSettings& settings,
                       const char* name) {
  common::FileHandle file = fs.OpenRead(name);
  if (!file) {
    common::Print(console, " * Can't find Startup File %s\r\n", {name});
    return false;
  }
  common::ByteReader reader(*file);
  unsigned char line[kLineSize];
  unsigned char keyword[kLineSize];
  unsigned char value[kLineSize];
  std::uint32_t line_number = 0;
  while (read_line(reader, line, kLineSize)) {
    ++line_number;
    cut_comment(line);
    unsigned char* p = skip_delimiters(line);
    if (*p == 0) continue;
    if (*p == '*') {
      console.Write(reinterpret_cast<const char*>(line), Length(line));
      console.Write("\n\r\n\n");
      continue;
    }
    copy_word(keyword, p);
    keyword[kKeywordLength] = 0;
    p = next_word(p);
    copy_word(value, p);
    if (value[0] == 0) {
      report_line(console, name, line_number, line, "Incomplete command");
      continue;
    }
    lower_case(keyword);
    lower_case(value);
    std::uint16_t number = decimal_value(value);
    if (Equal(value, "on") || Equal(value, "yes")) number = 1;
    const int index = LookUp(keyword);
    if (index < 0) {
      report_line(console, name, line_number, line, "Not a command");
      continue;
    }
    const char* message = apply_setting(settings, index, value, p, number);
    if (message[0] != '\0') report_line(console, name, line_number, line, message);
  }
  file->Close();
  clear_rejected_event(settings);
  return true;
}

bool read_line(common::ByteReader& file, unsigned char* buffer, std::size_t size) {
  std::size_t stored = 0;
  bool line = false;
  while (stored + 1 < size) {
    const int c = file.Next();
    if (c < 0) break;
    if (c == kCtrlZ) continue;
    line = true;
    if (c == kCr || c == kHighCr) continue;
    if (c == kLf) break;
    buffer[stored++] = static_cast<unsigned char>(c);
  }
  if (size > 0) buffer[stored] = 0;
  return line;
}

void cut_comment(unsigned char* line) {
  unsigned char* semicolon = line;
  while (*semicolon != 0 && *semicolon != ';') ++semicolon;
  if (*semicolon == 0) return;
  *semicolon = 0;
  unsigned char* p = semicolon;
  while (p != line) {
    --p;
    if (!is_delimiter(*p)) break;
    *p = 0;
  }
}

bool is_delimiter(unsigned char c) { return c == '\t' || c == ' ' || c == ',' || c == ';'; }

unsigned char* skip_delimiters(unsigned char* p) {
  while (is_delimiter(*p)) ++p;
  return p;
}

unsigned char* next_word(unsigned char* p) {
  while (*p != 0 && !is_delimiter(*p)) ++p;
  return skip_delimiters(p);
}

void copy_word(unsigned char* destination, const unsigned char* p) {
  std::size_t n = 0;
  while (n + 1 < kLineSize && p[n] != 0 && !is_delimiter(p[n])) {
    destination[n] = p[n];
    ++n;
  }
  destination[n] = 0;
}

std::uint16_t decimal_value(const unsigned char* p) {
  std::uint16_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(*p - '0'));
  }
  return value;
}

void lower_case(unsigned char* text) {
  for (; *text != 0; ++text) {
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<unsigned char>(*text - 'A' + 'a');
  }
}

void upper_case(unsigned char* text) {
  for (; *text != 0; ++text) {
    if (*text >= 'a' && *text <= 'z') *text = static_cast<unsigned char>(*text - 'a' + 'A');
  }
}

const char* apply_setting(BoardSettings& settings, int index, unsigned char* value,
                          unsigned char* rest, std::uint16_t number) {
  SystemRecord& record = settings.record;
  if (std::uint16_t* field = NumberField(record, index)) {
    *field = number;
    return "";
  }
  switch (index) {
    case kModemString:
      // The length is tested first, so a rejected line is shown as written.
      if (Length(rest) >= kTextFieldSize) return kTextTooLong;
      upper_case(rest);
      StoreText(record.modem_string, rest);
      return "";
    case kZone:
      record.zone = decimal_value(value);
      return "";
    case kFilePrefix:
      if (Length(value) >= kTextFieldSize) return kTextTooLong;
      StoreText(record.file_prefix, value);
      return "";
    case kEvent:
      return apply_event(settings, rest);
    case kTopic:
      return apply_topic(settings, value, rest);
    default:
      return "";
  }
}

void report_line(common::Console& console, const char* file_name, std::uint32_t line_number,
                 const unsigned char* line, const char* message) {
  common::Print(console, "%s in file %s at line %d\r\n",
                {message, file_name, static_cast<std::int64_t>(line_number)});
  common::Print(console, "  \"%s\"\r\n", {line});
}

}  // namespace setup
