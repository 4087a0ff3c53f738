#include "vok-config/lsp_framing.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "common/ascii.h"

namespace vok_config {

namespace {

constexpr std::size_t kLargestHeader = std::size_t{64} * 1024;
constexpr std::size_t kReadSize = std::size_t{64} * 1024;
constexpr std::string_view kLengthName = "content-length:";

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }

// What a header line is: blank, the Content-Length with its value, another
// "Name: value" line, or no header line at all.
enum class HeaderLine { kBlank, kLength, kBadLength, kOther, kNone };

HeaderLine ReadHeaderLine(const std::string& line, std::size_t* length) {
  if (std::all_of(line.begin(), line.end(), [](char c) { return IsBlank(c); })) {
    return HeaderLine::kBlank;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos || colon == 0) return HeaderLine::kNone;
  for (std::size_t at = 0; at < colon; ++at) {
    const auto c = static_cast<unsigned char>(line[at]);
    if (!common::IsDigit(c) && !common::IsUpper(c) && !common::IsLower(c) && c != '-') {
      return HeaderLine::kNone;
    }
  }
  if (common::ToLower(line.substr(0, colon + 1)) != kLengthName) return HeaderLine::kOther;
  std::size_t at = colon + 1;
  while (at < line.size() && IsBlank(static_cast<unsigned char>(line[at]))) ++at;
  std::size_t end = line.size();
  while (end > at && IsBlank(static_cast<unsigned char>(line[end - 1]))) --end;
  if (at == end) return HeaderLine::kBadLength;
  std::size_t value = 0;
  for (; at < end; ++at) {
    if (!common::IsDigit(static_cast<unsigned char>(line[at]))) return HeaderLine::kBadLength;
    // No length this large can be read past; it is taken as a wrong one.
    if (value > SIZE_MAX / 20) return HeaderLine::kBadLength;
    value = value * 10 + static_cast<std::size_t>(line[at] - '0');
  }
  *length = value;
  return HeaderLine::kLength;
}

// Where "Content-Length:" starts in `text` from `from` on, whatever its case.
std::size_t FindLengthName(const std::string& text, std::size_t from) {
  for (std::size_t at = text.find_first_of("cC", from); at != std::string::npos;
       at = text.find_first_of("cC", at + 1)) {
    if (text.size() - at < kLengthName.size()) return std::string::npos;
    if (common::ToLower(text.substr(at, kLengthName.size())) == kLengthName) return at;
  }
  return std::string::npos;
}

}  // namespace

bool MessageReader::Fill(std::size_t size) {
  // Used bytes are erased only once they make up half of the buffer, so no more bytes move than
  // were used: at 30 of 100 they stay, at 60 the other 40 move down.
  if (start_ > 0 && start_ >= buffered_.size() / 2) {
    buffered_.erase(0, start_);
    start_ = 0;
  }
  while (buffered_.size() - start_ < size) {
    unsigned char chunk[kReadSize];
    const common::InputRead read = source_(chunk, sizeof chunk);
    if (!read.ok || read.count == 0) return false;
    buffered_.append(reinterpret_cast<const char*>(chunk), read.count);
  }
  return true;
}

bool MessageReader::Skip(std::size_t size) {
  while (size > 0) {
    // Reads only when nothing is held, so a refused body passes through in pieces.
    if (start_ == buffered_.size() && !Fill(1)) return false;
    const std::size_t dropped = std::min(size, buffered_.size() - start_);
    start_ += dropped;
    size -= dropped;
  }
  return true;
}

bool MessageReader::SkipToLength() {
  for (;;) {
    const std::size_t found = FindLengthName(buffered_, start_);
    if (found != std::string::npos) {
      start_ = found;
      return true;
    }
    // A name cut at the end of what is held is kept for the next read.
    const std::size_t kept = std::min(buffered_.size() - start_, kLengthName.size() - 1);
    start_ = buffered_.size() - kept;
    if (!Fill(kept + 1)) return false;
  }
}

bool MessageReader::NextLine(std::string* line, bool* too_long) {
  std::size_t end = buffered_.find('\n', start_);
  while (end == std::string::npos) {
    if (buffered_.size() - start_ > kLargestHeader) {
      *too_long = true;
      return false;
    }
    if (!Fill(buffered_.size() - start_ + 1)) return false;
    end = buffered_.find('\n', start_);
  }
  *line = buffered_.substr(start_, end - start_);
  if (!line->empty() && line->back() == '\r') line->pop_back();
  start_ = end + 1;
  return true;
}

MessageReader::Message MessageReader::Next() {
  Message message;
  message.status = Read(&message);
  return message;
}

MessageReader::Status MessageReader::Read(Message* message) {
  std::string* why = &message->why;
  if (lost_) {
    lost_ = false;
    if (!SkipToLength()) return Status::kEnd;
  }
  // The header: lines up to a blank one.
  std::size_t length = 0;
  bool has_length = false;
  bool has_lines = false;
  for (;;) {
    const std::size_t line_start = start_;
    std::string line;
    bool too_long = false;
    if (!NextLine(&line, &too_long)) {
      if (!too_long) return Status::kEnd;
      lost_ = true;
      *why = "a header of more than 64 KiB";
      return Status::kRefused;
    }
    switch (ReadHeaderLine(line, &length)) {
      case HeaderLine::kBlank:
        // Blank lines between messages are no header.
        if (!has_lines) continue;
        break;
      case HeaderLine::kLength:
        has_length = true;
        has_lines = true;
        continue;
      case HeaderLine::kBadLength:
        lost_ = true;
        *why = "a header whose Content-Length is no length";
        return Status::kRefused;
      case HeaderLine::kOther:
        has_lines = true;
        continue;
      case HeaderLine::kNone:
        // The rest of a message cut short, say; a header may follow on the
        // same line.
        start_ = line_start + 1;
        lost_ = true;
        *why = "bytes that are no message";
        return Status::kRefused;
    }
    break;
  }
  if (!has_length) {
    lost_ = true;
    *why = "a message without a Content-Length";
    return Status::kRefused;
  }
  if (length > kLargestMessage) {
    *why = "a message of more than 64 MiB";
    // The body it announces is read past, as far as the stream holds it.
    Skip(length);
    return Status::kTooLarge;
  }
  if (!Fill(length)) return Status::kEnd;
  message->body = buffered_.substr(start_, length);
  start_ += length;
  return Status::kMessage;
}

std::string Framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace vok_config
