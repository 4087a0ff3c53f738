#include "setup/recovery.h"

#include "setup/new_system_file.h"
#include "setup/step_note.h"

namespace setup {

namespace {

// Removes the file that a killed run left under `name`, if there is one;
// true when there was.
bool RemoveLeftFile(common::FileSystem& fs, const char* name, Recovery& done) {
  const common::Lookup found = fs.Find(name);
  if (found.Unknown()) done.outcome = common::Outcome::Unlisted();
  if (!found.Found()) return false;
  const common::Outcome removed = fs.Remove(found.Entry());
  if (removed.IsOk()) {
    AppendName(done.removed, found.Entry());
  } else {
    done.stuck = found.Entry();
    if (removed.IsUnlisted()) done.outcome = removed;
  }
  return true;
}

}  // namespace

Recovery RecoverFromKilledRun(common::FileSystem& fs) {
  Recovery done;
  done.found = RemoveLeftFile(fs, kNewSystemFile, done);
  if (!done.outcome.IsOk()) return done;
  const LeftNote note = ReadNote(fs);
  if (note.presence == common::Presence::kAbsent) {
    if (done.found) fs.SyncDirectory();
    return done;
  }
  if (!note.entry.empty()) done.found = true;
  if (note.presence == common::Presence::kUnknown) {
    done.outcome = common::Outcome::Unlisted();
    return done;
  }
  if (note.step != nullptr) RemoveLeftFile(fs, note.step->done_by, done);
  if (!done.outcome.IsOk()) return done;
  // The note goes only once the file it names is gone for good.
  if (done.stuck.empty()) {
    const common::Outcome removed = RemoveNote(fs);
    if (removed.IsUnlisted()) done.outcome = removed;
  }
  return done;
}

}  // namespace setup
