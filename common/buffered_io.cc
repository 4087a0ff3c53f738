/*
 * Moves bytes between a file and one buffer, refilled when a reader has used it up and flushed
 * when a writer fills it. True from Write may mean only that the bytes are held, so the last ones
 * need a Flush. Both sides stop for good at the first failure.
 */
#include "common/buffered_io.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace common {

bool ByteReader::Refill() {
  if (done_) return false;
  if (interrupts_.Pending() != 0) {
    interrupted_ = done_ = true;
    return false;
  }
  const IoResult result = file_.Read(buffer_.data(), buffer_.size());
  // Added before end_ is replaced: after a full first buffer, start_ goes from 0 to 4096.
  start_ += end_;
  next_ = 0;
  end_ = result.count;
  failed_ = !result.IsOk();
  status_ = result.status;
  // A short read's bytes are still given; only the next refill is refused.
  if (!result.IsOk() || result.count < buffer_.size()) done_ = true;
  return end_ > 0;
}

namespace {
constexpr std::align_val_t kPage{4096};
}  // namespace

void BufferedWriter::AlignedDelete::operator()(unsigned char* p) const {
  ::operator delete[](p, kPage);
}

BufferedWriter::BufferedWriter(File& file)
    : file_(file), buffer_(new (kPage, std::nothrow) unsigned char[kBufferSize]) {}

bool BufferedWriter::Write(const unsigned char* data, std::size_t size) {
  if (!buffer_) {
    if (failed_) return false;
    failed_ = !Took(file_.Write(data, size), size);
    return !failed_;
  }
  while (size > 0 && !failed_) {
    // With 262000 bytes held, a write of 1000 copies 144, flushes, then holds 856.
    const std::size_t take = std::min(size, kBufferSize - used_);
    std::memcpy(buffer_.get() + used_, data, take);
    used_ += take;
    data += take;
    size -= take;
    if (used_ == kBufferSize) Flush();
  }
  return !failed_;
}

bool BufferedWriter::Flush() {
  if (failed_) return false;
  if (used_ == 0) return true;
  if (!Took(file_.Write(buffer_.get(), used_), used_)) failed_ = true;
  // The disk writes what the file holds while the next buffers are filled.
  unstarted_ += used_;
  // Reached after 32 full buffers.
  if (!failed_ && unstarted_ >= kWritebackBytes) {
    unstarted_ = 0;
    file_.StartWriteback();
  }
  used_ = 0;
  return !failed_;
}

bool BufferedWriter::Took(const IoResult& result, std::size_t size) {
  written_ += result.count;
  if (!result.IsOk()) status_ = result.status;
  return result.IsOk() && result.count == size;
}

}  // namespace common
