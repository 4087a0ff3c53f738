// The board's code page (437): which character each byte shows, and back,
// as the page shows them too (web/page/cp437.js): bytes below 0x80 are
// ASCII, the others the code page's glyphs.
#pragma once

#include <optional>

namespace vok_config {

// The character that the byte shows.
char32_t CharOf(unsigned char byte);
// The byte that shows the character; none when the code page lacks it.
std::optional<unsigned char> ByteOf(char32_t c);

}  // namespace vok_config
