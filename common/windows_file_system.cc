// A directory's file system through the Win32 calls: the current one, or one
// held open and named by its full path. Names are matched by the same rule
// as on POSIX, over a listing of the directory;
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
    case ERROR_INVALID_NAME:  // no entry can have such a name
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
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_ARITHMETIC_OVERFLOW:
      return EOVERFLOW;
    default:
      return EIO;
  }
}

// What failed, on which entry, by the system's last error: its errno, and
// the code itself.
IoFault Failure(const char* operation, const std::string& name, DWORD error = ::GetLastError()) {
  return {operation, name, ErrnoOf(error), static_cast<std::uint32_t>(error)};
}

IoStatus FailedWith(const char* operation, const std::string& name,
                    DWORD error = ::GetLastError()) {
  return IoStatus::Failed(Failure(operation, name, error));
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
        result.status = FailedWith("read", name_);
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
        result.status = FailedWith("write", name_);
      } else if (moved == 0) {
        result.status = FailedWith("write", name_, ERROR_SUCCESS);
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
        result.status = FailedWith("read", name_, error);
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
        result.status = FailedWith("write", name_);
      } else if (moved == 0) {
        result.status = FailedWith("write", name_, ERROR_SUCCESS);
      }
      result.count += moved;
    }
    return result;
  }

  IoStatus Seek(std::uint64_t position) override {
    if (handle_ == INVALID_HANDLE_VALUE) return FailedWith("seek", name_, ERROR_INVALID_HANDLE);
    if (position > static_cast<std::uint64_t>(INT64_MAX)) {
      return FailedWith("seek", name_, ERROR_NEGATIVE_SEEK);
    }
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    if (::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) != 0) return IoStatus::Ok();
    return FailedWith("seek", name_);
  }

  Sized Size() override {
    if (handle_ == INVALID_HANDLE_VALUE) {
      return Sized::Failed(Failure("size", name_, ERROR_INVALID_HANDLE));
    }
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_, &size)) return Sized::Failed(Failure("size", name_));
    if (size.QuadPart < 0) return Sized::Failed(Failure("size", name_, ERROR_ARITHMETIC_OVERFLOW));
    return Sized::Of(static_cast<std::uint64_t>(size.QuadPart));
  }

  // Windows writes dirty data out on its own; FlushFileBuffers waits for it.
  void StartWriteback() override {}

  IoStatus Sync() override {
    if (handle_ == INVALID_HANDLE_VALUE) return FailedWith("sync", name_, ERROR_INVALID_HANDLE);
    return ::FlushFileBuffers(handle_) != 0 ? IoStatus::Ok() : FailedWith("sync", name_);
  }

  IoStatus Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return FailedWith("close", name_, ERROR_INVALID_HANDLE);
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0 ? IoStatus::Ok() : FailedWith("close", name_);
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

