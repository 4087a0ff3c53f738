// The file system of the current directory through the Win32 calls. Names
// are matched by the same rule as on POSIX, over a listing of the directory;
// files are shared for reading, writing and deletion, as POSIX files are.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/os_file_system.h"

namespace common {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kLargestTransfer = 1u << 30;

class WindowsFile final : public File {
 public:
  explicit WindowsFile(HANDLE handle) : handle_(handle) {}
  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  IoResult Read(unsigned char* buffer, std::size_t size) override {
    IoResult result{handle_ != INVALID_HANDLE_VALUE, 0};
    while (result.ok && result.count < size) {
      const std::size_t left = size - result.count;
      const DWORD chunk = left > kLargestTransfer ? kLargestTransfer : static_cast<DWORD>(left);
      DWORD moved = 0;
      if (!::ReadFile(handle_, buffer + result.count, chunk, &moved, nullptr)) {
        result.ok = false;
      } else if (moved == 0) {
        break;  // the end of the file
      }
      result.count += moved;
    }
    return result;
  }

  IoResult Write(const unsigned char* buffer, std::size_t size) override {
    IoResult result{handle_ != INVALID_HANDLE_VALUE, 0};
    while (result.ok && result.count < size) {
      const std::size_t left = size - result.count;
      const DWORD chunk = left > kLargestTransfer ? kLargestTransfer : static_cast<DWORD>(left);
      DWORD moved = 0;
      if (!::WriteFile(handle_, buffer + result.count, chunk, &moved, nullptr) || moved == 0) {
        result.ok = false;
      }
      result.count += moved;
    }
    return result;
  }

  bool Seek(std::uint64_t position) override {
    if (handle_ == INVALID_HANDLE_VALUE || position > static_cast<std::uint64_t>(INT64_MAX)) {
      return false;
    }
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    return ::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) != 0;
  }

