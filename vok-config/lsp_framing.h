// The framing of the Language Server Protocol over a byte stream: each
// message a header of "Name: value" lines ended by CR LF, an empty line, and
// a body of as many bytes as its Content-Length says. Lines ended by LF alone
// are taken too, and blank lines between messages. After a header that
// cannot be read, the reading goes on at the next "Content-Length:" that the
// stream holds, so that one broken message costs only itself.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "common/console.h"

namespace vok_config {

// The largest body taken: a longer one is read past and refused.
inline constexpr std::size_t kLargestMessage = std::size_t{64} << 20;

// Reads the messages of a stream one after the other.
class MessageReader {
 public:
  using Source = std::function<common::InputRead(unsigned char* buffer, std::size_t size)>;
  explicit MessageReader(Source source) : source_(std::move(source)) {}

  enum class Status {
    kMessage,   // `body` holds the next message
    kRefused,   // bytes that are no message, or a header without a right Content-Length
    kTooLarge,  // a body over kLargestMessage, read past
    kEnd,       // the stream has ended, or cannot be read
  };
  struct Message {
    Status status = Status::kEnd;
    std::string body;  // the message, with kMessage
    std::string why;   // what was refused, with kRefused and kTooLarge
  };
  // The next message. After a refusal the next call goes on with the next
  // header that the stream holds.
  Message Next();
  // True when bytes of the stream are held that no message has taken yet.
  bool Holding() const { return start_ < buffered_.size(); }

 private:
  Status Read(Message* message);
  // Drops the bytes up to the next "Content-Length:" of the stream; false at
  // its end.
  bool SkipToLength();
  // The next line of the header, without its line end; false at the end of
  // the stream, or past kLargestHeader bytes without a line end.
  bool NextLine(std::string* line, bool* too_long);
  // Makes `buffered_` hold at least `size` bytes from `start_` on; false at
  // the stream's end.
  bool Fill(std::size_t size);
  // Drops `size` bytes from the stream, held or not.
  bool Skip(std::size_t size);

  Source source_;
  std::string buffered_;
  std::size_t start_ = 0;
  // The last header could not be read: the next starts at "Content-Length:".
  bool lost_ = false;
};

// The body with its header, as it goes out.
std::string Framed(const std::string& body);

}  // namespace vok_config
