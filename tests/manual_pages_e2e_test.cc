// The manual pages against the built programs: every message that a page
// quotes (a .Dq text, an entry of DIAGNOSTICS) is printed by some run of its
// program, every exit code that EXIT STATUS lists is given by one, with each
// message quoted under that code, and every code that a run gives is listed.
// A page that names a message the program never prints, or a code it never
// gives, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Child;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::StderrMode;
using testing_support::StdoutMode;
using testing_support::TempDir;

// What a page says: a message it quotes, an exit code it lists, or both
// (a message quoted in the entry of that code). `code` is -1 for a message
// alone, `message` empty for a code alone.
struct Statement {
  std::string page;
  int code = -1;
  std::string message;  // as the page renders it; "<arg>" for an argument
  // The message's literal pieces; between two of them stands an argument,
  // some text of one line.
  std::vector<std::string> pieces{""};
  bool operator<(const Statement& other) const {
    return std::tie(page, code, message) < std::tie(other.page, other.code, other.message);
  }
};

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string Unescaped(std::string word) {
  const std::pair<std::string, std::string> escapes[] = {
      {"\\(dq", "\""}, {"\\(aq", "'"}, {"\\-", "-"}, {"\\&", ""}, {"\\e", "\\"}};
  for (const auto& [from, to] : escapes) {
    for (std::size_t at; (at = word.find(from)) != std::string::npos;)
      word.replace(at, from.size(), to);
  }
  return word;
}

bool IsPunctuation(const std::string& word) {
  return word.size() == 1 && std::string(".,;:()!?").find(word[0]) != std::string::npos;
}

// The text of a message as the words of a macro line give it: "Ar x" is an
// argument, "Ns" joins, other macros go, and the delimiters that end the
// line close the macros around it.
void Render(std::vector<std::string> words, Statement& statement) {
  while (!words.empty() && IsPunctuation(words.back())) words.pop_back();
  bool join = true;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "Ns") {
      join = true;
      continue;
    }
    if (word == "No" || word == "Li" || word == "Pa" || word == "Cm" || word == "Fl") continue;
    const std::string space = join || IsPunctuation(word) ? "" : " ";
    join = false;
    if (word == "Ar" && i + 1 < words.size()) {
      statement.message += space + "<" + words[++i] + ">";
      statement.pieces.back() += space;
      statement.pieces.emplace_back();
    } else {
      statement.message += space + Unescaped(word);
      statement.pieces.back() += space + Unescaped(word);
    }
  }
}

// The statements of one page, read from its source.
std::vector<Statement> StatementsOf(const std::string& page) {
  std::ifstream in(std::string(MANUAL_PAGE_DIR) + "/" + page);
  EXPECT_TRUE(in) << page;
  std::set<Statement> found;
  std::string section;
  int code = -1;  // the entry of EXIT STATUS that the lines are in
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != '.') continue;
    const std::vector<std::string> words = Words(line.substr(1));
    if (words.empty()) continue;
    if (words[0] == "Sh") {
      section = line.substr(4);
      code = -1;
      continue;
    }
    if (section == "EXIT STATUS" && words[0] == "It" && words.size() == 2) {
      code = std::stoi(words[1]);
      found.insert({page, code, "", {""}});
      continue;
    }
    if (section == "EXIT STATUS" && words[0] == "El") code = -1;
    if (section == "DIAGNOSTICS" && words[0] == "It") {
      Statement s{page, -1, "", {""}};
      Render({words.begin() + 1, words.end()}, s);
      found.insert(s);
      continue;
    }
    const auto dq = std::find(words.begin(), words.end(), "Dq");
    if (dq != words.end()) {
      Statement s{page, code, "", {""}};
      Render({dq + 1, words.end()}, s);
      found.insert(s);
    }
  }
  return {found.begin(), found.end()};
}

// A run of a program on a board made for it.
struct BoardRun {
  const char* what;
  const char* program;
  // Makes the board and sets the options; returns why that cannot be done
  // here, or "".
  std::function<std::string(const TempDir&, RunOptions&)> board;
  enum { kPlain, kWhileLocked, kInterruptedWhileMaking } how = kPlain;
};

