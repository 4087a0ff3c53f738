/*
 * Starts a program in a forked child whose output, user and limits follow the RunOptions, and
 * collects what it prints and how it ends. The constructor prepares pipes and arguments, forks,
 * sets up the child and execs; the parent keeps the read ends. Poll drains those and checks for
 * the end without blocking, and Wait repeats Poll until the child ends or the deadline passes.
 * Once a child has been reaped, `ended` keeps its process id from being used again. The remaining
 * functions probe what the machine allows and prepare disks, attributes and owners for tests.
 */
#include "tests/support/process.h"

// Programs started with fork and exec: pipes, a pseudo-terminal, file-size
// limits, another user and signals are all real here.

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace testing_support {

namespace {

[[noreturn]] void ChildFail(const char* what) {
  // Saved first, since the calls that follow may change errno.
  const int saved = errno;
  std::fprintf(stderr, "child: %s: %s\n", what, std::strerror(saved));
  // _exit skips the exit handlers and stdio buffers that the child copied from the test runner,
  // which would otherwise run or be written twice. 127 is also the shell's status for a command
  // that was not found.
  _exit(127);
}

// A copy of the program that any user can run, whatever the permissions of
// the directories that the build lies in.
std::string RunnableCopy(const std::string& program) {
  // Static, so one directory serves all the calls of this test process.
  static TempDir bin;
  ::chmod(bin.Path().c_str(), 0755);
  const std::string copy = bin.Join(std::filesystem::path(program).filename().string());
  // A copy is reused by file name alone, so two different programs run this way must not share
  // one.
  if (!std::filesystem::exists(copy)) {
    std::filesystem::copy_file(program, copy);
    ::chmod(copy.c_str(), 0755);
  }
  return copy;
}

// The program and its arguments, behind the emulator of a cross build.
std::vector<std::string> CommandLine(const std::string& program, const RunOptions& options) {
  // The order is tracer, emulator, program, arguments: each word in front runs what comes after
  // it.
  std::vector<std::string> words = options.tracer;
#ifdef VOK_PROGRAM_LAUNCHER
  const std::string launcher = VOK_PROGRAM_LAUNCHER;
  // Splits at spaces, with no quoting, and drops empty words. For "emu -x", the first word ends at
  // 3, the next starts at 4, and the missing space after it is replaced by the size, 6.
  for (std::size_t at = 0; at < launcher.size();) {
    const std::size_t end = std::min(launcher.find(' ', at), launcher.size());
    if (end > at) words.push_back(launcher.substr(at, end - at));
    at = end + 1;
  }
#endif
  words.push_back(program);
  words.insert(words.end(), options.args.begin(), options.args.end());
  return words;
}

}  // namespace

// Descriptors and pid are -1 while there is none. `ended` is set once waitpid has reaped the
// child; from then on the system may give the pid to another process, so it must not be signalled.
struct Child::Process {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
  int unread = -1;  // the read end of a pipe that is never read
  bool ended = false;
  int status = 0;
};

// A return before process_ is made leaves it null, and after a failed fork the pid is negative.
// Poll then answers false and Wait returns the result as it stands.
Child::Child(const std::string& program, const std::string& directory, const RunOptions& options) {
  const std::string path = options.user ? RunnableCopy(program) : program;
  int out_fds[2] = {-1, -1};
  const bool use_pipe = options.stdout_mode == StdoutMode::kCapture ||
                        options.stdout_mode == StdoutMode::kBrokenPipe ||
                        options.stdout_mode == StdoutMode::kUnread;
  if (use_pipe && ::pipe(out_fds) != 0) return;
  // The read end is closed before the fork, so no process holds it and the program's first write
  // meets a broken pipe.
  if (options.stdout_mode == StdoutMode::kBrokenPipe) {
    ::close(out_fds[0]);
    out_fds[0] = -1;
  }
  // Standard error: a pipe, or the master side of a pseudo-terminal.
  int err_read = -1;
  int err_write = -1;
  std::string terminal;
  if (options.stderr_mode == StderrMode::kTerminal) {
    err_read = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (err_read < 0 || ::grantpt(err_read) != 0 || ::unlockpt(err_read) != 0) return;
    terminal = ::ptsname(err_read);
  } else {
    int fds[2];
    if (::pipe(fds) != 0) return;
    err_read = fds[0];
    err_write = fds[1];
  }
  std::vector<std::string> argv_text = CommandLine(path, options);
  std::vector<char*> argv;
  // The pointers lead into argv_text, which must stay unchanged until the exec.
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // A coverage build's programs write their figures under a directory of
  // their own, so that a run killed or failed while it writes them spoils no
  // other run's; the coverage script merges them afterwards.
  std::string coverage_prefix;
  if (const char* root = std::getenv("VOK_CHILD_GCOV_PREFIX")) {
    static int started = 0;
    // With the root "/cov" and process 812, the first child gets "/cov/812-1" and the second
    // "/cov/812-2".
    coverage_prefix =
        std::string(root) + "/" + std::to_string(::getpid()) + "-" + std::to_string(++started);
    // Figures that the limit cuts short cannot be read; the coverage script
    // leaves such runs out.
    coverage_cut_ = options.file_size_limit.has_value();
  }

  process_ = std::make_unique<Process>();
  Process& p = *process_;
  deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  p.pid = ::fork();
  if (p.pid < 0) return;
  if (p.pid == 0) {
    // The child inherits whatever the test runner did to signals; start clean.
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    // An ignored signal stays ignored across exec, so the program starts with it ignored.
    for (const int signal : options.ignored_signals) std::signal(signal, SIG_IGN);
    // Done before the user changes, so the directory is entered with the runner's rights. A
    // relative program path containing a slash is then looked up from here.
    if (::chdir(directory.c_str()) != 0) ChildFail("chdir");
    if (!terminal.empty()) {
      ::setsid();
      // After setsid the child has no controlling terminal, and O_NOCTTY keeps this one from
      // becoming it; it serves as standard error only.
      const int fd = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ChildFail("terminal");
      ::close(fd);
      ::close(err_read);
    } else {
      if (::dup2(err_write, STDERR_FILENO) < 0) ChildFail("dup2");
      ::close(err_read);
      ::close(err_write);
    }
    switch (options.stdout_mode) {
      case StdoutMode::kCapture:
      case StdoutMode::kBrokenPipe:
      case StdoutMode::kUnread:
        // Standard output now refers to the pipe. Both original ends are closed, so that the
        // program holds no spare copy that would keep the pipe open.
        if (::dup2(out_fds[1], STDOUT_FILENO) < 0) ChildFail("dup2");
        if (out_fds[0] >= 0) ::close(out_fds[0]);
        ::close(out_fds[1]);
        break;
      case StdoutMode::kDevFull:
      case StdoutMode::kDevNull: {
        const char* device =
            options.stdout_mode == StdoutMode::kDevFull ? "/dev/full" : "/dev/null";
        const int fd = ::open(device, O_WRONLY);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ChildFail(device);
        ::close(fd);
        break;
      }
      // Descriptor 1 is left free, so the next file the program opens can receive that number.
      case StdoutMode::kClosed:
        ::close(STDOUT_FILENO);
        break;
    }
    if (options.file_size_limit) {
      // As the shell's ulimit leaves it: SIGXFSZ at its default, which the
      // programs themselves set to be ignored.
      std::signal(SIGXFSZ, SIG_DFL);
      // Soft and hard limits are set alike, so that an unprivileged program cannot raise its own.
      const rlimit limit{*options.file_size_limit, *options.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ChildFail("setrlimit");
    }
    if (options.user) {
      // The user must change last: once root is given up, the groups can no longer be changed.
      if (::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 ||
          ::setuid(*options.user) != 0) {
        ChildFail("setuid");
      }
    }
    // Set after the fork, so the runner's own environment stays as it was.
    if (!coverage_prefix.empty()) ::setenv("GCOV_PREFIX", coverage_prefix.c_str(), 1);
    ::execvp(argv[0], argv.data());
    // Reached only when execvp fails, as it does not return otherwise.
    ChildFail("exec");
  }
  // The parent must drop its write ends, or reading would never come to an end of file after the
  // child exits.
  if (out_fds[1] >= 0) ::close(out_fds[1]);
  if (err_write >= 0) ::close(err_write);
  p.out = out_fds[0];
  if (options.stdout_mode == StdoutMode::kUnread) {
    // The read end stays open but is never drained: the program blocks once the pipe is full,
    // instead of meeting a broken pipe.
    p.unread = out_fds[0];
    p.out = -1;
  }
  p.err = err_read;
  for (const int fd : {p.out, p.err}) {
    // Drain reads until nothing is left, and would hang on a quiet child if these descriptors
    // blocked.
    if (fd >= 0) ::fcntl(fd, F_SETFL, O_NONBLOCK);
  }
}

Child::~Child() {
  if (!process_) return;
  Process& p = *process_;
  // A child still running is killed and then reaped, so that no zombie stays behind.
  if (p.pid > 0 && !p.ended) {
    ::kill(p.pid, SIGKILL);
    ::waitpid(p.pid, &p.status, 0);
  }
  for (const int fd : {p.out, p.err, p.unread}) {
    if (fd >= 0) ::close(fd);
  }
}

void Child::Signal(int signal) {
  if (process_ && process_->pid > 0 && !process_->ended) ::kill(process_->pid, signal);
}

void Child::Drain() {
  // Reads what is there now. With EAGAIN or EINTR the descriptor stays open for the next call; at
  // the end it is closed and set to -1, so that neither a later Drain nor the destructor touches
  // it again.
  const auto drain = [](int& fd, std::string& into) {
    if (fd < 0) return;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
    }
    // The end, or a terminal whose other side has closed (EIO).
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      ::close(fd);
      fd = -1;
    }
  };
  drain(process_->out, result_.output);
  drain(process_->err, result_.error_output);
}

