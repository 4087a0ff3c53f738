// The language server's framing and dispatch over any bytes: the stream is
// split into messages as the server reads standard input, and each message
// goes to the server, whose documents are checked on an in-memory board.
// Nothing may crash, hang or grow without bound; every answer is JSON.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "vok-config/language_server.h"
#include "vok-config/lsp_framing.h"

namespace {

// A board of no other file: the check sees the text alone.
class NoBoards final : public vok_config::Boards {
 public:
  vok_config::BoardFindings Check(const vok_config::EditedBoard&) override { return {}; }
  std::optional<std::string> Read(const vok_config::EditedBoard&) override { return std::nullopt; }
  void Close(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  vok_config::MessageReader reader([&](unsigned char* buffer, std::size_t wanted) {
    // The stream comes in pieces of up to 7 bytes, as a pipe may give it.
    const std::size_t count = std::min({wanted, size - at, std::size_t{7}});
    std::memcpy(buffer, data + at, count);
    at += count;
    return common::InputRead{true, count};
  });
  NoBoards boards;
  vok_config::LanguageServer server(boards);
  for (int messages = 0; messages < 1000 && !server.Exited(); ++messages) {
    const vok_config::MessageReader::Message message = reader.Next();
    if (message.status == vok_config::MessageReader::Status::kEnd) break;
    std::vector<std::string> outs;
    if (message.status == vok_config::MessageReader::Status::kRefused) continue;
    if (message.status == vok_config::MessageReader::Status::kTooLarge) {
      outs = server.TooLarge();
    } else {
      outs = server.Handle(message.body);
    }
    // The checks put off run as they would while the input waits.
    if (messages % 3 == 2) {
      for (std::string& out : server.Idle()) outs.push_back(std::move(out));
    }
    for (const std::string& out : outs) {
      if (out.empty() || out.front() != '{' || out.back() != '}') __builtin_trap();
    }
  }
  return 0;
}
