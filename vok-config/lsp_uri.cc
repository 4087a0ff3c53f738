/*
 * Turns a file: URI into a path, and splits a path into directory and entry. PathOf checks the
 * scheme, reduces the host part to one leading slash, decodes the escapes and only then looks for
 * a drive letter, so an escaped colon counts too.
 */
#include "vok-config/lsp_uri.h"

#include <string_view>

#include "common/ascii.h"

namespace vok_config::lsp {

std::optional<std::string> PathOf(const std::string& uri) {
  constexpr std::string_view kScheme = "file:";
  if (uri.size() < kScheme.size() || common::ToLower(uri.substr(0, kScheme.size())) != kScheme) {
    return std::nullopt;
  }
  std::string rest = uri.substr(kScheme.size());
  if (rest.starts_with("//localhost/")) {
    // 11 is the length of "//localhost", so the slash after it stays as the path's first.
    rest = rest.substr(11);
  } else if (rest.starts_with("///")) {
    rest = rest.substr(2);
  } else if (!rest.starts_with("/") || rest.starts_with("//")) {
    // Another host's file, or no path.
    return std::nullopt;
  }
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    // "%2e" gives 2 * 16 + 14 = 46, a '.'. Decoded bytes are not read again: "%2541" becomes
    // "%41".
    if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
      path += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // "/C:/board/VOK.SET" on Windows.
  if (path.size() > 2 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
  return path;
}

std::string EntryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  // Cutting at slash 0 would leave an empty name for the root.
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace vok_config::lsp
