#include "vok-config/startup_rewrite.h"

#include <optional>
#include <string>
#include <vector>

#include "common/board_layout.h"
#include "common/console.h"
#include "common/file_system.h"
#include "common/linked_names.h"
#include "common/whole_file.h"
#include "vok-config/board_check.h"
#include "vok-config/config_run.h"
#include "vok-config/edited_file_system.h"
#include "vok-config/startup_fixes.h"
#include "vok-config/startup_format.h"

namespace vok_config {

namespace {

using common::Outcome;

// The startup file's entry and bytes; no entry where there is none.
// `refused`: why it may not be written, as the run's listing shows it; ""
// where it may.
struct StartupText {
  std::optional<std::string> entry;
  std::string bytes;
  Outcome read = Outcome::Ok();
  std::string refused;
};

// Why the board's listing lets no new startup file be written: two of the
// board's names that are one file (the run would write the other too, or
// part them), or an entry of the temporary name, in any case, which is never
// written through nor removed. "" where nothing stands in the way.
std::string Refused(common::FileSystem& fs) {
  if (const std::optional<common::LinkedNames> linked = common::FindLinkedNames(fs)) {
    return common::HowLinked(*linked) + ": two of the board's files would be one; " +
           common::LinkedNamesFix(*linked);
  }
  const common::Lookup taken = fs.Find(kStartupRewrite);
  return taken.Found() ? common::InTheWay(taken.Entry()) : "";
}

StartupText ReadStartup(const common::RunContext& context) {
  StartupText text;
  const Outcome listed = common::WithFiles(context.directory, [&text](common::FileSystem& fs) {
    const common::Lookup found = fs.Find(common::kStartupFile);
    if (!found.Found()) return Outcome::Ok();
    text.entry = found.Entry();
    text.refused = Refused(fs);
    common::Opened opened = fs.OpenRead(found.Entry());
    if (!opened.file) return CannotRun(found.Entry() + " cannot be read", opened.status);
    unsigned char buffer[65536];
    for (;;) {
      const common::IoResult read = opened.file->Read(buffer, sizeof buffer);
      if (!read.IsOk()) return CannotRun(found.Entry() + " cannot be read", read.status);
      text.bytes.append(reinterpret_cast<const char*>(buffer), read.count);
      if (read.count < sizeof buffer) break;
    }
    const common::IoStatus closed = opened.file->Close();
    return closed.IsOk() ? Outcome::Ok() : CannotRun(found.Entry() + " cannot be read", closed);
  });
  text.read = listed;
  return text;
}

Outcome Written(const StartupText& text, const std::string& bytes) {
  const std::string& entry = *text.entry;
  const std::string why =
      !text.refused.empty() ? text.refused : common::WriteWholeFile(entry, kStartupRewrite, bytes);
  if (!why.empty()) return CannotRun("cannot write " + entry + ": " + why + "; it is as it was");
  return Outcome::Ok();
}

std::string Fixes(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " fix" : " fixes");
}

}  // namespace

Outcome FixStartupFile(const common::RunContext& context) {
  const StartupText text = ReadStartup(context);
  if (!text.read.IsOk()) return text.read;
  if (!text.entry) return Outcome::Ok();
  // Each round checks the whole board with the bytes as they would be.
  const auto check = [&context, &text](const std::string& bytes) {
    EditedFileSystem edited(context.directory, *text.entry, bytes);
    common::NullConsole quiet;
    std::vector<Finding> found;
    CheckBoardFindings({edited, quiet, quiet, context.interrupts}, &found);
    return found;
  };
  const FixedStartup fixed = FixAll(text.bytes, check, *text.entry);
  if (context.interrupts.Pending() != 0) return Outcome::Interrupted();
  if (fixed.applied == 0) return Outcome::Ok();
  if (Outcome written = Written(text, fixed.bytes); !written.IsOk()) return written;
  context.status.Write("vok-config: " + *text.entry + ": " + Fixes(fixed.applied) + " made\n");
  return Outcome::Ok();
}

Outcome FormatStartupFile(const common::RunContext& context, bool check_only) {
  const StartupText text = ReadStartup(context);
  if (!text.read.IsOk()) return text.read;
  if (!text.entry)
    return CannotRun(std::string("no ") + common::kStartupFile + " in this directory");
  const std::string formatted = FormattedStartup(text.bytes);
  if (formatted == text.bytes) return Outcome::Ok();
  if (check_only) {
    return Outcome::Failed("vok-config: " + *text.entry + " would be formatted\n", 1);
  }
  if (Outcome written = Written(text, formatted); !written.IsOk()) return written;
  context.status.Write("vok-config: " + *text.entry + " formatted\n");
  return Outcome::Ok();
}

}  // namespace vok_config
