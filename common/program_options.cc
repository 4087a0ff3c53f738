#include "common/program_options.h"

#include <string_view>

namespace common {

namespace {

// The long options. Any prefix that no other shares stands for one, as in
// GNU programs: --dir=X is --directory=X, --vers is --version.
constexpr const char* kLongOptions[] = {"--help", "--version", "--directory"};

// The long option that `arg` names, up to any "=": "" when it names none,
// or more than one.
std::string LongOption(const std::string& arg) {
  const std::string name = arg.substr(0, arg.find('='));
  std::string found;
  for (const char* option : kLongOptions) {
    if (std::string_view(option).starts_with(name)) {
      if (!found.empty()) return "";
      found = option;
    }
  }
  return found;
}

}  // namespace

ReadOptions ParseProgramOptions(const std::vector<std::string>& args,
                                const OperandReader& operand) {
  ReadOptions read;
  ProgramOptions& options = read.options;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size() && !read.error; ++i) {
    const std::string& arg = args[i];
    const bool is_long = arg.size() > 2 && arg.starts_with("--") && arg[2] != '=';
    // An abbreviation is read as the option it stands for.
    const std::string name = options_done || !is_long ? arg : LongOption(arg);
    const std::size_t equals = arg.find('=');
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && (arg == "-h" || (name == "--help" && equals == arg.npos))) {
      options.help = true;
      break;
    } else if (!options_done && name == "--version" && equals == arg.npos) {
      options.version = true;
      break;
    } else if (!options_done && (arg == "-C" || (name == "--directory" && equals == arg.npos))) {
      // An empty name is no directory: it would leave the run where it is.
      if (i + 1 == args.size() || args[i + 1].empty()) {
        read.error = "option " + (arg == "-C" ? arg : name) + " needs a directory";
      } else {
        options.directory = args[++i];
      }
    } else if (!options_done && name == "--directory") {
      if (equals + 1 == arg.size()) {
        read.error = "option --directory needs a directory";
      } else {
        options.directory = arg.substr(equals + 1);
      }
    } else if (!options_done && arg.starts_with("-C")) {
      options.directory = arg.substr(2);
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      read.error = "unknown option " + arg;
    } else {
      read.error = operand(arg);
    }
  }
  return read;
}

}  // namespace common
