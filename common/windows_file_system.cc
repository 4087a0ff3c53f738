// The file system of the current directory through the Win32 calls. Names
// are matched by the same rule as on POSIX, over a listing of the directory;
// files are shared for reading, writing and deletion, as POSIX files are.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/os_file_system.h"

namespace common {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kLargestTransfer = 1u << 30;

// The errno of a system error (GetLastError), so that a failure carries the
// same numbers as on POSIX; 0 for ERROR_SUCCESS (a call that gave none).
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    default:
      return EIO;
  }
}

// What failed, on which entry, by the system's last error.
IoFault Failure(const char* operation, const std::string& name, DWORD error = ::GetLastError()) {
  return {operation, name, ErrnoOf(error)};
}

class WindowsFile final : public File {
 public:
  WindowsFile(HANDLE handle, std::string name) : handle_(handle), name_(std::move(name)) {}
  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  IoResult Read(unsigned char* buffer, std::size_t size) override {
    if (handle_ == INVALID_HANDLE_VALUE) {
      return IoResult::Stopped(Failure("read", name_, ERROR_INVALID_HANDLE));
    }
    IoResult result = IoResult::Done(0);
    while (result.IsOk() && result.count < size) {
      const std::size_t left = size - result.count;
      const DWORD chunk = left > kLargestTransfer ? kLargestTransfer : static_cast<DWORD>(left);
      DWORD moved = 0;
      if (!::ReadFile(handle_, buffer + result.count, chunk, &moved, nullptr)) {
        result.status = Outcome::Failed(Failure("read", name_));
      } else if (moved == 0) {
        break;  // the end of the file
      }
      result.count += moved;
    }
    return result;
  }

  IoResult Write(const unsigned char* buffer, std::size_t size) override {
    if (handle_ == INVALID_HANDLE_VALUE) {
      return IoResult::Stopped(Failure("write", name_, ERROR_INVALID_HANDLE));
    }
    IoResult result = IoResult::Done(0);
    while (result.IsOk() && result.count < size) {
      const std::size_t left = size - result.count;
      const DWORD chunk = left > kLargestTransfer ? kLargestTransfer : static_cast<DWORD>(left);
      DWORD moved = 0;
      if (!::WriteFile(handle_, buffer + result.count, chunk, &moved, nullptr)) {
        result.status = Outcome::Failed(Failure("write", name_));
      } else if (moved == 0) {
        result.status = Outcome::Failed(Failure("write", name_, ERROR_SUCCESS));
      }
      result.count += moved;
    }
    return result;
  }

  // A read or write with an offset of its own (OVERLAPPED) on a handle that
  // was not opened for overlapped calls waits for its bytes, as ReadFile and
  // WriteFile do, and moves the file pointer on past them.
  IoResult ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) override {
    if (handle_ == INVALID_HANDLE_VALUE) {
      return IoResult::Stopped(Failure("read", name_, ERROR_INVALID_HANDLE));
    }
    IoResult result = IoResult::Done(0);
    while (result.IsOk() && result.count < size) {
      const std::size_t left = size - result.count;
      const DWORD chunk = left > kLargestTransfer ? kLargestTransfer : static_cast<DWORD>(left);
      OVERLAPPED at = At(position + result.count);
      DWORD moved = 0;
      if (!::ReadFile(handle_, buffer + result.count, chunk, &moved, &at)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) break;  // at or past the end of the file
        result.status = Outcome::Failed(Failure("read", name_, error));
      } else if (moved == 0) {
        break;
      }
      result.count += moved;
    }
    return result;
  }

  IoResult WriteAt(std::uint64_t position, const unsigned char* buffer, std::size_t size) override {
    if (handle_ == INVALID_HANDLE_VALUE) {
      return IoResult::Stopped(Failure("write", name_, ERROR_INVALID_HANDLE));
    }
    IoResult result = IoResult::Done(0);
    while (result.IsOk() && result.count < size) {
      const std::size_t left = size - result.count;
      const DWORD chunk = left > kLargestTransfer ? kLargestTransfer : static_cast<DWORD>(left);
      OVERLAPPED at = At(position + result.count);
      DWORD moved = 0;
      if (!::WriteFile(handle_, buffer + result.count, chunk, &moved, &at)) {
        result.status = Outcome::Failed(Failure("write", name_));
      } else if (moved == 0) {
        result.status = Outcome::Failed(Failure("write", name_, ERROR_SUCCESS));
      }
      result.count += moved;
    }
    return result;
  }

  Outcome Seek(std::uint64_t position) override {
    if (handle_ == INVALID_HANDLE_VALUE) {
      return Outcome::Failed(Failure("seek", name_, ERROR_INVALID_HANDLE));
    }
    if (position > static_cast<std::uint64_t>(INT64_MAX)) {
      return Outcome::Failed(Failure("seek", name_, ERROR_NEGATIVE_SEEK));
    }
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    if (::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) != 0) return Outcome::Ok();
    return Outcome::Failed(Failure("seek", name_));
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

  Outcome Sync() override {
    if (handle_ == INVALID_HANDLE_VALUE) {
      return Outcome::Failed(Failure("sync", name_, ERROR_INVALID_HANDLE));
    }
    return ::FlushFileBuffers(handle_) != 0 ? Outcome::Ok()
                                            : Outcome::Failed(Failure("sync", name_));
  }

  Outcome Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) {
      return Outcome::Failed(Failure("close", name_, ERROR_INVALID_HANDLE));
    }
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0 ? Outcome::Ok() : Outcome::Failed(Failure("close", name_));
  }

 private:
  // The offset of a read or write, in the two halves that the call takes.
  static OVERLAPPED At(std::uint64_t position) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    return at;
  }

  HANDLE handle_;
  std::string name_;
};

