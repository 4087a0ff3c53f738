/*
 * Builds short message fragments, as new strings or by growing a list in place; text passes
 * through unescaped.
 */
#include "common/message_text.h"

namespace common {

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted += text;
  quoted += '"';
  return quoted;
}

std::string Hex(unsigned char c) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  // For 0x8D, c >> 4 gives 8 and c & 15 gives 13, the index of 'D'; an unsigned char keeps both
  // within 0 to 15.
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
