// Standard streams in the browser: bytes handed to the page as they come,
// which shows or keeps them. Nothing can fail there.
#include <algorithm>

#include "common/console.h"
#include "common/web_host.h"

namespace common {

namespace {

constexpr std::size_t kLargestWrite = 1u << 30;

void Output(std::int32_t stream, const char* data, std::size_t size) {
  while (size > 0) {
    const std::size_t slice = std::min(size, kLargestWrite);
    VokHostOutput(stream, data, static_cast<std::int32_t>(slice));
    data += slice;
    size -= slice;
  }
}

}  // namespace

// Nothing cuts a write to the page short, so an interrupt has nothing to stop.
void StdoutConsole::Write(const char* data, std::size_t size) {
  static_cast<void>(interrupts_);
  Output(1, data, size);
}

bool StdoutConsole::Finish() { return !failed_; }

void StderrConsole::Write(const char* data, std::size_t size) {
  static_cast<void>(interrupts_);
  Output(2, data, size);
}

bool StderrConsole::IsTerminal() const { return false; }

// The page gives no standard input: it ends at once.
InputRead ReadStandardInput(unsigned char*, std::size_t, const InterruptFlag&) { return {true, 0}; }
bool StandardInputWaiting() { return false; }

bool PrepareStandardStreams() { return true; }

}  // namespace common
