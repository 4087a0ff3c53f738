// The framing of the Language Server Protocol over a byte stream: each
// message a header of "Name: value" lines ended by CR LF, an empty line, and
// a body of as many bytes as its Content-Length says.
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
    kMessage,  // `body` holds the next message
    kRefused,  // a header without a right Content-Length, or a body too large
    kEnd,      // the stream has ended, or cannot be read
  };
  struct Message {
    Status status = Status::kEnd;
    std::string body;  // the message, with kMessage
    std::string why;   // what was refused, with kRefused
  };
  // The next message. After a refusal the next call goes on with the next
  // header that the stream holds.
  Message Next();

 private:
  Status Read(Message* message);
  // Makes `buffered_` hold at least `size` bytes from `start_` on; false at
  // the stream's end.
  bool Fill(std::size_t size);
  // Drops `size` bytes from the stream, held or not.
  bool Skip(std::size_t size);

  Source source_;
  std::string buffered_;
  std::size_t start_ = 0;
};

// The body with its header, as it goes out.
std::string Framed(const std::string& body);

}  // namespace vok_config