// Opens the file at `path`, the entry `name` of its directory.
Opened OpenWith(const std::string& path, const std::string& name, DWORD access, DWORD disposition,
                Presence presence) {
  const char* operation = disposition == CREATE_NEW ? "create" : "open";
  const HANDLE handle = ::CreateFileA(path.c_str(), access, kShareAll, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Opened::Refused(presence, Failure(operation, name));
  // Only regular files are the board's files (a directory does not open
  // without FILE_FLAG_BACKUP_SEMANTICS, but a device could). A file that
  // this call made and cannot keep is removed again.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    if (disposition == CREATE_NEW) ::DeleteFileA(path.c_str());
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

HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

OsFileSystem::OsFileSystem(std::intptr_t handle) : handle_(handle) {}

OsFileSystem::~OsFileSystem() {
  if (handle_ != -1) ::CloseHandle(HandleOf(handle_));
}

std::unique_ptr<OsFileSystem> OsFileSystem::Open(const std::string& path, IoStatus* status) {
  // Shared for all, so that the board's programs work on as they do; held,
  // so that it is not moved or removed while the handle names it.
  const HANDLE directory = ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) {
    *status = FailedWith("enter", path);
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION information;
  std::vector<char> full(32768);
  const DWORD length = ::GetFinalPathNameByHandleA(
      directory, full.data(), static_cast<DWORD>(full.size()), FILE_NAME_NORMALIZED);
  if (!::GetFileInformationByHandle(directory, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || length == 0 ||
      length >= full.size()) {
    const DWORD error = length == 0 ? ::GetLastError() : ERROR_DIRECTORY;
    ::CloseHandle(directory);
    *status = FailedWith("enter", path, error);
    return nullptr;
  }
  *status = IoStatus::Ok();
  std::unique_ptr<OsFileSystem> opened(
      new OsFileSystem(reinterpret_cast<std::intptr_t>(directory)));
  opened->path_.assign(full.data(), length);
  if (opened->path_.back() != '\\') opened->path_ += '\\';
  return opened;
}

Listing OsFileSystem::List() {
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA((path_ + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    // Only a drive's root lacks "." and "..", and may be empty.
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return {{}, FailedWith("list", ".", error)};
    return {};
  }
  Listing listing;
  do {
    const std::string_view entry(found.cFileName);
    if (entry != "." && entry != "..") listing.entries.emplace_back(entry);
  } while (::FindNextFileA(search, &found));
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return {{}, FailedWith("list", ".", error)};
  return listing;
}

Opened OsFileSystem::OpenRead(std::string_view entry) {
  return OpenWith(path_ + std::string(entry), std::string(entry), GENERIC_READ, OPEN_EXISTING,
                  Presence::kFound);
}

Opened OsFileSystem::OpenReadWrite(std::string_view entry) {
  return OpenWith(path_ + std::string(entry), std::string(entry), GENERIC_READ | GENERIC_WRITE,
                  OPEN_EXISTING, Presence::kFound);
}

Opened OsFileSystem::Create(std::string_view entry, CreateMode mode) {
  if (mode == CreateMode::kNew) {
    return OpenWith(path_ + std::string(entry), std::string(entry), GENERIC_READ | GENERIC_WRITE,
                    CREATE_NEW, Presence::kAbsent);
  }
  return OpenWith(path_ + std::string(entry), std::string(entry), GENERIC_WRITE, TRUNCATE_EXISTING,
                  Presence::kFound);
}

IoStatus OsFileSystem::Remove(std::string_view name) {
  const std::string entry(name);
  if (::DeleteFileA((path_ + entry).c_str()) != 0) return IoStatus::Ok();
  return FailedWith("remove", entry);
}

IoStatus OsFileSystem::Rename(std::string_view from, std::string_view to) {
  const std::string entry(from);
  const std::string target(to);
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
  if (::MoveFileExA((path_ + entry).c_str(), (path_ + target).c_str(), MOVEFILE_WRITE_THROUGH) !=
      0) {
    return IoStatus::Ok();
  }
  return FailedWith("rename", entry);
}

// NTFS journals its directories itself, and MOVEFILE_WRITE_THROUGH has made a
// renaming durable before it returned; there is no directory handle to flush.
IoStatus OsFileSystem::SyncDirectory() { return IoStatus::Ok(); }

namespace {

// The file that `path`, the entry `name`, leads to (a link followed), by its
// handle: its identity, its count of names and its size; each unknown, with
// the failure, when the file cannot be opened for its attributes.
void LearnFile(const std::string& path, const std::string& name, EntryFacts& facts) {
  const HANDLE handle = ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || ::GetFileInformationByHandle(handle, &info) == 0) {
    const IoFault why = Failure("inspect", name);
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
  const DWORD attributes = ::GetFileAttributesA((path_ + path).c_str());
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
  LearnFile(path_ + path, path, facts);
  return facts;
}

bool OsFileSystem::Stamp(std::string_view name, std::uint64_t* size, std::int64_t* modified) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA((path_ + std::string(name)).c_str(), GetFileExInfoStandard, &data)) {
    return false;
  }
  *size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  // In 100 ns units since 1601.
  *modified = static_cast<std::int64_t>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                        data.ftLastWriteTime.dwLowDateTime);
  return true;
}

DirectoryFacts OsFileSystem::InspectDirectory() {
  DirectoryFacts facts;
  // A directory's read-only attribute does not keep files out of it; the
  // access lists are not consulted.
  const std::string here = path_.empty() ? "." : path_;
  const DWORD attributes = ::GetFileAttributesA(here.c_str());
  facts.may_create = attributes != INVALID_FILE_ATTRIBUTES;
  ULARGE_INTEGER available;
  if (::GetDiskFreeSpaceExA(here.c_str(), &available, nullptr, nullptr)) {
    facts.free_bytes = available.QuadPart;
  } else {
    facts.unknown = Failure("inspect", ".");
  }
  DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, clusters = 0;
  // GetDiskFreeSpaceA takes the root of the volume alone.
  std::vector<char> root(32768);
  const bool rooted = !path_.empty() && ::GetVolumePathNameA(path_.c_str(), root.data(),
                                                             static_cast<DWORD>(root.size()));
  if (::GetDiskFreeSpaceA(rooted ? root.data() : nullptr, &sectors_per_cluster, &bytes_per_sector,
                          &free_clusters, &clusters) &&
      sectors_per_cluster * bytes_per_sector > 0) {
    facts.block_size = std::uint64_t{sectors_per_cluster} * bytes_per_sector;
  }
  return facts;
}

IoStatus ChangeDirectory(const std::string& path) {
  if (::SetCurrentDirectoryA(path.c_str()) != 0) return IoStatus::Ok();
  return FailedWith("enter", path);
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
  const HANDLE directory =
      ::CreateFileA(path_.empty() ? "." : path_.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) {
    return {LockTry::kUnsupported, nullptr, FailedWith("lock", ".")};
  }
  std::vector<wchar_t> path(32768);
  const DWORD length = ::GetFinalPathNameByHandleW(
      directory, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  ::CloseHandle(directory);
  if (length == 0 || length >= path.size()) {
    return {LockTry::kUnsupported, nullptr,
            FailedWith("lock", ".", length == 0 ? ::GetLastError() : ERROR_FILENAME_EXCED_RANGE)};
  }
  const HANDLE mutex =
      ::CreateMutexW(nullptr, FALSE, MutexName(std::wstring(path.data(), length)).c_str());
  if (mutex == nullptr) return {LockTry::kUnsupported, nullptr, FailedWith("lock", ".")};
  const DWORD waited = ::WaitForSingleObject(mutex, 0);
  // An abandoned mutex belonged to a run that ended without letting go.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    return {LockTry::kTaken, std::make_unique<WindowsLock>(mutex)};
  }
  const DWORD error = ::GetLastError();
  ::CloseHandle(mutex);
  if (waited == WAIT_TIMEOUT) return {LockTry::kBusy, nullptr};
  return {LockTry::kUnsupported, nullptr, FailedWith("lock", ".", error)};
}

void OsFileSystem::WaitBeforeRetry(std::chrono::milliseconds pause) {
  ::Sleep(static_cast<DWORD>(pause.count()));
}

}  // namespace common
