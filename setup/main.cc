#include "common/console.h"
#include "common/posix_file_system.h"
#include "setup/setup_run.h"

int main() {
  common::PrepareStandardStreams();
  common::PosixFileSystem fs;
  common::StdoutConsole console;
  return setup::Run(fs, console);
}
