// Console output: raw bytes to standard output, written at once, never
// translated. A failed write is dropped and never ends a run. It changes
// nothing for setup and idxconv; a program whose standard output is its
// answer (vok-config) learns from StdoutConsole::Finish whether all of it
// was written, and its front door then exits with 2 (program_main.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/interrupts.h"

namespace common {

class Console {
 public:
  virtual ~Console() = default;
  // Writes the bytes to standard output before returning. A failure drops
  // the rest of the message; the run goes on.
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

// Keeps what is written, for a run whose output is read afterwards (a dry
// run's, a check's text) and for tests.
class KeptConsole final : public Console {
 public:
  using Console::Write;
  void Write(const char* data, std::size_t size) override { text.append(data, size); }
  std::string text;
};

// At most this many characters of a text are shown in a message.
inline constexpr std::size_t kMaxTextShown = 200;

// A text as a message shows it: up to its first NUL (the board's texts end
// there), and at most kMaxTextShown characters of it.
std::string ShownText(std::string_view text);
std::string ShownText(const char* text);
std::string ShownText(const unsigned char* text);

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

// Reads what standard input holds next, raw bytes, at most `size`: the
// count read, 0 at its end; false when it cannot be read, or an interrupt
// came while the read waited. A read that another signal cuts short is
// tried again.
struct InputRead {
  bool ok = false;
  std::size_t count = 0;
};
InputRead ReadStandardInput(unsigned char* buffer, std::size_t size,
                            const InterruptFlag& interrupts);
// True when standard input holds bytes that a read takes without waiting,
// or has ended; false when a read would wait, or cannot tell.
bool StandardInputWaiting();

// Readies the process's standard streams before any file is opened: a write
// to a closed pipe fails with EPIPE instead of ending the process, and a
// standard stream that was closed is opened on /dev/null, so that no file the
// program opens can take its descriptor and receive console output. False
// when standard output was closed.
bool PrepareStandardStreams();

}  // namespace common
