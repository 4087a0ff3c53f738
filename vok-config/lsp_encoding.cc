/*
 * Turns a file's bytes into UTF-8 text and tells which encoding links the two. The code page and
 * Latin-1 are decoded byte by byte through AppendUtf8, while UTF-8 bytes pass unchanged but for a
 * leading mark. EncodingOf decodes the disk's bytes as each candidate, compares the result with
 * the editor's text, and falls back on what the bytes alone show.
 */
#include "vok-config/lsp_encoding.h"

#include <algorithm>
#include <initializer_list>

#include "vok-config/code_page.h"

namespace vok_config::lsp {

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string TextOf(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) AppendUtf8(text, CharOf(static_cast<unsigned char>(c)));
  return text;
}

bool IsAscii(const std::string& bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8(const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Char c = CharAt(bytes, at);
    // The length tells a bad byte from a real U+FFFD, which takes three bytes in UTF-8.
    if (c.code == 0xFFFD && c.bytes == 1) return false;
    at += c.bytes;
  }
  return true;
}

std::string Decoded(const std::string& bytes, Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf8:
      return bytes;
    case Encoding::kUtf8WithMark:
      return bytes.starts_with(kByteOrderMark) ? bytes.substr(kByteOrderMark.size()) : bytes;
    case Encoding::kLatin1:
    case Encoding::kCodePage437:
      break;
  }
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // A Latin-1 byte is its own code point.
    AppendUtf8(text, encoding == Encoding::kLatin1 ? byte : CharOf(byte));
  }
  return text;
}

Encoding EncodingOf(const std::string& text, const std::optional<std::string>& disk,
                    Encoding known) {
  // ASCII bytes read the same in UTF-8 and Latin-1, so they settle nothing; an empty file counts
  // as ASCII too.
  if (!disk || IsAscii(*disk)) return known;
  const bool utf8 = IsUtf8(*disk);
  const bool marked = utf8 && disk->starts_with(kByteOrderMark);
  if (marked && text == Decoded(*disk, Encoding::kUtf8WithMark)) return Encoding::kUtf8WithMark;
  if (utf8 && text == *disk) return Encoding::kUtf8;
  for (const Encoding encoding : {Encoding::kLatin1, Encoding::kCodePage437}) {
    if (text == Decoded(*disk, encoding)) return encoding;
  }
  if (marked) return Encoding::kUtf8WithMark;
  if (utf8) return Encoding::kUtf8;
  // The bytes are no UTF-8 here, so a known UTF-8 encoding cannot be kept.
  return known == Encoding::kLatin1 ? known : Encoding::kCodePage437;
}

}  // namespace vok_config::lsp