// The run goes as another user, where that is what meets the fault: an
// ordinary user meets it as itself.
std::string AsUnprivilegedUser(const TempDir& dir, RunOptions& options) {
  if (!testing_support::PosixOnly("permissions").empty()) return "no permissions";
  options.user = testing_support::UnprivilegedUser();
  if (testing_support::RunningAsRoot() && !options.user) return "no user to run as";
  if (options.user) testing_support::GiveTo(dir, *options.user);
  return "";
}

// A board directory without read permission.
std::string Unlistable(const TempDir& dir, RunOptions& options) {
  const std::string why = AsUnprivilegedUser(dir, options);
  fs::permissions(dir.Path(), fs::perms::owner_read, fs::perm_options::remove);
  return why;
}

// -C names a directory without search permission.
std::string Unenterable(const TempDir& dir, RunOptions& options) {
  testing_support::MakeDirectory(dir.Join("board"));
  const std::string why = AsUnprivilegedUser(dir, options);
  fs::permissions(dir.Join("board"), fs::perms::owner_exec, fs::perm_options::remove);
  options.args.insert(options.args.begin(), {"-C", "board"});
  return why;
}

std::string Args(RunOptions& options, std::vector<std::string> args) {
  options.args = std::move(args);
  return "";
}

std::string Limited(RunOptions& options, unsigned long bytes) {
  options.file_size_limit = bytes;
  return testing_support::Unsupported(options);
}

std::string OnFullDisk(RunOptions& options, std::vector<std::string> args) {
  options.args = std::move(args);
  options.stdout_mode = StdoutMode::kDevFull;
  return testing_support::Unsupported(options);
}

// `name` a link to the process's own memory, whose start cannot be read.
std::string SelfMemory(const TempDir& dir, const std::string& name) {
  if (!testing_support::PosixOnly("/proc/self/mem").empty()) return "no /proc/self/mem";
  return testing_support::MakeSymlink("/proc/self/mem", dir.Join(name)) ? "" : "no link";
}

// A line for each message about a line of the startup file; the last
// events come after 35 are stored.
std::string BadStartupLines() {
  std::string text = "node\nnod 5\nmodem-string " + std::string(80, 'a') + "\n";
  for (int i = 0; i < 17; ++i) text += "topic t" + std::to_string(i) + " Topic\n";
  text += "event 24 1 A\nevent 1:60 1 A\nevent 1 1 Z\n";
  for (int i = 0; i < 36; ++i) text += "event 1 1 A\n";
  return text;
}

