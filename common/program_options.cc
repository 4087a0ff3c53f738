#include "common/program_options.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace common {

namespace {

// The long options. Any prefix that no other shares stands for one, as in
// GNU programs: --dir=X is --directory=X, --vers is --version.
constexpr const char* kLongOptions[] = {"--help", "--version", "--directory"};

// The long options that `arg` names, up to any "=": one, none, or more
// than one when it is a prefix that several share.
std::vector<std::string> LongOptions(const std::string& arg, std::span<const ProgramFlag> flags) {
  const std::string name = arg.substr(0, arg.find('='));
  std::vector<std::string> found;
  const auto match = [&](const char* option) {
    if (std::string_view(option).starts_with(name)) found.emplace_back(option);
  };
  for (const char* option : kLongOptions) match(option);
  for (const ProgramFlag& flag : flags) match(flag.long_name);
  // A whole name is that option, whatever else it begins.
  if (std::find(found.begin(), found.end(), name) != found.end()) return {name};
  return found;
}

// The program's flag that `arg` names, short or long; null when none.
const ProgramFlag* FlagNamed(const std::string& arg, const std::string& name,
                             std::span<const ProgramFlag> flags) {
  for (const ProgramFlag& flag : flags) {
    if ((flag.short_name != nullptr && arg == flag.short_name) || name == flag.long_name) {
      return &flag;
    }
  }
  return nullptr;
}

// True when `arg` is short options bundled after one "-" whose first takes
// no value ("-nC", "-nCDIR"): read as getopt reads it, one option at a time.
bool BundlesShortOptions(const std::string& arg, std::span<const ProgramFlag> flags) {
  if (arg.size() <= 2 || arg[0] != '-' || arg[1] == '-' || arg[2] == '-') return false;
  const std::string first = arg.substr(0, 2);
  if (first == "-h") return true;
  return std::any_of(flags.begin(), flags.end(), [&first](const ProgramFlag& flag) {
    return flag.short_name != nullptr && first == flag.short_name && flag.choices.empty();
  });
}

// The flag's choices as its errors name them: "text or json".
std::string Choices(const ProgramFlag& flag) {
  std::string text;
  for (std::size_t i = 0; i < flag.choices.size(); ++i) {
    if (i > 0) text += i + 1 == flag.choices.size() ? " or " : ", ";
    text += flag.choices[i];
  }
  return text;
}

}  // namespace

bool ProgramOptions::Has(const ProgramFlag& flag) const { return flags.count(flag.long_name) != 0; }

std::string ProgramOptions::Value(const ProgramFlag& flag) const {
  const auto given = flags.find(flag.long_name);
  if (given != flags.end()) return given->second;
  return flag.choices.empty() ? "" : flag.choices.front();
}

ReadOptions ParseProgramOptions(const std::vector<std::string>& given,
                                std::span<const ProgramFlag> flags, const OperandReader& operand) {
  ReadOptions read;
  ProgramOptions& options = read.options;
  bool options_done = false;
  std::vector<std::string> args = given;
  for (std::size_t i = 0; i < args.size() && !read.error; ++i) {
    // "-nC DIR" is "-n" and then "-C DIR"; "-nCDIR" is "-n" and then "-CDIR".
    if (!options_done && BundlesShortOptions(args[i], flags)) {
      args.insert(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, "-" + args[i].substr(2));
      args[i].resize(2);
    }
    const std::string& arg = args[i];
    const bool is_long = arg.size() > 2 && arg.starts_with("--") && arg[2] != '=';
    const std::vector<std::string> named =
        options_done || !is_long ? std::vector<std::string>{} : LongOptions(arg, flags);
    if (named.size() > 1) {
      read.error = "option " + arg.substr(0, arg.find('=')) + " is ambiguous: " + named[0];
      for (std::size_t n = 1; n < named.size(); ++n) {
        read.error->append(n + 1 == named.size() ? " or " : ", ").append(named[n]);
      }
      break;
    }
    // An abbreviation is read as the option it stands for.
    const std::string name = options_done || !is_long ? arg : named.empty() ? "" : named[0];
    const std::size_t equals = arg.find('=');
    const ProgramFlag* flag = options_done ? nullptr : FlagNamed(arg, name, flags);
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
    } else if (flag != nullptr && !flag->choices.empty()) {
      // The value after "=", or the next argument.
      std::optional<std::string> value;
      if (equals != arg.npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      }
      const auto chosen = std::find_if(flag->choices.begin(), flag->choices.end(),
                                       [&value](const char* choice) { return value == choice; });
      if (!value) {
        read.error = std::string("option ") + flag->long_name + " needs a value: " + Choices(*flag);
      } else if (chosen == flag->choices.end()) {
        read.error = std::string("option ") + flag->long_name + " takes " + Choices(*flag) +
                     ", not " + *value;
      } else {
        options.flags[flag->long_name] = *value;
      }
    } else if (flag != nullptr && equals == arg.npos) {
      options.flags.try_emplace(flag->long_name);
    } else if (flag != nullptr) {
      read.error = std::string("option ") + flag->long_name + " takes no value";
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
