// Bytes held in memory, read as a file: the editor's text of a startup file,
// or the startup file as a check holds it. It is only read: a write fails as
// on a file opened for reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/directory.h"

namespace common {

class HeldFile final : public File {
 public:
  // The bytes stay the caller's, and unchanged while the file is read.
  HeldFile(const unsigned char* data, std::size_t size, std::string name)
      : data_(data), size_(size), name_(std::move(name)) {}
  IoResult Read(unsigned char* buffer, std::size_t size) override;
  IoResult Write(const unsigned char* buffer, std::size_t size) override;
  IoStatus Seek(std::uint64_t position) override;
  IoResult ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) override;
  IoResult WriteAt(std::uint64_t position, const unsigned char* buffer, std::size_t size) override;
  Sized Size() override { return Sized::Of(size_); }
  IoStatus Sync() override { return IoStatus::Ok(); }
  void StartWriteback() override {}
  IoStatus Close() override { return IoStatus::Ok(); }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::string name_;
  std::size_t at_ = 0;
};

}  // namespace common
