#include "common/console.h"
#include "common/posix_file_system.h"
#include "idxconv/index_conversion.h"

int main() {
  common::PrepareStandardStreams();
  common::PosixFileSystem fs;
  common::StdoutConsole console;
  return idxconv::Run(fs, console);
}
