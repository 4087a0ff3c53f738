#include "common/console.h"
#include "common/interrupts.h"
#include "common/os_file_system.h"
#include "setup/setup_run.h"

int main() {
  common::PrepareStandardStreams();
  common::ProcessInterrupts interrupts;
  common::OsFileSystem fs;
  common::StdoutConsole out(interrupts);
  common::StderrConsole status(interrupts);
  return common::EndProcess(setup::Run({fs, out, status, interrupts}), interrupts);
}
