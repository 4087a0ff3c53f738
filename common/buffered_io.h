// Buffered access to an open file through one fixed-size buffer: the startup
// file is read a character at a time, and data files are written in whole
// blocks that reach the operating system in larger writes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/directory.h"
#include "common/interrupts.h"

namespace common {

// Reads a file one byte at a time. A failed read, and an interrupt, end the
// reading as the end of the file does; failed() and interrupted() tell them
// apart from it. A file of any size is thus read until an interrupt comes.
class ByteReader {
 public:
  explicit ByteReader(File& file, const InterruptFlag& interrupts = kNeverInterrupted)
      : file_(file), interrupts_(interrupts) {}
  // A reader of a file whose position is `start` already (a Seek there).
  ByteReader(File& file, const InterruptFlag& interrupts, std::uint64_t start)
      : file_(file), interrupts_(interrupts), start_(start) {}
  // The next byte (0 to 255), or -1 at the end of the file.
  int Next() {
    if (next_ == end_ && !Refill()) return -1;
    return buffer_[next_++];
  }
  // The byte that Next() gives next, left to it; -1 at the end of the file.
  int Peek() {
    if (next_ == end_ && !Refill()) return -1;
    return buffer_[next_];
  }
  bool Failed() const { return failed_; }
  // The failed read's status; done while none failed.
  const IoStatus& Status() const { return status_; }
  bool Interrupted() const { return interrupted_; }
  // The offset in the file of the byte that Next() gives next.
  std::uint64_t Position() const { return start_ + next_; }

 private:
  bool Refill();

  File& file_;
  const InterruptFlag& interrupts_;
  bool failed_ = false;
  IoStatus status_;
  bool interrupted_ = false;
  std::array<unsigned char, 4096> buffer_{};
  // The offset in the file of the buffer's first byte.
  std::uint64_t start_ = 0;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool done_ = false;
};

// Writes a file through a fixed buffer, handing the operating system large
// writes, and starts the disk on them every kWritebackBytes: the disk writes
// while the next bytes are made, in runs long enough to merge. Once a write
// has failed, every later call fails too.
class BufferedWriter {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{256} * 1024;
  static constexpr std::uint64_t kWritebackBytes = std::uint64_t{8} << 20;

  explicit BufferedWriter(File& file);
  // Takes the bytes; false when the file could not take them all.
  bool Write(const unsigned char* data, std::size_t size);
  // Writes out what is held; false when that failed or an earlier write did.
  bool Flush();
  // The bytes that the file has taken.
  std::uint64_t Written() const { return written_; }
  // The failed write's status; done while none has failed, and done too
  // where the file took fewer bytes than it was handed without failing.
  const IoStatus& Status() const { return status_; }

 private:
  // Counts what a write of `size` moved; false when it failed or fell short.
  bool Took(const IoResult& result, std::size_t size);

  File& file_;
  // Page-aligned; null when it could not be had, and then writes go straight
  // to the file.
  struct AlignedDelete {
    void operator()(unsigned char* p) const;
  };
  std::unique_ptr<unsigned char[], AlignedDelete> buffer_;
  std::size_t used_ = 0;
  // Written since the disk was last started on the file.
  std::uint64_t unstarted_ = 0;
  bool failed_ = false;
  std::uint64_t written_ = 0;
  IoStatus status_;
};

}  // namespace common