std::vector<BoardRun> Runs() {
  const auto none = [](const TempDir&, RunOptions&) { return std::string(); };
  const auto made = [](const TempDir& d, RunOptions&) {
    return RunProgram(SETUP_PROGRAM, d.Path()).exit_code == 0 ? "" : "setup failed";
  };
  return {
      {"setup: a new board", SETUP_PROGRAM, none},
      {"setup: what a killed run left", SETUP_PROGRAM,
       [](const TempDir& d, RunOptions&) {
         d.Write("SETUP.NEW", "setup is mak");
         return "";
       }},
      {"setup: a dry run of a new board", SETUP_PROGRAM,
       [](const TempDir&, RunOptions& o) { return Args(o, {"-n"}); }},
      {"setup: a dry run of a board that is there", SETUP_PROGRAM,
       [made](const TempDir& d, RunOptions& o) {
         const std::string why = made(d, o);
         return why.empty() ? Args(o, {"--dry-run"}) : why;
       }},
      {"setup: a board whose data files are there", SETUP_PROGRAM,
       [](const TempDir& d, RunOptions&) {
         d.Write("ZIBBA.IDX", "i");
         d.Write("ZIBBA.CLR", "c");
         return "";
       }},
      {"setup: bad lines", SETUP_PROGRAM,
       [](const TempDir& d, RunOptions&) {
         d.Write("VOK.SET", BadStartupLines());
         return "";
       }},
      {"setup: a system file that is a directory", SETUP_PROGRAM,
       [](const TempDir& d, RunOptions&) {
         testing_support::MakeDirectory(d.Join("zibba.sys"));
         return "";
       }},
      {"setup: a system file that cannot be read", SETUP_PROGRAM,
       [](const TempDir& d, RunOptions&) { return SelfMemory(d, "ZIBBA.SYS"); }},
      {"setup: a system file that cannot be written", SETUP_PROGRAM,
       [](const TempDir&, RunOptions& o) { return Limited(o, 500); }},
      {"setup: a startup file that cannot be read", SETUP_PROGRAM,
       [](const TempDir& d, RunOptions&) {
         testing_support::MakeDirectory(d.Join("VOK.SET"));
         return "";
       }},
      {"setup: a directory that cannot be listed", SETUP_PROGRAM, Unlistable},
      {"setup: a data file that cannot be made", SETUP_PROGRAM,
       [](const TempDir& d, RunOptions&) {
         testing_support::MakeDirectory(d.Join("ZIBBA.DAT"));
         return "";
       }},
      {"setup: a full disk", SETUP_PROGRAM,
       [](const TempDir&, RunOptions& o) { return Limited(o, 50000); }},
      {"setup: an index that cannot be made beside a data file", SETUP_PROGRAM,
       [made](const TempDir& d, RunOptions& o) {
         if (const std::string why = made(d, o); !why.empty()) return why;
         fs::remove(d.Join("ZIBBA.IDX"));
         const std::string why = AsUnprivilegedUser(d, o);
         fs::permissions(d.Path(), fs::perms::owner_write, fs::perm_options::remove);
         return why;
       }},
      {"setup: another run at work", SETUP_PROGRAM, none, BoardRun::kWhileLocked},
      {"setup: interrupted while making the message base", SETUP_PROGRAM,
       [](const TempDir& d, RunOptions& o) {
         d.Write("VOK.SET", "message-total 2000\nmessage-size 16384\n");
         o.stderr_mode = StderrMode::kTerminal;  // the progress line tells when
         const std::string why = testing_support::Unsupported(o);
         return why.empty() ? testing_support::PosixOnly("signals to send") : why;
       },
       BoardRun::kInterruptedWhileMaking},
      {"setup: an unknown option", SETUP_PROGRAM,
       [](const TempDir&, RunOptions& o) { return Args(o, {"-x"}); }},
      {"setup: no such directory", SETUP_PROGRAM,
       [](const TempDir&, RunOptions& o) {
         return Args(o, {"-C", "missing"});
       }},
      {"setup: not a directory", SETUP_PROGRAM,
       [](const TempDir& d, RunOptions& o) {
         d.Write("VOK.SET", "");
         return Args(o, {"-C", "VOK.SET"});
       }},
      {"setup: a directory it may not enter", SETUP_PROGRAM, Unenterable},
      {"setup: help on a full disk", SETUP_PROGRAM,
       [](const TempDir&, RunOptions& o) { return OnFullDisk(o, {"--help"}); }},

      {"idxconv: no index", IDXCONV_PROGRAM, none},
      {"idxconv: an index with bytes after its records", IDXCONV_PROGRAM,
       [](const TempDir& d, RunOptions&) {
         std::vector<unsigned char> index(2 * 120 + 7, 0);
         index[108] = 88;
         index[109] = 1;
         index[110] = 25;
         index[111] = 14;
         index[112] = 5;
         d.Write("ZIBBA.IDX", index);
         return "";
       }},
      {"idxconv: an index that cannot be opened", IDXCONV_PROGRAM,
       [](const TempDir& d, RunOptions&) {
         testing_support::MakeDirectory(d.Join("zibba.idx"));
         return "";
       }},
      {"idxconv: an index that cannot be read", IDXCONV_PROGRAM,
       [](const TempDir& d, RunOptions&) { return SelfMemory(d, "ZIBBA.IDX"); }},
      {"idxconv: an index that cannot be written", IDXCONV_PROGRAM,
       [](const TempDir& d, RunOptions& o) {
         std::vector<unsigned char> index(1000 * 120, 0);
         for (std::size_t at = 0; at < index.size(); at += 120) index[at + 112] = 5;
         d.Write("ZIBBA.IDX", index);
         return Limited(o, 100000);
       }},
      {"idxconv: a directory that cannot be listed", IDXCONV_PROGRAM, Unlistable},
      {"idxconv: another run at work", IDXCONV_PROGRAM, none, BoardRun::kWhileLocked},
      {"idxconv: no such directory", IDXCONV_PROGRAM,
       [](const TempDir&, RunOptions& o) { return Args(o, {"--dir=missing"}); }},
      {"idxconv: not a directory", IDXCONV_PROGRAM,
       [](const TempDir& d, RunOptions& o) {
         d.Write("ZIBBA.IDX", "");
         return Args(o, {"-C", "ZIBBA.IDX"});
       }},
      {"idxconv: a directory it may not enter", IDXCONV_PROGRAM, Unenterable},
      {"idxconv: the version on a full disk", IDXCONV_PROGRAM,
       [](const TempDir&, RunOptions& o) { return OnFullDisk(o, {"--version"}); }},

      {"check: a board as setup made it", VOK_CONFIG_PROGRAM,
       [made](const TempDir& d, RunOptions& o) {
         o.args = {"check"};
         return made(d, o);
       }},
      {"check: another run at work", VOK_CONFIG_PROGRAM,
       [made](const TempDir& d, RunOptions& o) {
         o.args = {"check"};
         return made(d, o);
       },
       BoardRun::kWhileLocked},
      {"check: a directory that cannot be listed", VOK_CONFIG_PROGRAM,
       [](const TempDir& d, RunOptions& o) {
         o.args = {"check"};
         return Unlistable(d, o);
       }},
      {"check: no such directory", VOK_CONFIG_PROGRAM,
       [](const TempDir&, RunOptions& o) {
         return Args(o, {"-C", "missing", "check"});
       }},
      {"check: not a directory", VOK_CONFIG_PROGRAM,
       [](const TempDir& d, RunOptions& o) {
         d.Write("VOK.SET", "");
         return Args(o, {"-C", "VOK.SET", "check"});
       }},
      {"check: a directory it may not enter", VOK_CONFIG_PROGRAM,
       [](const TempDir& d, RunOptions& o) {
         o.args = {"check"};
         return Unenterable(d, o);
       }},
      {"check: on a full disk", VOK_CONFIG_PROGRAM,
       [](const TempDir&, RunOptions& o) { return OnFullDisk(o, {"check"}); }},
      {"dump: a field that no startup file gives", VOK_CONFIG_PROGRAM,
       [made](const TempDir& d, RunOptions& o) {
         if (const std::string why = made(d, o); !why.empty()) return why;
         std::vector<unsigned char> sys = d.Read("ZIBBA.SYS");
         sys[543] = 't';  // the modem string's second letter in lower case
         d.Write("ZIBBA.SYS", sys);
         return Args(o, {"dump"});
       }},
      {"dump: no system file", VOK_CONFIG_PROGRAM,
       [](const TempDir&, RunOptions& o) { return Args(o, {"dump"}); }},
      {"dump: an empty system file", VOK_CONFIG_PROGRAM,
       [](const TempDir& d, RunOptions& o) {
         d.Write("ZIBBA.SYS", "");
         return Args(o, {"dump"});
       }},
      {"dump: a system file that cannot be read", VOK_CONFIG_PROGRAM,
       [](const TempDir& d, RunOptions& o) {
         const std::string why = SelfMemory(d, "ZIBBA.SYS");
         return why.empty() ? Args(o, {"dump"}) : why;
       }},
      {"list: no index", VOK_CONFIG_PROGRAM,
       [](const TempDir&, RunOptions& o) { return Args(o, {"list"}); }},
      {"check --fix: fixes made", VOK_CONFIG_PROGRAM,
       [](const TempDir& d, RunOptions& o) {
         d.Write("VOK.SET", "node 5 6\nnet 70000\n");
         return Args(o, {"check", "--fix"});
       }},
      {"check --fix: a directory in the way of the new file", VOK_CONFIG_PROGRAM,
       [](const TempDir& d, RunOptions& o) {
         d.Write("VOK.SET", "node 5 6\n");
         testing_support::MakeDirectory(d.Join("VOKSET.NEW"));
         return Args(o, {"check", "--fix"});
       }},
      {"format: a startup file to align", VOK_CONFIG_PROGRAM,
       [](const TempDir& d, RunOptions& o) {
         d.Write("VOK.SET", "node 5\nnet 7\n");
         return Args(o, {"format"});
       }},
      {"format --check: a startup file it would align", VOK_CONFIG_PROGRAM,
       [](const TempDir& d, RunOptions& o) {
         d.Write("VOK.SET", "node 5\nnet 7\n");
         return Args(o, {"format", "--check"});
       }},
      {"format: no startup file", VOK_CONFIG_PROGRAM,
       [](const TempDir&, RunOptions& o) { return Args(o, {"format"}); }},
  };
}

