/*
 * Runs a child program on Windows and collects its output by polling. The constructor makes the
 * pipes and starts the program, Poll empties the pipes and notices the end, and Wait repeats Poll
 * until the end or the deadline, then reads the pipes out. All of them share the handles in
 * Process, where a null handle means there is nothing to wait for or read. A child that could not
 * be started reports itself as ended, with exit code -1.
 */
#include "tests/support/process.h"

// Programs started with CreateProcess, standard output and standard error on
// pipes. Windows has no signals to send, no file-size limit, no /dev/full,
// no pseudo-terminal and no user to switch to: the tests of those faults are
// skipped here.
#include <windows.h>

#include <cstdio>
#include <thread>

namespace testing_support {

namespace {

// One argument as the C runtime of the program splits its command line.
std::string Quoted(const std::string& arg) {
  std::string text = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote, so they are held back until the next character
    // is known. Before a quote each is doubled and one more escapes the quote: one backslash and a
    // quote become three backslashes and a quote. Before any other character they stay as they
    // are.
    text.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    text += c;
  }
  text.append(backslashes * 2, '\\');
  return text + "\"";
}

HANDLE Inheritable(HANDLE handle) {
  ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

// A pipe whose writing end the program inherits.
bool MakePipe(HANDLE* read, HANDLE* write) {
  // Without security attributes neither end is inheritable; only the writing end is made so
  // afterwards. If the program inherited the reading end as well, the pipe would not break when
  // the test closes its own.
  if (!::CreatePipe(read, write, nullptr, 1 << 16)) return false;
  Inheritable(*write);
  return true;
}

HANDLE OpenNul(DWORD access) {
  // TRUE makes the handle inheritable from the start, so it needs no call of Inheritable.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                       0, nullptr);
}

}  // namespace

// process stays null when the program never started. A pipe's handle becomes null once its end was
// reached, and exit_code means something only when ended is true.
struct Child::Process {
  HANDLE process = nullptr;
  HANDLE out = nullptr;
  HANDLE err = nullptr;
  bool ended = false;
  DWORD exit_code = 0;
};

Child::Child(const std::string& program, const std::string& directory, const RunOptions& options) {
  deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  // Leaves process_ empty, so Poll returns false and Wait returns the default result. Tests are
  // expected to ask Unsupported first and skip.
  if (!Unsupported(options).empty()) return;
  process_ = std::make_unique<Process>();
  Process& p = *process_;
  HANDLE out_write = nullptr;
  HANDLE err_write = nullptr;
  if (!MakePipe(&p.err, &err_write)) return;
  switch (options.stdout_mode) {
    case StdoutMode::kCapture:
    case StdoutMode::kBrokenPipe:
      if (!MakePipe(&p.out, &out_write)) return;
      // The reader is closed before the program starts, so its very first write already fails.
      // With out null, Drain and Wait pass over this pipe.
      if (options.stdout_mode == StdoutMode::kBrokenPipe) {
        ::CloseHandle(p.out);
        p.out = nullptr;
      }
      break;
    case StdoutMode::kDevNull:
      out_write = OpenNul(GENERIC_WRITE);
      break;
    default:
      break;  // closed: the program has no standard output
  }
  const HANDLE in = OpenNul(GENERIC_READ);

  std::string command = Quoted(program);
  for (const std::string& arg : options.args) command += " " + Quoted(arg);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // Makes the program use exactly these three handles; a null hStdOutput is how it comes to have
  // no standard output.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION info{};
  // Wine now and then fails to start a process when many start at once
  // (ERROR_INTERNAL_ERROR); a few more tries get it going.
  BOOL started = FALSE;
  // Up to five tries with 100 ms between them, so a real failure costs 400 ms of sleeping.
  for (int tries = 0; tries < 5 && !started; ++tries) {
    if (tries > 0) ::Sleep(100);
    started = ::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               directory.c_str(), &startup, &info);
  }
  // The program has its own copies now. The writing ends must be closed here, or the pipes would
  // never look closed to Drain and Wait would not finish.
  for (const HANDLE handle : {in, out_write, err_write}) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  if (!started) {
    std::fprintf(stderr, "cannot start %s: error %lu\n", program.c_str(), ::GetLastError());
    return;
  }
  ::CloseHandle(info.hThread);
  p.process = info.hProcess;
}

