// Console output: raw bytes to standard output, written at once, never
// translated. A failed write is dropped; it never ends a run or changes its
// outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/interrupts.h"

namespace common {

class Console {
 public:
  virtual ~Console() = default;
  // Writes the bytes to standard output before returning. Failures are ignored.
  virtual void Write(const char* data, std::size_t size) = 0;
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  // True when the output goes to a terminal that a person watches.
  virtual bool IsTerminal() const { return false; }
};

// Drops everything: for runs whose standard error nobody reads.
class NullConsole final : public Console {
 public:
  using Console::Write;
  void Write(const char*, std::size_t) override {}
};

// One argument of a formatted message: a text for "%s" or a number for "%d"
// and "%u". A text ends at its first NUL, as the board's texts do.
class FormatArg {
 public:
  FormatArg(const char* text) : text_(TextOf(text)), is_text_(true) {}  // NOLINT
  FormatArg(const unsigned char* text)                                  // NOLINT
      : FormatArg(reinterpret_cast<const char*>(text)) {}
  FormatArg(std::string_view text) : text_(TextOf(text)), is_text_(true) {}  // NOLINT
  FormatArg(const std::string& text) : FormatArg(std::string_view(text)) {}  // NOLINT
  FormatArg(std::int64_t number) : number_(number) {}                        // NOLINT
  FormatArg(int number) : number_(number) {}                                 // NOLINT
  FormatArg(unsigned number) : number_(number) {}                            // NOLINT

  bool is_text() const { return is_text_; }
  std::string_view text() const { return text_; }
  std::int64_t number() const { return number_; }

 private:
  static std::string_view TextOf(const char* text);
  static std::string_view TextOf(std::string_view text);

  std::string_view text_;
  std::int64_t number_ = 0;
  bool is_text_ = false;
};

// At most this many characters of a "%s" without a precision are shown.
inline constexpr std::size_t kMaxTextShown = 200;
// A formatted message holds at most this many characters.
inline constexpr std::size_t kMaxMessage = 300;

// printf-style formatting of the conversions the tools use: %s, %d and %u,
// each with an optional 0 flag and width ("%02u"), and %%. A conversion
// without a matching argument prints nothing; a text given to %d prints
// nothing. The result is cut to kMaxMessage characters.
std::string Format(std::string_view format, std::initializer_list<FormatArg> args);

// Formats the message and writes it to the console at once.
void Print(Console& console, std::string_view format, std::initializer_list<FormatArg> args = {});

// The process's standard output, as raw bytes: partial writes are continued,
// interrupted ones retried, and any other failure drops the rest of the
// message. Once an interrupt is pending, a write that it cut short is not
// continued (a reader that has stopped reading cannot hold up the run); the
// rest of the output is dropped.
class StdoutConsole final : public Console {
 public:
  explicit StdoutConsole(const InterruptFlag& interrupts) : interrupts_(interrupts) {}
  using Console::Write;
  void Write(const char* data, std::size_t size) override;
  // Closes standard output; true when every byte given to it was written and
  // the close did not fail.
  bool Finish();

 private:
  const InterruptFlag& interrupts_;
  bool failed_ = false;
};

// The process's standard error, written as standard output is.
class StderrConsole final : public Console {
 public:
  explicit StderrConsole(const InterruptFlag& interrupts) : interrupts_(interrupts) {}
  using Console::Write;
  void Write(const char* data, std::size_t size) override;
  bool IsTerminal() const override;

 private:
  const InterruptFlag& interrupts_;
};

// Readies the process's standard streams before any file is opened: a write
// to a closed pipe fails with EPIPE instead of ending the process, and a
// standard stream that was closed is opened on /dev/null, so that no file the
// program opens can take its descriptor and receive console output. False
// when standard output was closed.
bool PrepareStandardStreams();

}  // namespace common
