#include <string>
#include <vector>

#include "common/console.h"
#include "common/interrupts.h"
#include "common/os_file_system.h"
#include "vok-config/config_run.h"

int main(int argc, char** argv) {
  common::PrepareStandardStreams();
  common::ProcessInterrupts interrupts;
  common::OsFileSystem fs;
  common::StdoutConsole out;
  common::StderrConsole status;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int code = vok_config::Run({fs, out, status, interrupts}, args, common::ChangeDirectory);
  return common::ExitProcess(code, interrupts);
}
