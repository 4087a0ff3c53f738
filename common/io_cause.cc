/*
 * Builds the line for a failed call: CauseLine joins the program's name, CallOn's verb and entry,
 * Reason's text and the optional detail. The operation strings of IoFault act as keys here, for
 * the verb and, when error is 0, for the reason.
 */
#include "common/io_cause.h"

#include <cstring>

#include "common/message_text.h"

namespace common {

namespace {

// What the call was doing, as the line says it.
std::string Doing(const std::string& operation) {
  static constexpr struct {
    const char* operation;
    const char* doing;
  } kDoings[] = {
      {"open", "opening"},    {"create", "creating"}, {"read", "reading"},
      {"write", "writing"},   {"seek", "seeking in"}, {"size", "telling the size of"},
      {"sync", "syncing"},    {"close", "closing"},   {"remove", "removing"},
      {"rename", "renaming"}, {"list", "listing"},    {"lock", "locking"},
      {"enter", "entering"},
  };
  for (const auto& each : kDoings) {
    if (operation == each.operation) return each.doing;
  }
  // An operation that the table lacks is shown by its own word, so the line still names the call.
  return operation;
}

}  // namespace

std::string Reason(const IoFault& fault) {
  std::string reason;
  // strerror(0) would read as success, so without an error number the operation picks the words.
  if (fault.error != 0) {
    reason = std::strerror(fault.error);
  } else if (fault.operation == "write") {
    reason = "the disk took no more bytes";
  } else if (fault.operation == "open" || fault.operation == "create") {
    reason = "not a regular file";
  } else {
    reason = "failed";
  }
  if (fault.code != 0) reason += " (code " + std::to_string(fault.code) + ")";
  return reason;
}

std::string CallOn(const IoFault& fault) {
  const std::string name = fault.name == "." ? "the directory" : Escaped(fault.name);
  return Doing(fault.operation) + " " + name;
}

std::string Grouped(std::uint64_t count) {
  std::string digits = std::to_string(count);
  // Commas go in from the right, so the positions still to come stay valid: 4294967296 takes them
  // at 7, 4 and 1. Stopping at 3 keeps a comma from the front of 106,496.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string CauseLine(std::string_view program, const IoFault& fault, std::string_view detail) {
  std::string line = std::string(program) + ": " + CallOn(fault) + ": " + Reason(fault);
  if (!detail.empty()) line += std::string(", ") + std::string(detail);
  return line + "\n";
}

}  // namespace common
