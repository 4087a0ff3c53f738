#include "common/program_main.h"
#include "vok-config/config_run.h"

int main(int argc, char** argv) {
  return common::ProgramMain(argc, argv, vok_config::ConfigProgram());
}
