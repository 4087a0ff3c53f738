// Check's mechanical fixes applied to the startup file's bytes: by
// `vok-config check --fix` to VOK.SET on the disk, and by the language
// server's fix-all to the editor's text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "vok-config/findings.h"

namespace vok_config {

struct FixedStartup {
  std::string bytes;
  std::size_t applied = 0;  // the fixes made
};

// The bytes with the mechanical fixes of the findings of `file` (the
// startup file's entry as the directory spells it) made,
// each fix whole or not at all. A fix is left out where one of its edits
// overlaps an edit made before it, or does not lie within its line's bytes
// as setup reads them (a line holding CR, 0x8D, Ctrl-Z or NUL, whose
// columns count bytes that setup drops).
FixedStartup ApplyMechanicalFixes(const std::string& bytes, const std::vector<Finding>& findings,
                                  const std::string& file);

// The startup file's findings for its bytes as they would be.
using StartupCheck = std::function<std::vector<Finding>(const std::string& bytes)>;

// Fixes in rounds, each over the findings of the bytes that the round
// before left, until a round makes none: a fix may stand only once
// another has been made (a line that overrides two). At most kFixRounds.
inline constexpr int kFixRounds = 8;
FixedStartup FixAll(const std::string& bytes, const StartupCheck& check, const std::string& file);

}  // namespace vok_config
