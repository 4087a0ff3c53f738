/*
 * Cuts a byte stream into messages and puts the header on those that go out. Next gives Read an
 * empty message to fill: header lines up to an empty one, then the body. The reader works on
 * buffered_, where the bytes before start_ are used up; Fill brings in more from source_, and Skip
 * drops a body too large to take. Bytes read beyond one message stay held for the next call.
 */
#include "vok-config/lsp_framing.h"

#include <algorithm>
#include <cstdint>

#include "common/ascii.h"

namespace vok_config {

namespace {

constexpr std::size_t kLargestHeader = std::size_t{64} * 1024;
constexpr std::size_t kReadSize = std::size_t{64} * 1024;

// The value of a Content-Length header line, if it is one and a number.
bool ContentLength(const std::string& line, std::size_t* length) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos || common::ToLower(line.substr(0, colon)) != "content-length") {
    return false;
  }
  std::size_t at = colon + 1;
  while (at < line.size() && line[at] == ' ') ++at;
  if (at == line.size()) return false;
  std::size_t value = 0;
  for (; at < line.size(); ++at) {
    if (!common::IsDigit(static_cast<unsigned char>(line[at]))) return false;
    // No length this large can be read past; it is taken as the largest.
    if (value > SIZE_MAX / 20) return false;
    value = value * 10 + static_cast<std::size_t>(line[at] - '0');
  }
  *length = value;
  return true;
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

MessageReader::Message MessageReader::Next() {
  Message message;
  message.status = Read(&message);
  return message;
}

MessageReader::Status MessageReader::Read(Message* message) {
  std::string* why = &message->why;
  // The header: lines up to an empty one.
  std::size_t length = 0;
  bool has_length = false;
  std::size_t header = 0;
  for (;;) {
    std::size_t end = buffered_.find("\r\n", start_);
    while (end == std::string::npos) {
      if (buffered_.size() - start_ > kLargestHeader) {
        start_ = buffered_.size();
        *why = "a header of more than 64 KiB";
        return Status::kRefused;
      }
      // Asks for one byte more than is held, which forces a read. The search then starts over, as
      // Fill may have moved the bytes and a CR LF may be split between two reads.
      if (!Fill(buffered_.size() - start_ + 1)) return Status::kEnd;
      end = buffered_.find("\r\n", start_);
    }
    const std::string line = buffered_.substr(start_, end - start_);
    start_ = end + 2;
    header += line.size() + 2;
    if (line.empty()) {
      // Blank lines between messages are no header.
      if (header == 2) continue;
      break;
    }
    // Other header lines are passed over; of two lengths the later one counts.
    if (ContentLength(line, &length)) has_length = true;
  }
  if (!has_length) {
    *why = "a message without a Content-Length";
    return Status::kRefused;
  }
  if (length > kLargestMessage) {
    *why = "a message of more than 64 MiB";
    // The body it announces is read past, as far as the stream holds it.
    Skip(length);
    return Status::kRefused;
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
