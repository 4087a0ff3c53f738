#include "tests/support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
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

namespace testing_support {

namespace {

[[noreturn]] void ChildFail(const char* what) {
  const int saved = errno;
  std::fprintf(stderr, "child: %s: %s\n", what, std::strerror(saved));
  _exit(127);
}

// A copy of the program that any user can run, whatever the permissions of
// the directories that the build lies in.
std::string RunnableCopy(const std::string& program) {
  static TempDir bin;
  ::chmod(bin.path().c_str(), 0755);
  const std::string copy = bin.Join(std::filesystem::path(program).filename().string());
  if (!std::filesystem::exists(copy)) {
    std::filesystem::copy_file(program, copy);
    ::chmod(copy.c_str(), 0755);
  }
  return copy;
}

}  // namespace

Child::Child(const std::string& program, const std::string& directory, const RunOptions& options) {
  const std::string path = options.user ? RunnableCopy(program) : program;
  int out_fds[2] = {-1, -1};
  const bool use_pipe =
      options.stdout_mode == StdoutMode::kCapture || options.stdout_mode == StdoutMode::kBrokenPipe;
  if (use_pipe && ::pipe(out_fds) != 0) return;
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
  std::vector<std::string> argv_text = {path};
  argv_text.insert(argv_text.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) return;
  if (pid_ == 0) {
    // The child inherits whatever the test runner did to signals; start clean.
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    if (::chdir(directory.c_str()) != 0) ChildFail("chdir");
    if (!terminal.empty()) {
      ::setsid();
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
      case StdoutMode::kClosed:
        ::close(STDOUT_FILENO);
        break;
    }
    if (options.file_size_limit) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*options.file_size_limit, *options.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ChildFail("setrlimit");
    }
    if (options.user) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 ||
          ::setuid(*options.user) != 0) {
        ChildFail("setuid");
      }
    }
    ::execv(path.c_str(), argv.data());
    ChildFail("exec");
  }
  if (out_fds[1] >= 0) ::close(out_fds[1]);
  if (err_write >= 0) ::close(err_write);
  out_ = out_fds[0];
  err_ = err_read;
  for (const int fd : {out_, err_}) {
    if (fd >= 0) ::fcntl(fd, F_SETFL, O_NONBLOCK);
  }
  deadline_ = static_cast<long>(::time(nullptr)) + options.timeout_seconds;
}

Child::~Child() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
  for (const int fd : {out_, err_}) {
    if (fd >= 0) ::close(fd);
  }
}

void Child::Signal(int signal) {
  if (pid_ > 0 && !ended_) ::kill(pid_, signal);
}

void Child::Drain() {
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
  drain(out_, result_.output);
  drain(err_, result_.error_output);
}

bool Child::Poll() {
  if (pid_ <= 0) return false;
  Drain();
  if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  return !ended_;
}

void Child::AwaitErrorOutput() {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Poll() && result_.error_output.empty() && std::chrono::steady_clock::now() < give_up) {
    ::usleep(1000);
  }
}

RunResult Child::Wait() {
  if (pid_ <= 0) return result_;
  while (Poll()) {
    if (static_cast<long>(::time(nullptr)) > deadline_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      ended_ = true;
      break;
    }
    // Wakes for output at once, and otherwise looks at the child every 1 ms.
    pollfd fds[2];
    nfds_t count = 0;
    for (const int fd : {out_, err_}) {
      if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    }
    if (count == 0 || ::poll(fds, count, 1) < 0) ::usleep(1000);
  }
  Drain();
  if (WIFEXITED(status_)) result_.exit_code = WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) result_.signal = WTERMSIG(status_);
  return result_;
}

std::pair<RunResult, RunResult> WaitBoth(Child& a, Child& b) {
  // Once one has ended, Wait reads the other to its end; Wait also ends a
  // program that runs past its timeout.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    const bool a_running = a.Poll();
    const bool b_running = b.Poll();
    if (!a_running || !b_running || std::chrono::steady_clock::now() > give_up) break;
    ::usleep(500);
  }
  RunResult first = a.Wait();
  RunResult second = b.Wait();
  return {std::move(first), std::move(second)};
}

RunResult RunProgram(const std::string& program, const std::string& directory,
                     const RunOptions& options) {
  return Child(program, directory, options).Wait();
}

bool RunningAsRoot() { return ::geteuid() == 0; }

std::optional<uid_t> UnprivilegedUser() {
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

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vok-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) std::abort();
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::vector<unsigned char>& bytes) const {
  std::ofstream out(Join(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void TempDir::Write(const std::string& name, const std::string& text) const {
  Write(name, Bytes(text));
}

std::vector<unsigned char> TempDir::Read(const std::string& name) const {
  return ReadPath(Join(name));
}

std::vector<unsigned char> TempDir::ReadPath(const std::string& path) {
  std::vector<unsigned char> bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  unsigned char buffer[1 << 16];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  ::close(fd);
  return bytes;
}

bool TempDir::SameContents(const TempDir& a, const TempDir& b, std::string* difference) {
  if (a.Names() != b.Names()) {
    *difference = "the names differ";
    return false;
  }
  for (const std::string& name : a.Names()) {
    const int fa = ::open(a.Join(name).c_str(), O_RDONLY | O_CLOEXEC);
    const int fb = ::open(b.Join(name).c_str(), O_RDONLY | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    static unsigned char xa[1 << 20], xb[1 << 20];
    std::uint64_t at = 0;
    while (same) {
      const ssize_t na = ::read(fa, xa, sizeof xa);
      const ssize_t nb = ::read(fb, xb, sizeof xb);
      same = na == nb && na >= 0 && std::memcmp(xa, xb, static_cast<std::size_t>(na)) == 0;
      if (na <= 0) break;
      at += static_cast<std::uint64_t>(na);
    }
    if (fa >= 0) ::close(fa);
    if (fb >= 0) ::close(fb);
    if (!same) {
      *difference = name + " differs in the MiB from " + std::to_string(at);
      return false;
    }
  }
  return true;
}

std::map<std::string, std::vector<unsigned char>> TempDir::Files() const {
  std::map<std::string, std::vector<unsigned char>> files;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      const std::string name = entry.path().filename().string();
      files[name] = Read(name);
    }
  }
  return files;
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void TempDir::GiveTo(uid_t user) const {
  if (::chown(path_.c_str(), user, user) != 0) std::abort();
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    if (::lchown(entry.path().c_str(), user, user) != 0) std::abort();
  }
}

std::string DescribeDifference(const std::vector<unsigned char>& expected,
                               const std::vector<unsigned char>& actual) {
  std::size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  if (i == expected.size() && i == actual.size()) return "equal";
  char line[160];
  std::snprintf(line, sizeof line,
                "sizes %zu expected, %zu actual; first difference at %zu:", expected.size(),
                actual.size(), i);
  std::string text = line;
  for (const auto* bytes : {&expected, &actual}) {
    text += bytes == &expected ? "\n  expected" : "\n  actual  ";
    for (std::size_t j = i; j < bytes->size() && j < i + 16; ++j) {
      std::snprintf(line, sizeof line, " %02x", (*bytes)[j]);
      text += line;
    }
  }
  return text;
}

std::vector<unsigned char> Bytes(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

std::vector<unsigned char> Filled(std::size_t size, unsigned char fill) {
  return std::vector<unsigned char>(size, fill);
}

}  // namespace testing_support
