/*
 * Serves reads from the caller's memory through one position, at_, which Seek and ReadAt set and
 * Read advances.
 */
#include "common/held_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace common {

IoResult HeldFile::Read(unsigned char* buffer, std::size_t size) {
  // Both setters clamp at_ to size_, so this subtraction cannot wrap. With size_ 10 and at_ 8, a
  // request for 5 copies 2, and the next returns Done(0).
  const std::size_t count = std::min(size, size_ - at_);
  if (count > 0) std::memcpy(buffer, data_ + at_, count);
  at_ += count;
  return IoResult::Done(count);
}

IoResult HeldFile::Write(const unsigned char*, std::size_t) {
  return IoResult::Stopped({"write", name_, EBADF});
}

IoStatus HeldFile::Seek(std::uint64_t position) {
  at_ = static_cast<std::size_t>(std::min<std::uint64_t>(position, size_));
  return IoStatus::Ok();
}

IoResult HeldFile::ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) {
  at_ = static_cast<std::size_t>(std::min<std::uint64_t>(position, size_));
  return Read(buffer, size);
}

IoResult HeldFile::WriteAt(std::uint64_t, const unsigned char* buffer, std::size_t size) {
  return Write(buffer, size);
}

}  // namespace common
