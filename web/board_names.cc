#include "web/board_names.h"

#include <nlohmann/json.hpp>
#include <string>

#include "common/board_names.h"
#include "common/file_system.h"

namespace web {

common::Outcome PrintBoardNames(const common::RunContext& context) {
  return common::WithFiles(context.directory, [&context](common::FileSystem& fs) {
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (const common::BoardName& row : common::kBoardNames) {
      names.push_back({
          {"name", row.name},
          {"role", row.role},
          {"madeBy", common::MadeByWord(row.made_by)},
          {"boardFile", row.IsBoardFile()},
          {"twin", common::TwinWeightWord(row.twin)},
          {"entries", fs.Find(row.name).entries},
      });
    }
    const nlohmann::ordered_json document = {{"names", names}};
    // The page hands in its names as UTF-8; a byte that is not is shown
    // replaced rather than stopping the call.
    context.out.Write(document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                      "\n");
    return common::Outcome::Ok();
  });
}

}  // namespace web
