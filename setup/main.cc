/*
 * Passes the command line and setup's program to common::ProgramMain.
 */
#include "common/program_main.h"
#include "setup/setup_run.h"

int main(int argc, char** argv) { return common::ProgramMain(argc, argv, setup::SetupProgram()); }
