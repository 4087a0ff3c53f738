#include "common/console.h"
#include "common/interrupts.h"
#include "common/posix_file_system.h"
#include "idxconv/index_conversion.h"

int main() {
  common::PrepareStandardStreams();
  common::ProcessInterrupts interrupts;
  common::PosixFileSystem fs;
  common::StdoutConsole out;
  common::StderrConsole status;
  return common::ExitProcess(idxconv::Run({fs, out, status, interrupts}), interrupts);
}