Opened OpenWith(const std::string& name, DWORD access, DWORD disposition, Presence presence) {
  const char* operation = disposition == CREATE_NEW ? "create" : "open";
  const HANDLE handle = ::CreateFileA(name.c_str(), access, kShareAll, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Opened::Refused(presence, Failure(operation, name));
  // Only regular files are the board's files (a directory does not open
  // without FILE_FLAG_BACKUP_SEMANTICS, but a device could). A file that
  // this call made and cannot keep is removed again.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    if (disposition == CREATE_NEW) ::DeleteFileA(name.c_str());
    return Opened::Refused(presence, Failure(operation, name, ERROR_SUCCESS));
  }
  return Opened::Of(std::make_unique<WindowsFile>(handle, name), presence);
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

Listing OsFileSystem::List() {
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA("*", &found);
  if (search == INVALID_HANDLE_VALUE) {
    // Only a drive's root lacks "." and "..", and may be empty.
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return {{}, Outcome::Unlisted(Failure("list", ".", error))};
    return {};
  }
  Listing listing;
  do {
    const std::string_view entry(found.cFileName);
    if (entry != "." && entry != "..") listing.entries.emplace_back(entry);
  } while (::FindNextFileA(search, &found));
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return {{}, Outcome::Unlisted(Failure("list", ".", error))};
  return listing;
}

Opened OsFileSystem::OpenRead(std::string_view entry) {
  return OpenWith(std::string(entry), GENERIC_READ, OPEN_EXISTING, Presence::kFound);
}

Opened OsFileSystem::OpenReadWrite(std::string_view entry) {
  return OpenWith(std::string(entry), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING,
                  Presence::kFound);
}

Opened OsFileSystem::Create(std::string_view entry, CreateMode mode) {
  if (mode == CreateMode::kNew) {
    return OpenWith(std::string(entry), GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                    Presence::kAbsent);
  }
  return OpenWith(std::string(entry), GENERIC_WRITE, TRUNCATE_EXISTING, Presence::kFound);
}

Outcome OsFileSystem::Remove(std::string_view name) {
  const std::string entry(name);
  if (::DeleteFileA(entry.c_str()) != 0) return Outcome::Ok();
  return Outcome::Failed(Failure("remove", entry));
}

Outcome OsFileSystem::Rename(std::string_view from, std::string_view to) {
  const std::string entry(from);
  const std::string target(to);
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
  if (::MoveFileExA(entry.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0)
    return Outcome::Ok();
  return Outcome::Failed(Failure("rename", entry));
}

// NTFS journals its directories itself, and MOVEFILE_WRITE_THROUGH has made a
// renaming durable before it returned; there is no directory handle to flush.
Outcome OsFileSystem::SyncDirectory() { return Outcome::Ok(); }

namespace {

// The file that `path` leads to (a link followed), by its handle: its
// identity, its count of names and its size; each unknown, with the
// failure, when the file cannot be opened for its attributes.
void LearnFile(const std::string& path, EntryFacts& facts) {
  const HANDLE handle = ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || ::GetFileInformationByHandle(handle, &info) == 0) {
    const IoFault why = Failure("inspect", path);
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    facts.identity = Fact<FileIdentity>::Unknown(why);
    facts.links = Fact<std::uint64_t>::Unknown(why);
    facts.size = Fact<std::uint64_t>::Unknown(why);
    return;
  }
  ::CloseHandle(handle);
  facts.identity = Fact<FileIdentity>::Of(
      FileIdentity{info.dwVolumeSerialNumber,
                   (std::uint64_t{info.nFileIndexHigh} << 32) | std::uint64_t{info.nFileIndexLow}});
  facts.links = Fact<std::uint64_t>::Of(info.nNumberOfLinks);
  facts.size =
      Fact<std::uint64_t>::Of((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
}

}  // namespace

EntryFacts OsFileSystem::Inspect(std::string_view name) {
  const std::string path(name);
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return {EntryKind::kAbsent, false};
    }
    EntryFacts facts{EntryKind::kOther, false};
    const IoFault why{"inspect", path, ErrnoOf(error)};
    facts.identity = Fact<FileIdentity>::Unknown(why);
    facts.links = Fact<std::uint64_t>::Unknown(why);
    facts.size = Fact<std::uint64_t>::Unknown(why);
    return facts;
  }
  // The read-only attribute is what stops a write here; the access lists are
  // not consulted.
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  EntryFacts facts{directory ? EntryKind::kDirectory : EntryKind::kFile,
                   !directory && (attributes & FILE_ATTRIBUTE_READONLY) == 0};
  // A symbolic link or junction is a reparse point; where it leads is told
  // by the identity of what it opens.
  facts.symbolic_link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  LearnFile(path, facts);
  return facts;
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
  } else {
    facts.unknown = Failure("inspect", ".");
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
