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
  // The new file is made only where no entry of its name is (the names
  // match without regard to case here); one that is there, a link among
  // them, is never written through nor removed.
  const HANDLE file =
      ::CreateFileA(beside.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? InTheWay(beside)
                                                                       : Reason(error);
  }
  // Removes the file this call made, by its handle: whatever has its name.
  const auto failed = [file](DWORD error) {
    FILE_DISPOSITION_INFO remove{};
    remove.DeleteFile = TRUE;
    ::SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove);
    ::CloseHandle(file);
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
  // Renamed while it is open, so that a failure still removes this file.
  if (::MoveFileExA(beside.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    return failed(::GetLastError());
  }
  ::CloseHandle(file);
  return "";
}

}  // namespace common
