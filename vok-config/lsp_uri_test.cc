/*
 * Checks the URI and path helpers against tables of inputs and the results expected of them. Each
 * row runs under a trace of its input, which names the row when a check fails.
 */
#include "vok-config/lsp_uri.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vok_config::lsp {
namespace {

TEST(PathOf, TakesTheFileSchemeInEachFormAndNoOther) {
  const struct {
    const char* uri;
    // Holds nullopt where PathOf must turn the URI down, which differs from an empty path.
    std::optional<std::string> path;
  } kCases[] = {
      {"file:///board/VOK.SET", "/board/VOK.SET"},
      {"file:/board/VOK.SET", "/board/VOK.SET"},
      {"file://localhost/board/VOK.SET", "/board/VOK.SET"},
      {"FILE:///board/VOK.SET", "/board/VOK.SET"},
      {"File:///my%20board/VOK%2eSET", "/my board/VOK.SET"},
      // A '%' that starts no escape stays as it is.
      {"file:///board/100%/VOK.SET%2", "/board/100%/VOK.SET%2"},
      {"file:///C:/board/VOK.SET", "C:/board/VOK.SET"},
      // Another host's file, no path, another scheme.
      {"file://server/board/VOK.SET", std::nullopt},
      {"file:board/VOK.SET", std::nullopt},
      {"file:", std::nullopt},
      {"untitled:Untitled-1", std::nullopt},
      {"https://localhost/board/VOK.SET", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(PathOf(c.uri), c.path);
  }
}

// Both halves are checked on the same path, so they must agree on the slash. In the last row that
// is the backslash at index 8, not the slash at 2.
TEST(EntryOf, SplitsAPathAtItsLastSlashOfEitherKind) {
  const struct {
    const char* path;
    const char* directory;
    const char* entry;
  } kCases[] = {
      {"/board/VOK.SET", "/board", "VOK.SET"},
      {"/VOK.SET", "/", "VOK.SET"},
      {"VOK.SET", ".", "VOK.SET"},
      {"C:\\board\\VOK.SET", "C:\\board", "VOK.SET"},
      {"C:/board\\vok.set", "C:/board", "vok.set"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DirectoryOf(c.path), c.directory);
    EXPECT_EQ(EntryOf(c.path), c.entry);
  }
}

}  // namespace
}  // namespace vok_config::lsp