RunResult Perform(const BoardRun& run, const TempDir& dir, const RunOptions& options) {
  if (run.how == BoardRun::kWhileLocked) {
    testing_support::DirectoryLock lock(dir, true);
    EXPECT_TRUE(lock.Held());
    Child child(run.program, dir.Path(), options);
    child.AwaitErrorOutput();
    lock.Release();
    return child.Wait();
  }
  if (run.how == BoardRun::kInterruptedWhileMaking) {
    Child child(run.program, dir.Path(), options);
    child.AwaitErrorOutput();  // the progress line: the data file is being made
    child.Signal(SIGINT);
    return child.Wait();
  }
  return RunProgram(run.program, dir.Path(), options);
}

// A run as the statements see it.
struct Seen {
  const BoardRun* run;
  RunResult result;
};

// True when a line of the output holds the pieces in their order, each
// argument between them at least one character. The leftmost place of each
// piece leaves the most room to the ones after it.
bool Prints(const std::string& output, const std::vector<std::string>& pieces) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.ends_with('\r')) line.pop_back();
    std::size_t at = line.find(pieces[0]);
    bool held = at != std::string::npos;
    at += pieces[0].size();
    for (std::size_t k = 1; held && k < pieces.size(); ++k) {
      at = line.find(pieces[k], at + 1);
      held = at != std::string::npos && at <= line.size();
      at += pieces[k].size();
    }
    if (held) return true;
  }
  return false;
}

