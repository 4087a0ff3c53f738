// The files that the editor names by URI: the path of a file: URI, and the
// directory and the entry that a path names.
#pragma once

#include <optional>
#include <string>

namespace vok_config::lsp {

// The path of a file: URI ("file:///path", "file:/path", "file://localhost/
// path", the scheme in any case); none for another scheme.
std::optional<std::string> PathOf(const std::string& uri);

// The name of the file that a path ends in.
std::string EntryOf(const std::string& path);

// The directory that a path names its file in: "." for a bare name, "/" for
// a file of the root.
std::string DirectoryOf(const std::string& path);

}  // namespace vok_config::lsp
