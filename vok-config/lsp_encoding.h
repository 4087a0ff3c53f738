// The editor's text, which is UTF-8, and how it stands for the bytes of the
// board's file: decoded from them and encoded back, as the file on disk
// tells.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vok_config::lsp {

// One character of UTF-8 text: its code point and its length in bytes. A
// byte that starts no character is one of its own (U+FFFD).
struct Char {
  char32_t code;
  std::size_t bytes;
};

// The character that starts at byte `at` of the text. Inline: every count
// of characters and units over a line calls it for each character.
inline Char CharAt(const std::string& text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t code = 0;
  if (byte < 0x80) return {byte, 1};
  if ((byte & 0xE0) == 0xC0) {
    length = 2;
    code = byte & 0x1F;
  } else if ((byte & 0xF0) == 0xE0) {
    length = 3;
    code = byte & 0x0F;
  } else if ((byte & 0xF8) == 0xF0) {
    length = 4;
    code = byte & 0x07;
  } else {
    return {0xFFFD, 1};
  }
  if (at + length > text.size()) return {0xFFFD, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
    code = (code << 6) | (next & 0x3F);
  }
  return {code, length};
}

// Appends the character to the text as UTF-8.
void AppendUtf8(std::string& out, char32_t code);

// Bytes of the board's code page as the editor's text.
std::string TextOf(const std::string& bytes);

// How the editor's text stands for the file's bytes: the file on disk
// decoded as UTF-8 (after its byte-order mark, where it has one), as
// Latin-1 (Neovim's reading of bytes that are no UTF-8), or as code page
// 437, the board's own, which is also what a text is taken as when nothing
// tells otherwise.
enum class Encoding { kCodePage437, kUtf8, kUtf8WithMark, kLatin1 };

// UTF-8's byte-order mark, which a file on disk may start with.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// True when every byte is ASCII (below 0x80).
bool IsAscii(const std::string& bytes);
// True when the bytes are UTF-8 throughout.
bool IsUtf8(const std::string& bytes);

// The file's bytes as the editor's text, decoded as `encoding` says.
std::string Decoded(const std::string& bytes, Encoding encoding);

// The encoding of the file on disk, told by its bytes and by the editor's
// text: the one that decodes the bytes into the text, where one does;
// else the one that the bytes show (a byte-order mark, UTF-8 outside
// ASCII); else `known`, what was told before.
Encoding EncodingOf(const std::string& text, const std::optional<std::string>& disk,
                    Encoding known);

}  // namespace vok_config::lsp
