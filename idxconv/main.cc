#include "common/console.h"
#include "common/interrupts.h"
#include "common/os_file_system.h"
#include "common/program_options.h"
#include "idxconv/index_conversion.h"

int main(int argc, char** argv) {
  common::PrepareStandardStreams();
  common::ProcessInterrupts interrupts;
  common::OsFileSystem fs;
  common::StdoutConsole out(interrupts);
  common::StderrConsole status(interrupts);
  const common::RunContext context{fs, out, status, interrupts};
  const int code =
      common::RunCommandLine(context, {argv + 1, argv + argc}, idxconv::kProgramText,
                             common::ChangeDirectory, [&context] { return idxconv::Run(context); });
  return common::EndProcess(code, interrupts);
}