Child::~Child() {
  if (!process_) return;
  Process& p = *process_;
  // A child dropped without Wait is killed, and its end awaited, so that it does not go on working
  // in a directory that the test is about to remove.
  if (p.process != nullptr && !p.ended) {
    ::TerminateProcess(p.process, 1);
    ::WaitForSingleObject(p.process, INFINITE);
  }
  for (const HANDLE handle : {p.process, p.out, p.err}) {
    if (handle != nullptr) ::CloseHandle(handle);
  }
}

void Child::Signal(int) {}

void Child::Drain() {
  const auto drain = [](HANDLE& pipe, std::string& into) {
    while (pipe != nullptr) {
      DWORD available = 0;
      // Peeking returns at once, where ReadFile on an empty pipe would block until the program
      // wrote something. Its failure is how the end of the output is noticed.
      if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
        ::CloseHandle(pipe);  // the program's end has closed
        pipe = nullptr;
        return;
      }
      if (available == 0) return;
      char buffer[65536];
      DWORD n = 0;
      // No more is asked for than is already there, so the read does not wait. With 100000 bytes
      // available, the first pass takes 65536 and the next one the rest.
      const DWORD want = available < sizeof buffer ? available : sizeof buffer;
      if (!::ReadFile(pipe, buffer, want, &n, nullptr)) return;
      into.append(buffer, n);
    }
  };
  drain(process_->out, result_.output);
  drain(process_->err, result_.error_output);
}

bool Child::Poll() {
  if (!process_ || process_->process == nullptr) return false;
  Process& p = *process_;
  // Read in every call, since a program that fills its pipe stands still until someone empties it.
  Drain();
  // A timeout of zero only asks whether the program has ended. Output written between Drain and
  // this check stays in the pipe for Wait to collect.
  if (!p.ended && ::WaitForSingleObject(p.process, 0) == WAIT_OBJECT_0) {
    p.ended = true;
    ::GetExitCodeProcess(p.process, &p.exit_code);
  }
  return !p.ended;
}

RunResult Child::Wait() {
  if (!process_ || process_->process == nullptr) return result_;
  Process& p = *process_;
  while (Poll()) {
    if (std::chrono::steady_clock::now() > deadline_) {
      ::TerminateProcess(p.process, 1);
      ::WaitForSingleObject(p.process, INFINITE);
      // Poll did not see this end, so it is recorded here; the destructor then does not terminate
      // the program again.
      p.ended = true;
      // Comes out as -1 in the result, the value for a program that did not exit normally, rather
      // than the 1 passed to TerminateProcess.
      p.exit_code = static_cast<DWORD>(-1);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // What is still in the pipes, to their ends.
  while (p.out != nullptr || p.err != nullptr) {
    // Drain sets each handle to null when its pipe closes, which ends this loop.
    Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  result_.exit_code = static_cast<int>(p.exit_code);
  return result_;
}

bool RunningAsRoot() { return false; }

std::optional<UserId> UnprivilegedUser() { return std::nullopt; }

void GiveTo(const TempDir&, UserId) {}
void GiveDirectoryToRoot(const TempDir&) {}

// The first reason found is returned. What passes is a captured, broken, discarded or closed
// standard output together with a captured standard error. The constructor relies on this: its
// switch has no case of its own for the modes refused here.
std::string Unsupported(const RunOptions& options) {
  if (options.file_size_limit) return "Windows has no file-size limit";
  if (options.user) return "Windows tests run as one user";
  if (options.stdout_mode == StdoutMode::kDevFull) return "Windows has no /dev/full";
  if (options.stderr_mode == StderrMode::kTerminal) return "Windows has no pseudo-terminal";
  if (options.stdout_mode == StdoutMode::kUnread) {
    return "on Windows an interrupt does not cut a blocked write short";
  }
  if (!options.tracer.empty()) return "Windows has no strace";
  if (!options.ignored_signals.empty()) return "Windows has no signals to ignore";
  return "";
}

std::string PosixOnly(const char* what) { return std::string("Windows has no ") + what; }

std::string NoSystemCallTracer() { return "Windows has no strace"; }

// Empty, so a test that loops over the signals does nothing here.
std::vector<int> InterruptSignals() { return {}; }

int KillSignal() { return 0; }

int HangupSignal() { return 0; }

bool MakeSymlink(const std::string&, const std::string&) { return false; }

bool MakeFifo(const std::string&) { return false; }
bool MakeImmutable(const std::string&) { return false; }
void ClearAttributes(const std::string&) {}

// Windows mounts no disk of a given size for a test.
SmallDisk::SmallDisk(const TempDir& dir, std::uint64_t, std::uint64_t) : path_(dir.Path()) {}
SmallDisk::~SmallDisk() = default;

}  // namespace testing_support
