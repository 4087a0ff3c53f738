/*
 * Passes idxconv::Run to common::ProgramMain and returns its result as the exit status.
 */
#include "common/program_main.h"
#include "idxconv/index_conversion.h"

int main(int argc, char** argv) {
  return common::ProgramMain(
      argc, argv, idxconv::kProgramText,
      [](const common::RunContext& context) { return idxconv::Run(context); });
}
