/*
 * Reads framed messages one at a time, hands each body to the server and writes the framed replies
 * to the output. The server's put-off work runs between messages, once neither the reader nor the
 * input has more to give. The loop ends at the server's exit, the end of input or an interrupt.
 */
#include "vok-config/lsp_run.h"

#include <string>
#include <vector>

#include "common/console.h"
#include "common/interrupts.h"
#include "vok-config/language_server.h"
#include "vok-config/lsp_disk_boards.h"
#include "vok-config/lsp_framing.h"

namespace vok_config {

common::Outcome RunLanguageServer(const common::RunContext& context) {
  MessageReader reader([&context](unsigned char* buffer, std::size_t size) {
    return common::ReadStandardInput(buffer, size, context.interrupts);
  });
  lsp::DiskBoards boards;
  LanguageServer server(boards);
  const auto send = [&context](const std::vector<std::string>& messages) {
    for (const std::string& out : messages) context.out.Write(Framed(out));
  };
  while (!server.Exited()) {
    // Changes that wait behind a check are taken first, and checked once.
    if (!reader.Holding() && !common::StandardInputWaiting()) send(server.Idle());
    const MessageReader::Message message = reader.Next();
    // Looked at before the status, so that an interrupted read is not taken for the end of input.
    if (context.interrupts.Pending() != 0) return common::Outcome::Interrupted();
    if (message.status == MessageReader::Status::kEnd) break;
    if (message.status == MessageReader::Status::kRefused ||
        message.status == MessageReader::Status::kTooLarge) {
      context.status.Write("vok-config lsp: refused " + message.why + "\n");
      if (message.status == MessageReader::Status::kTooLarge) send(server.TooLarge());
      continue;
    }
    send(server.Handle(message.body));
  }
  // Input that ends before the server has exited gives Failed, whatever the exit code.
  return server.Exited() && server.ExitCode() == 0 ? common::Outcome::Ok()
                                                   : common::Outcome::Failed();
}

}  // namespace vok_config
