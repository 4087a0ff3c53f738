#include <windows.h>

#include <algorithm>
#include <string>

#include "common/whole_file.h"

namespace common {

namespace {

std::string Reason(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return "permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "no space left on the disk";
    case ERROR_WRITE_PROTECT:
      return "read-only file system";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "no such file";
    default:
      return "error " + std::to_string(error);
  }
}

}  // namespace

std::string WriteWholeFile(std::string_view to, std::string_view temporary,
                           const std::string& bytes) {
  const std::string target(to);
  const std::string beside(temporary);
  const DWORD attributes = ::GetFileAttributesA(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Reason(::GetLastError());
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return Reason(ERROR_ACCESS_DENIED);
  const DWORD in_the_way = ::GetFileAttributesA(beside.c_str());
  if (in_the_way != INVALID_FILE_ATTRIBUTES && (in_the_way & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return "a directory is in the way";
  }
  const HANDLE file = ::CreateFileA(beside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Reason(::GetLastError());
  const auto failed = [&beside, file](DWORD error) {
    ::CloseHandle(file);
    ::DeleteFileA(beside.c_str());
    return Reason(error);
  };
  for (std::size_t done = 0; done < bytes.size();) {
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (::WriteFile(file, bytes.data() + done, part, &written, nullptr) == 0) {
      return failed(::GetLastError());
    }
    if (written == 0) return failed(ERROR_DISK_FULL);
    done += written;
  }
  if (::FlushFileBuffers(file) == 0) return failed(::GetLastError());
  ::CloseHandle(file);
  if (::MoveFileExA(beside.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    const DWORD error = ::GetLastError();
    ::DeleteFileA(beside.c_str());
    return Reason(error);
  }
  return "";
}

}  // namespace common
