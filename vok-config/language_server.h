// `vok-config lsp`: a language server (Language Server Protocol 3.17) for
// startup files. Each document is the VOK.SET of the board in its directory:
// its diagnostics are check's findings for that board with the editor's text
// as VOK.SET; a keyword has its documentation on hover; keywords, event
// types and the o option complete; check's fixes are quick fixes; the
// settings, topics and events make the outline.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vok-config/findings.h"

namespace vok_config {

// A board as an editor has it: its directory, the entry of the startup file
// that the editor has open (as its URI spells it), and that file's bytes as
// the editor has them. No directory: a startup file of no board, such as an
// editor's buffer that was never saved.
struct EditedBoard {
  std::string directory;
  std::string entry;
  std::string startup;
};

// Check's findings of the board, and the entry edited as the directory
// spells it ("": as the editor does).
struct BoardFindings {
  std::string entry;
  std::vector<Finding> findings;
};

// The boards' directories on disk, as the server reaches them.
class Boards {
 public:
  virtual ~Boards() = default;
  // Check's findings of the board with the editor's startup file in it.
  virtual BoardFindings Check(const EditedBoard& board) = 0;
  // The startup file that the editor has open, as it is on disk (the
  // board's `startup` is not read), which tells how the editor's text is
  // encoded; none when it cannot be read.
  virtual std::optional<std::string> Read(const EditedBoard& board) = 0;
  // No document of the directory is open any longer.
  virtual void Close(const std::string& directory) = 0;
};

class LanguageServer {
 public:
  // The boards stay the caller's, for as long as the server is.
  explicit LanguageServer(Boards& boards);
  ~LanguageServer();
  LanguageServer(const LanguageServer&) = delete;
  LanguageServer& operator=(const LanguageServer&) = delete;

  // Takes one message's body and returns the bodies that go out for it,
  // responses and notifications, in order. A change is checked when a
  // request comes, or at Idle: changes that come one after the other are
  // checked once.
  std::vector<std::string> Handle(const std::string& body);
  // The findings of the documents changed since theirs went out, published:
  // for a time when no message waits.
  std::vector<std::string> Idle();
  // A message too large to take was read past: the user is told, and the
  // open documents' findings wait for their text.
  std::vector<std::string> TooLarge();
  // True once `exit` came; then the code the process ends with: 0 after a
  // shutdown, else 1.
  bool Exited() const;
  int ExitCode() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vok_config
