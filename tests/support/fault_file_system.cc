/*
 * Counts operations on another directory and makes the chosen one fail, or that one and the later
 * ones of its kind. The directory's calls and those of the files opened through it all ask Hit, so
 * the Nth operation is found over all of them together. Wrap puts each opened file in a FaultFile
 * to bring this about. A failed call does not reach the base, save for a close and a short write.
 */
#include "tests/support/fault_file_system.h"

#include <cerrno>
#include <memory>
#include <utility>

#include "common/file_wrapper.h"

namespace testing_support {

namespace {

// An injected failure, as a failing disk gives it.
common::IoFault InjectedFault(const char* operation, std::string name) {
  return {operation, std::move(name), EIO};
}

common::IoStatus Unlisted() { return common::IoStatus::Failed(InjectedFault("list", ".")); }

// Shares the count and the fault of the file system that opened it through a reference, so that
// file system must outlive it.
class FaultFile final : public common::FileWrapper {
 public:
  FaultFile(FaultFileSystem& fs, std::string name, common::FileHandle base, bool short_writes)
      : FileWrapper(std::move(base)),
        fs_(fs),
        name_(std::move(name)),
        short_writes_(short_writes) {}

  common::IoResult Read(unsigned char* buffer, std::size_t size) override {
    if (fs_.Hit(Op::kRead, name_)) return common::IoResult::Stopped(InjectedFault("read", name_));
    return Base().Read(buffer, size);
  }

  common::IoResult Write(const unsigned char* buffer, std::size_t size) override {
    if (fs_.Hit(Op::kWrite, name_)) {
      if (!short_writes_) return common::IoResult::Stopped(InjectedFault("write", name_));
      // The base's own result is returned, not an error: a write of 7 bytes stores 3, and a write
      // of 1 byte stores none.
      return Base().Write(buffer, size / 2);
    }
    return Base().Write(buffer, size);
  }

  // A read or write at a position is a read or a write.
  common::IoResult ReadAt(std::uint64_t position, unsigned char* buffer,
                          std::size_t size) override {
    if (fs_.Hit(Op::kRead, name_)) return common::IoResult::Stopped(InjectedFault("read", name_));
    return Base().ReadAt(position, buffer, size);
  }

  common::IoResult WriteAt(std::uint64_t position, const unsigned char* buffer,
                           std::size_t size) override {
    if (fs_.Hit(Op::kWrite, name_)) {
      if (!short_writes_) return common::IoResult::Stopped(InjectedFault("write", name_));
      return Base().WriteAt(position, buffer, size / 2);
    }
    return Base().WriteAt(position, buffer, size);
  }

  common::IoStatus Seek(std::uint64_t position) override {
    if (fs_.Hit(Op::kSeek, name_)) return common::IoStatus::Failed(InjectedFault("seek", name_));
    return Base().Seek(position);
  }

  common::Sized Size() override {
    // CountsSizes must stand first: Hit would otherwise count a size under kAny and shift the
    // numbers of the operations after it.
    if (fs_.CountsSizes() && fs_.Hit(Op::kSize, name_)) {
      return common::Sized::Failed(InjectedFault("size", name_));
    }
    return Base().Size();
  }

  common::IoStatus Sync() override {
    if (fs_.Hit(Op::kSync, name_)) return common::IoStatus::Failed(InjectedFault("sync", name_));
    return Base().Sync();
  }

  common::IoStatus Close() override {
    // The base is closed even when the close is to fail, so the file is not left open behind the
    // error; the base's own result is then dropped.
    common::IoStatus closed = Base().Close();
    if (fs_.Hit(Op::kClose, name_)) return common::IoStatus::Failed(InjectedFault("close", name_));
    return closed;
  }

 private:
  FaultFileSystem& fs_;
  std::string name_;
  bool short_writes_;
};

}  // namespace

// With kWrite, at 3 and forever, the first two writes give false and all later ones true; without
// forever only the third does. An at of 0 returns before the count, so Seen stays 0.
bool FaultFileSystem::Hit(Op kind, std::string_view name) {
  if (fault_.at == 0 || (fault_.kind != Op::kAny && fault_.kind != kind)) return false;
  ++seen_;
  if (seen_ == fault_.at || (fault_.forever && seen_ > fault_.at)) {
    // Later injections under forever only raise the count; the first target and kind stay.
    if (injected_++ == 0) {
      first_target_ = std::string(name);
      first_kind_ = kind;
    }
    // False lets the caller carry out the operation, with the signal already pending while it
    // runs.
    if (fault_.interrupt != 0) {
      interrupts_.signal = fault_.interrupt;
      return false;
    }
    return true;
  }
  return false;
}

common::Listing FaultFileSystem::List() {
  if (Hit(Op::kList, ".")) return {{}, Unlisted()};
  return Base().List();
}

common::IoStatus FaultFileSystem::Remove(std::string_view name) {
  // Hit stands first so that a removal is counted even when removals_fail is set; a failure due to
  // that flag alone does not add to Injected.
  if (Hit(Op::kRemove, name) || removals_fail) {
    return common::IoStatus::Failed(InjectedFault("remove", std::string(name)));
  }
  return Base().Remove(name);
}

common::IoStatus FaultFileSystem::Rename(std::string_view from, std::string_view to) {
  if (Hit(Op::kRename, from))
    return common::IoStatus::Failed(InjectedFault("rename", std::string(from)));
  return Base().Rename(from, to);
}

common::IoStatus FaultFileSystem::SyncDirectory() {
  if (Hit(Op::kSync, ".")) return common::IoStatus::Failed(InjectedFault("sync", "."));
  return Base().SyncDirectory();
}

common::LockTry FaultFileSystem::TryLockDirectory(common::LockMode mode) {
  if (Hit(Op::kLock, ".")) {
    return {common::LockTry::kUnsupported, nullptr,
            common::IoStatus::Failed({"lock", ".", ENOLCK})};
  }
  return Base().TryLockDirectory(mode);
}

common::Opened FaultFileSystem::Wrap(std::string_view name, common::Opened opened) {
  if (opened.file) {
    opened.file = std::make_unique<FaultFile>(*this, std::string(name), std::move(opened.file),
                                              fault_.short_write);
  }
  return opened;
}

common::Opened FaultFileSystem::OpenRead(std::string_view name) {
  if (Hit(Op::kOpen, name)) {
    return common::Opened::Refused(common::Presence::kFound,
                                   InjectedFault("open", std::string(name)));
  }
  return Wrap(name, Base().OpenRead(name));
}

common::Opened FaultFileSystem::OpenReadWrite(std::string_view name) {
  if (Hit(Op::kOpen, name)) {
    return common::Opened::Refused(common::Presence::kFound,
                                   InjectedFault("open", std::string(name)));
  }
  return Wrap(name, Base().OpenReadWrite(name));
}

common::Opened FaultFileSystem::Create(std::string_view name, common::CreateMode mode) {
  // Failing before the base is called keeps an existing file's bytes. The presence reported
  // follows from the mode alone, whether or not the name exists.
  if (Hit(Op::kCreate, name)) {
    return common::Opened::Refused(
        mode == common::CreateMode::kNew ? common::Presence::kAbsent : common::Presence::kFound,
        InjectedFault("create", std::string(name)));
  }
  return Wrap(name, Base().Create(name, mode));
}

}  // namespace testing_support
