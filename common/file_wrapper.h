// A file that passes every call through to another one, which it owns. A
// file that changes the behaviour of a few calls (faults, a count of the
// calls) derives from it and overrides just those, as a directory does from
// DirectoryWrapper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/directory.h"

namespace common {

class FileWrapper : public File {
 public:
  explicit FileWrapper(FileHandle base) : base_(std::move(base)) {}

  IoResult Read(unsigned char* buffer, std::size_t size) override {
    return base_->Read(buffer, size);
  }
  IoResult Write(const unsigned char* buffer, std::size_t size) override {
    return base_->Write(buffer, size);
  }
  IoResult ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) override {
    return base_->ReadAt(position, buffer, size);
  }
  IoResult WriteAt(std::uint64_t position, const unsigned char* buffer, std::size_t size) override {
    return base_->WriteAt(position, buffer, size);
  }
  IoStatus Seek(std::uint64_t position) override { return base_->Seek(position); }
  Sized Size() override { return base_->Size(); }
  IoStatus Sync() override { return base_->Sync(); }
  void StartWriteback() override { base_->StartWriteback(); }
  IoStatus Close() override { return base_->Close(); }

 protected:
  File& Base() { return *base_; }

 private:
  FileHandle base_;
};

}  // namespace common
