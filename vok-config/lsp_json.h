// The language server's reading of the protocol's JSON. Every value is read
// through the accessors below, which never throw: a message of any shape is
// answered, never a reason to stop.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace vok_config::lsp {

using Json = nlohmann::json;

// The member `key` of an object; null where the value is no object or has
// no such member.
const Json* Member(const Json* value, const char* key);

// The value as a string; none where it is not one.
std::optional<std::string> StringOf(const Json* value);

// The value as a count from 0; none where it is no integer, or a negative
// one.
std::optional<std::uint64_t> IndexOf(const Json* value);

// The version of a document that params name; null where there is none.
Json VersionOf(const Json* document);

// The value as it goes out, on one line; a string that is no UTF-8 has its
// bad bytes replaced.
std::string Dumped(const Json& value);

}  // namespace vok_config::lsp
