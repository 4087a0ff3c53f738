// The board's bytes as JSON strings, for the module's answers to the page.
#pragma once

#include <string>
#include <string_view>

namespace web {

// A JSON string of the bytes, each byte the character of its number (code
// page 437's bytes above 0x7F come out as \u0080 to \u00ff; the page maps
// them back to the bytes).
std::string JsonBytes(std::string_view bytes);

}  // namespace web
