// `vok-config lsp`: a language server (Language Server Protocol 3.17) for
// startup files. Each document is the VOK.SET of the board in its directory:
// its diagnostics are check's findings for that board with the editor's text
// as VOK.SET; a keyword has its documentation on hover; keywords, event
// types and the o option complete; check's fixes are quick fixes; the
// settings, topics and events make the outline.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/outcome.h"
#include "common/run_context.h"
#include "vok-config/findings.h"

namespace vok_config {

// A board as an editor has it: its directory, and the startup file's bytes.
struct EditedBoard {
  std::string directory;
  std::string startup;
};

// Checks the board with the editor's startup file as its VOK.SET.
using DocumentCheck = std::function<std::vector<Finding>(const EditedBoard& board)>;

class LanguageServer {
 public:
  explicit LanguageServer(DocumentCheck check);
  ~LanguageServer();
  LanguageServer(const LanguageServer&) = delete;
  LanguageServer& operator=(const LanguageServer&) = delete;

  // Takes one message's body and returns the bodies that go out for it,
  // responses and notifications, in order.
  std::vector<std::string> Handle(const std::string& body);
  // True once `exit` came; then the code the process ends with: 0 after a
  // shutdown, else 1.
  bool Exited() const;
  int ExitCode() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The server on standard input and output; standard error says what it
// refused. Ok when the client shut it down before its exit.
common::Outcome RunLanguageServer(const common::RunContext& context);

}  // namespace vok_config