bool Child::Poll() {
  if (!process_ || process_->pid <= 0) return false;
  Process& p = *process_;
  // Draining on every call also keeps a child from blocking forever on a full pipe.
  Drain();
  if (!p.ended && ::waitpid(p.pid, &p.status, WNOHANG) == p.pid) p.ended = true;
  return !p.ended;
}

// Can be called again: the status is kept, and later calls decode the same one.
RunResult Child::Wait() {
  if (!process_ || process_->pid <= 0) return result_;
  Process& p = *process_;
  while (Poll()) {
    if (std::chrono::steady_clock::now() > deadline_) {
      ::kill(p.pid, SIGKILL);
      ::waitpid(p.pid, &p.status, 0);
      // Marked by hand because waitpid has already reaped the child here; the destructor would
      // otherwise signal its old pid.
      p.ended = true;
      break;
    }
    // Wakes for output at once, and otherwise looks at the child every 1 ms.
    pollfd fds[2];
    nfds_t count = 0;
    for (const int fd : {p.out, p.err}) {
      if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    }
    // When both streams are closed but the child still runs, there is nothing to poll, and the
    // sleep keeps the loop from spinning.
    if (count == 0 || ::poll(fds, count, 1) < 0) ::usleep(1000);
  }
  // Fetches what the child wrote between the last Drain and its end. A grandchild that still holds
  // the pipe cannot stall this, as the reads do not block.
  Drain();
  // The coverage runtime complains on standard error when the limit stops its files; those lines
  // are taken out so that tests see the program's own.
  if (coverage_cut_) {
    std::string kept;
    for (std::size_t at = 0; at < result_.error_output.size();) {
      std::size_t end = result_.error_output.find('\n', at);
      // The newline belongs to its line. In "x\nab" the lines end at 2 and 4, the last one at the
      // size because no newline follows.
      end = end == std::string::npos ? result_.error_output.size() : end + 1;
      const std::string_view line(result_.error_output.data() + at, end - at);
      if (!line.starts_with("libgcov profiling error:")) kept += line;
      at = end;
    }
    result_.error_output = kept;
  }
  // A child that exits leaves the signal field untouched, and one killed by a signal leaves the
  // exit code untouched.
  if (WIFEXITED(p.status)) result_.exit_code = WEXITSTATUS(p.status);
  if (WIFSIGNALED(p.status)) result_.signal = WTERMSIG(p.status);
  return result_;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

std::optional<UserId> UnprivilegedUser() {
  if (!RunningAsRoot()) return std::nullopt;
  constexpr uid_t kNobody = 65534;
  // Where root may not change its user (a restricted container), there is none.
  static const bool can_switch = [] {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
      _exit(::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? 0
                                                                                             : 1);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  if (!can_switch) return std::nullopt;
  return kNobody;
}

std::string Unsupported(const RunOptions&) { return ""; }

std::string PosixOnly(const char*) { return ""; }

std::string NoSystemCallTracer() {
#if defined(VOK_PROGRAM_LAUNCHER)
  return "the programs run under an emulator, which strace would trace instead";
#elif defined(VOK_SANITIZED)
  return "a sanitizer's own system calls would be killed and failed too";
#else
  TempDir dir;
  RunOptions options;
  options.tracer = {"strace", "-V"};
  // The command is `strace -V true`, which prints a version and ends. Without strace the exec
  // fails and the child ends with 127.
  if (RunProgram("true", dir.Path(), options).exit_code != 0) return "strace is not installed";
  return "";
#endif
}

std::vector<int> InterruptSignals() { return {SIGINT, SIGTERM, SIGHUP}; }

int KillSignal() { return SIGKILL; }

int HangupSignal() { return SIGHUP; }

SmallDisk::SmallDisk(const TempDir& dir, std::uint64_t bytes, std::uint64_t entries)
    : path_(dir.Path()) {
  if (!RunningAsRoot()) return;
  // For 65536 bytes and 10 entries this gives "size=65536,mode=0777,nr_inodes=10". The open mode
  // lets a test's unprivileged user write there.
  std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (entries != 0) options += ",nr_inodes=" + std::to_string(entries);
  // The mount hides whatever the directory held until it is undone; the destructor unmounts only
  // if this succeeded.
  mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount(path_.c_str());
}

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

namespace {

// Sets or clears the immutable and append-only attributes of the file.
bool SetAttributes(const std::string& path, int set, int clear) {
  // O_NONBLOCK keeps a FIFO from stalling the open, and O_NOFOLLOW makes a symbolic link fail
  // instead of changing its target.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  // Starts from the flags read, so that other attributes survive; a flag in both masks ends up
  // cleared. If the read failed, nothing is written back.
  flags = (flags | set) & ~clear;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

}  // namespace

bool MakeImmutable(const std::string& path) { return SetAttributes(path, FS_IMMUTABLE_FL, 0); }

// An immutable file cannot be deleted even by root, so this has to run before the directory is
// cleaned up. It is best effort: a directory that cannot be opened gives an empty loop, failures
// on single entries are passed over, and subdirectories are not entered.
void ClearAttributes(const std::string& directory) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
    if (entry.is_symlink(ignored)) continue;
    SetAttributes(entry.path().string(), 0, FS_IMMUTABLE_FL | FS_APPEND_FL);
  }
}

bool MakeSymlink(const std::string& target, const std::string& link) {
  return ::symlink(target.c_str(), link.c_str()) == 0;
}

void GiveDirectoryToRoot(const TempDir& dir) {
  // Aborts because a test that went on with the wrong owner would check something else.
  if (::chown(dir.Path().c_str(), 0, 0) != 0) std::abort();
}

void GiveTo(const TempDir& dir, UserId user) {
  if (::chown(dir.Path().c_str(), user, user) != 0) std::abort();
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    // The user's number serves as the group too. lchown changes a symbolic link itself and not its
    // target; entries inside subdirectories keep their owner.
    if (::lchown(entry.path().c_str(), user, user) != 0) std::abort();
  }
}

}  // namespace testing_support
