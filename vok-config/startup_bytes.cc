/*
 * Scans the startup file byte by byte and warns of what setup passes over without a word. The
 * first two bytes decide whether the file is UTF-16, which ends the scan at once; otherwise one
 * loop follows lines and pieces as setup stores them. Both ways out close the handle.
 */
#include "vok-config/startup_bytes.h"

#include <cstdint>

#include "common/board_layout.h"
#include "common/buffered_io.h"
#include "setup/startup_reader.h"

namespace vok_config {

namespace {

constexpr int kNul = 0;
constexpr int kLf = 10;
constexpr int kCr = 13;

// The bytes that setup drops wherever they stand; not the end of the file.
bool Dropped(int c) { return c >= 0 && setup::DroppedFromLine(static_cast<unsigned char>(c)); }

}  // namespace

// A file that cannot be opened gives no finding here.
void CheckStartupBytes(common::FileSystem& fs, Findings& findings, const std::string& file,
                       const common::InterruptFlag& interrupts) {
  const common::Opened opened = fs.OpenRead(common::kStartupFile);
  if (opened.file) CheckStartupBytes(*opened.file, findings, file, interrupts);
}

void CheckStartupBytes(common::File& handle, Findings& findings, const std::string& file,
                       const common::InterruptFlag& interrupts) {
  common::ByteReader reader(handle, interrupts);
  const int first = reader.Next();
  // The two bytes read ahead are handed to the loop below, which starts with them, so none is
  // lost.
  const int second = first < 0 ? -1 : reader.Next();
  // A byte-order mark of UTF-16, or a NUL byte beside the first character:
  // the line that setup reads ends at the first NUL.
  if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF) ||
      (first > 0 && second == kNul) || (first == kNul && second > 0)) {
    findings.Add(file, 0, Severity::kWarning, FindingCode::kUtf16Text,
                 "UTF-16 text, with a NUL byte beside every character: vok-setup reads the first "
                 "line only to its first NUL and every other line as empty; save " +
                     std::string(common::kStartupFile) + " as plain ASCII text");
    handle.Close();
    return;
  }
  std::uint32_t line = 1;
  // Setup reads a line in pieces of 255 stored bytes; a NUL ends the piece's text.
  std::size_t stored = 0;
  bool nul_in_piece = false;
  bool nul_reported = false;
  bool cr_reported = false;
  bool after_cr = false;
  for (int c = first, next = second; c >= 0; c = next, next = next < 0 ? -1 : reader.Next()) {
    // The warning waits for the byte after the CR, so a CR at the very end of the file gives none.
    // It is given once a file, the NUL warning once a line.
    if (after_cr && c != kLf && !Dropped(c) && !cr_reported) {
      findings.Add(file, line, Severity::kWarning, FindingCode::kLoneCarriageReturn,
                   "a CR without LF ends a line here, and vok-setup, which drops CR, reads on "
                   "into the next line (a file with CR line ends reads as one line); save " +
                       std::string(common::kStartupFile) + " with LF or CR LF line ends");
      cr_reported = true;
    }
    after_cr = c == kCr;
    if (c == kLf) {
      ++line;
      stored = 0;
      nul_in_piece = false;
      nul_reported = false;
      continue;
    }
    if (Dropped(c)) continue;
    // A full piece starts afresh before this byte is counted. A NUL as the 10th stored byte hides
    // the 11th, but one as the 255th hides nothing of the next piece.
    if (stored == setup::kLineSize - 1) {
      stored = 0;
      nul_in_piece = false;
    }
    ++stored;
    if (c == kNul) {
      nul_in_piece = true;
    } else if (nul_in_piece && !nul_reported) {
      findings.Add(file, line, Severity::kWarning, FindingCode::kNulByte,
                   "a NUL byte ends the line for vok-setup, which ignores what follows it on the "
                   "line; remove the NUL bytes");
      nul_reported = true;
    }
  }
  handle.Close();
}

}  // namespace vok_config
