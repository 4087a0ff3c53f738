// Random startup files for property tests: lines of every keyword, written
// long, short and in mixed case, with good and bad values, comments,
// asterisk lines and words that are no keyword.
#pragma once

#include <random>
#include <string>

namespace testing_support {

class RandomStartup {
 public:
  explicit RandomStartup(unsigned seed) : random_(seed) {}

  // A whole file of up to `max_lines` lines, LF or CR LF ended. No line is
  // longer than 255 characters.
  std::string File(int max_lines) {
    std::string text;
    const int lines = Below(max_lines + 1);
    for (int i = 0; i < lines; ++i) text += Line() + (Below(4) == 0 ? "\r\n" : "\n");
    return text;
  }

  std::string Line() {
    static const char* const kKeywords[] = {
        "time-limit", "k-limit",      "max-baud",      "cd-bit",       "modem-string",
        "dial-tries", "connect-time", "io-port",       "node",         "net",
        "zone",       "file-prefix",  "message-total", "message-size", "event",
        "topic",      "callers",      "time-limi",     "nodes",        "foo",
    };
    switch (Below(12)) {
      case 0:
        return Below(2) == 0 ? "" : "; a comment";
      case 1:
        return "* shown " + Text(20);
      default:
        break;
    }
    std::string keyword = kKeywords[Below(sizeof kKeywords / sizeof *kKeywords)];
    if (Below(3) == 0) keyword = MixCase(keyword);
    std::string line = keyword;
    if (Below(20) == 0) return line;  // no value
    line += Delimiters();
    const std::string lower = Lower(keyword);
    if (lower.starts_with("modem-str")) {
      line += Text(Below(5) == 0 ? 90 : 30);
    } else if (lower.starts_with("file-pref")) {
      line += Word(Below(5) == 0 ? 90 : 12);
    } else if (lower == "topic") {
      line += Word(12);
      if (Below(4) != 0) line += Delimiters() + Text(30);
    } else if (lower == "event") {
      line += Event();
    } else {
      line += Number();
      if (Below(6) == 0) line += Delimiters() + Word(5);
    }
    if (Below(5) == 0) line += " ; comment";
    return line;
  }

 private:
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::string Delimiters() {
    static const char kDelimiters[] = {' ', '\t', ','};
    std::string text(1, ' ');
    for (int n = Below(3); n > 0; --n) text += kDelimiters[Below(3)];
    return text;
  }

  // A byte that any text may hold: printable ASCII but the semicolon, or a
  // byte with the high bit set; delimiters too when `word` is false.
  char Byte(bool word) {
    for (;;) {
      const int c = Below(8) == 0 ? 128 + Below(128) : 32 + Below(95);
      if (c == ';' || c == 141) continue;
      if (word && (c == ' ' || c == ',')) continue;
      return static_cast<char>(c);
    }
  }

  std::string Word(int max_length) {
    std::string word;
    for (int n = 1 + Below(max_length); n > 0; --n) word += Byte(true);
    return word;
  }

  // A text that starts with a word.
  std::string Text(int max_length) {
    std::string text(1, Byte(true));
    for (int n = Below(max_length); n > 0; --n) text += Byte(false);
    return text;
  }

  std::string Number() {
    switch (Below(6)) {
      case 0:
        return std::to_string(Below(70000) + 60000);
      case 1:
        return Below(2) == 0 ? "on" : "off";
      case 2:
        return Word(4);
      default:
        return std::to_string(Below(3000));
    }
  }

  std::string Event() {
    std::string line = std::to_string(Below(30));
    if (Below(3) != 0) line += ":" + std::to_string(Below(70));
    if (Below(8) == 0) return line;
    line += Delimiters() + Number();
    if (Below(8) == 0) return line;
    line +=
        Delimiters() + std::string(1, static_cast<char>((Below(2) == 0 ? 'A' : 'a') + Below(26)));
    if (Below(2) == 0) line += Delimiters() + (Below(2) == 0 ? "o" : "xyz");
    return line;
  }

  std::string MixCase(std::string text) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'z' && Below(2) == 0) c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
  }

  static std::string Lower(std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  }

  std::mt19937 random_;
};

}  // namespace testing_support
