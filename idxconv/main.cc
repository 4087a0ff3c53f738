#include "common/console.h"
#include "common/interrupts.h"
#include "common/os_file_system.h"
#include "idxconv/index_conversion.h"

int main() {
  common::PrepareStandardStreams();
  common::ProcessInterrupts interrupts;
  common::OsFileSystem fs;
  common::StdoutConsole out(interrupts);
  common::StderrConsole status(interrupts);
  return common::EndProcess(idxconv::Run({fs, out, status, interrupts}), interrupts);
}
