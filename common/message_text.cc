/*
 * Builds short message strings without shared state; the Append functions change the caller's list
 * in place, the others return a new string. Quoted leaves control bytes and inner quotes as they
 * are, and Escaped rewrites the unprintable ones.
 */
#include "common/message_text.h"

namespace common {

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted += text;
  quoted += '"';
  return quoted;
}

std::string Escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  // What lies between the bytes escaped goes in whole.
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, a byte such as 0x8D would be negative, and its shifted value would
    // index outside kDigits.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte <= 0x7E) continue;
    constexpr std::string_view kDigits = "0123456789abcdef";
    escaped.append(text, from, i - from);
    escaped += "\\x";
    escaped += kDigits[byte >> 4];
    escaped += kDigits[byte & 15];
    // The first byte not yet copied. For a, ESC, b the loop adds a and \x1b and sets this to 2;
    // the append after the loop adds b.
    from = i + 1;
  }
  escaped.append(text, from);
  return escaped;
}

std::string Hex(unsigned char c) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {'0', 'x', kDigits[c >> 4], kDigits[c & 15]};
}

std::string Bytes(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

void AppendWithAnd(std::string& list, std::string_view item) {
  AppendSeparated(list, item, " and ");
}

void AppendSeparated(std::string& list, std::string_view item, std::string_view between) {
  if (!list.empty()) list += between;
  list += item;
}

std::string NotAFile(EntryKind kind) {
  return kind == EntryKind::kDirectory ? "a directory, not a file"
                                       : "not a regular file (a FIFO, a device, a socket "
                                         "or a link to nothing)";
}

}  // namespace common