  std::optional<std::uint64_t> Size() override {
    LARGE_INTEGER size;
    if (handle_ == INVALID_HANDLE_VALUE || !::GetFileSizeEx(handle_, &size) || size.QuadPart < 0) {
      return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  // Windows writes dirty data out on its own; FlushFileBuffers waits for it.
  void StartWriteback() override {}

  bool Sync() override {
    return handle_ != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle_) != 0;
  }

  bool Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

FileHandle OpenWith(const std::string& name, DWORD access, DWORD disposition) {
  const HANDLE handle = ::CreateFileA(name.c_str(), access, kShareAll, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  // Only regular files are the board's files (a directory does not open
  // without FILE_FLAG_BACKUP_SEMANTICS, but a device could). A file that
  // this call made and cannot keep is removed again.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    if (disposition == CREATE_NEW) ::DeleteFileA(name.c_str());
    return nullptr;
  }
  return std::make_unique<WindowsFile>(handle);
}

// FNV-1a over the bytes: a short, fixed name for a long path.
std::uint64_t Fingerprint(const std::wstring& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const wchar_t c : text) {
    hash = (hash ^ static_cast<std::uint64_t>(c)) * 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::optional<std::vector<std::string>> OsFileSystem::List(std::string_view name) {
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA("*", &found);
  if (search == INVALID_HANDLE_VALUE) {
    // Only a drive's root lacks "." and "..", and may be empty.
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return std::nullopt;
    return std::vector<std::string>{};
  }
  std::vector<std::string> entries;
  do {
    const std::string_view entry(found.cFileName);
    if (SameNameIgnoringCase(entry, name)) entries.emplace_back(entry);
  } while (::FindNextFileA(search, &found));
  const bool failed = ::GetLastError() != ERROR_NO_MORE_FILES;
  ::FindClose(search);
  if (failed) return std::nullopt;
  return entries;
}

Opened OsFileSystem::OpenRead(std::string_view name) {
  const Lookup found = Find(name);
  if (!found.Found()) return {nullptr, found.presence};
  return {OpenWith(found.Entry(), GENERIC_READ, OPEN_EXISTING), Presence::kFound};
}

Opened OsFileSystem::OpenReadWrite(std::string_view name) {
  const Lookup found = Find(name);
  if (!found.Found()) return {nullptr, found.presence};
  return {OpenWith(found.Entry(), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING), Presence::kFound};
}

Opened OsFileSystem::Create(std::string_view name, CreateMode mode) {
  const Lookup found = Find(name);
  // A file is made only where no file of the name is: one that is there
  // after all makes the creation fail, never replaced.
  if (found.presence == Presence::kAbsent) {
    return {OpenWith(std::string(name), GENERIC_READ | GENERIC_WRITE, CREATE_NEW),
            Presence::kAbsent};
  }
  if (found.Unknown() || mode == CreateMode::kNew) return {nullptr, found.presence};
  return {OpenWith(found.Entry(), GENERIC_WRITE, TRUNCATE_EXISTING), Presence::kFound};
}

bool OsFileSystem::RemoveEntry(const std::string& entry) {
  return ::DeleteFileA(entry.c_str()) != 0;
}

bool OsFileSystem::RenameEntry(const std::string& entry, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
  return ::MoveFileExA(entry.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

// NTFS journals its directories itself, and MOVEFILE_WRITE_THROUGH has made a
// renaming durable before it returned; there is no directory handle to flush.
bool OsFileSystem::SyncDirectory() { return true; }

EntryFacts OsFileSystem::Inspect(std::string_view name) {
  const Lookup found = Find(name);
  if (found.Unknown()) return {};
  if (!found.Found()) return {EntryKind::kAbsent, false};
  const std::string& path = found.Entry();
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {EntryKind::kOther, false};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {EntryKind::kDirectory, false};
  // The read-only attribute is what stops a write here; the access lists are
  // not consulted.
  return {EntryKind::kFile, (attributes & FILE_ATTRIBUTE_READONLY) == 0};
}

DirectoryFacts OsFileSystem::InspectDirectory() {
  DirectoryFacts facts;
  // A directory's read-only attribute does not keep files out of it; the
  // access lists are not consulted.
  const DWORD attributes = ::GetFileAttributesA(".");
  facts.may_create = attributes != INVALID_FILE_ATTRIBUTES;
  ULARGE_INTEGER available;
  if (::GetDiskFreeSpaceExA(".", &available, nullptr, nullptr)) {
    facts.free_bytes = available.QuadPart;
  }
  DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, clusters = 0;
  if (::GetDiskFreeSpaceA(nullptr, &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                          &clusters) &&
      sectors_per_cluster * bytes_per_sector > 0) {
    facts.block_size = std::uint64_t{sectors_per_cluster} * bytes_per_sector;
  }
  return facts;
}

std::string ChangeDirectory(const std::string& path) {
  if (::SetCurrentDirectoryA(path.c_str()) != 0) return "";
  const DWORD error = ::GetLastError();
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "no such directory";
    case ERROR_DIRECTORY:
      return "not a directory";
    case ERROR_ACCESS_DENIED:
      return "permission denied";
    case ERROR_FILENAME_EXCED_RANGE:
      return "name too long";
    default:
      return "error " + std::to_string(error);
  }
}

namespace {

// The directory's mutex, owned by this thread until it goes. A mutex belongs
// to the thread that took it until it lets go; closing the handle alone would
// keep the next run waiting.
class WindowsLock final : public HeldLock {
 public:
  explicit WindowsLock(HANDLE mutex) : mutex_(mutex) {}
  ~WindowsLock() override {
    ::ReleaseMutex(mutex_);
    ::CloseHandle(mutex_);
  }

 private:
  HANDLE mutex_;
};

// The mutex's name for the directory's path, the same for every spelling.
std::wstring MutexName(std::wstring path) {
  ::CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
  const std::uint64_t fingerprint = Fingerprint(path);
  std::wstring name = L"Local\\vok-tools-board-";
  for (int shift = 60; shift >= 0; shift -= 4) {
    name += L"0123456789abcdef"[(fingerprint >> shift) & 15u];
  }
  return name;
}

}  // namespace

// A directory cannot be locked as a file is, and the board gets no lock
// file: runs take turns by a named mutex whose name comes from the
// directory's full path. A mutex has one owner, so on Windows readers take
// turns too.
LockTry OsFileSystem::TryLockDirectory(LockMode) {
  const HANDLE directory = ::CreateFileW(L".", FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return {LockTry::kUnsupported, nullptr};
  std::vector<wchar_t> path(32768);
  const DWORD length = ::GetFinalPathNameByHandleW(
      directory, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  ::CloseHandle(directory);
  if (length == 0 || length >= path.size()) return {LockTry::kUnsupported, nullptr};
  const HANDLE mutex =
      ::CreateMutexW(nullptr, FALSE, MutexName(std::wstring(path.data(), length)).c_str());
  if (mutex == nullptr) return {LockTry::kUnsupported, nullptr};
  const DWORD waited = ::WaitForSingleObject(mutex, 0);
  // An abandoned mutex belonged to a run that ended without letting go.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    return {LockTry::kTaken, std::make_unique<WindowsLock>(mutex)};
  }
  ::CloseHandle(mutex);
  return {waited == WAIT_TIMEOUT ? LockTry::kBusy : LockTry::kUnsupported, nullptr};
}

void OsFileSystem::WaitBeforeRetry(std::chrono::milliseconds pause) {
  ::Sleep(static_cast<DWORD>(pause.count()));
}

}  // namespace common
