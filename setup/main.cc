#include "common/console.h"
#include "common/interrupts.h"
#include "common/os_file_system.h"
#include "common/program_options.h"
#include "setup/setup_run.h"

int main(int argc, char** argv) {
  common::PrepareStandardStreams();
  common::ProcessInterrupts interrupts;
  common::OsFileSystem fs;
  common::StdoutConsole out(interrupts);
  common::StderrConsole status(interrupts);
  const common::RunContext context{fs, out, status, interrupts};
  const int code =
      common::RunCommandLine(context, {argv + 1, argv + argc}, setup::kProgramText,
                             common::ChangeDirectory, [&context] { return setup::Run(context); });
  return common::EndProcess(code, interrupts);
}