bool Shows(const Statement& statement, const Seen& seen) {
  if (statement.code >= 0 && (seen.result.signal != 0 || seen.result.exit_code != statement.code)) {
    return false;
  }
  if (statement.message.empty()) return true;
  return Prints(seen.result.output, statement.pieces) ||
         Prints(seen.result.error_output, statement.pieces);
}

TEST(ManualPagesEndToEnd, EveryMessageAndExitCodeIsTheProgramsOwn) {
  const struct {
    std::string page, program, name;
  } pages[] = {
      {"vok-setup.1", SETUP_PROGRAM, "vok-setup"},
      {"vok.set.5", SETUP_PROGRAM, "vok-setup"},
      {"vok-idxconv.1", IDXCONV_PROGRAM, "vok-idxconv"},
      {"vok-config.1", VOK_CONFIG_PROGRAM, "vok-config"},
  };
  std::map<std::string, std::vector<Seen>> seen;  // by program
  std::map<std::string, std::vector<std::string>> skipped;
  const std::vector<BoardRun> runs = Runs();
  for (const BoardRun& run : runs) {
    SCOPED_TRACE(run.what);
    TempDir dir;
    RunOptions options;
    if (const std::string why = run.board(dir, options); !why.empty()) {
      skipped[run.program].push_back(std::string(run.what) + " (" + why + ")");
      continue;
    }
    seen[run.program].push_back({&run, Perform(run, dir, options)});
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path())) {
      std::error_code ignored;
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  for (const auto& [page, program, name] : pages) {
    SCOPED_TRACE(page);
    const std::vector<Statement> statements = StatementsOf(page);
    EXPECT_GT(statements.size(), 5u);
    std::set<int> listed;
    for (const Statement& statement : statements) {
      if (statement.code >= 0) listed.insert(statement.code);
      bool shown = false;
      for (const Seen& s : seen[program]) shown |= Shows(statement, s);
      if (shown) continue;
      std::string where;
      for (const std::string& what : skipped[program]) where += "\n  " + what;
      const std::string said =
          statement.code < 0 ? "\"" + statement.message + "\""
          : statement.message.empty()
              ? "exit code " + std::to_string(statement.code)
              : "\"" + statement.message + "\" with exit code " + std::to_string(statement.code);
      // A run that could not be made here may be the one that shows it.
      if (!where.empty()) {
        std::cout << page << ": not seen here: " << said << "; runs skipped:" << where << "\n";
        continue;
      }
      ADD_FAILURE() << page << " says " << said << ", which no run of " << name << " shows";
    }
    // The page of the program's command line lists every code it gives.
    EXPECT_EQ(listed.empty(), page.ends_with(".5")) << "EXIT STATUS lists no code";
    if (listed.empty()) continue;
    for (const Seen& s : seen[program]) {
      if (s.result.signal != 0) continue;
      EXPECT_TRUE(listed.count(s.result.exit_code) == 1)
          << s.run->what << " exits " << s.result.exit_code << ", which EXIT STATUS does not list";
    }
  }
}

}  // namespace
