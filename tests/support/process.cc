#include "tests/support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

RunResult RunProgram(const std::string& program, const std::string& directory,
                     const RunOptions& options) {
  const std::string path = options.user ? RunnableCopy(program) : program;
  int pipe_fds[2] = {-1, -1};
  const bool use_pipe =
      options.stdout_mode == StdoutMode::kCapture || options.stdout_mode == StdoutMode::kBrokenPipe;
  if (use_pipe && ::pipe(pipe_fds) != 0) return {};
  if (options.stdout_mode == StdoutMode::kBrokenPipe) {
    ::close(pipe_fds[0]);
    pipe_fds[0] = -1;
  }
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    // The child inherits whatever the test runner did to SIGPIPE; start clean.
    std::signal(SIGPIPE, SIG_DFL);
    if (::chdir(directory.c_str()) != 0) ChildFail("chdir");
    switch (options.stdout_mode) {
      case StdoutMode::kCapture:
      case StdoutMode::kBrokenPipe:
        if (::dup2(pipe_fds[1], STDOUT_FILENO) < 0) ChildFail("dup2");
        if (pipe_fds[0] >= 0) ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        break;
      case StdoutMode::kDevFull: {
        const int fd = ::open("/dev/full", O_WRONLY);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ChildFail("/dev/full");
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
    ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    ChildFail("exec");
  }
  RunResult result;
  if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
  if (pipe_fds[0] >= 0) {
    ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  }
  const time_t deadline = ::time(nullptr) + options.timeout_seconds;
  int status = 0;
  for (;;) {
    if (pipe_fds[0] >= 0) {
      char buffer[65536];
      ssize_t n;
      while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
        result.output.append(buffer, static_cast<std::size_t>(n));
      }
    }
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (::time(nullptr) > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    ::usleep(1000);
  }
  if (pipe_fds[0] >= 0) {
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
      result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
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
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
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
