/*
 * Reads JSON values through pointers that may be null, so that what Member returns can go straight
 * into StringOf or IndexOf, and a missing member comes out as none.
 */
#include "vok-config/lsp_json.h"

namespace vok_config::lsp {

const Json* Member(const Json* value, const char* key) {
  if (value == nullptr || !value->is_object()) return nullptr;
  const auto found = value->find(key);
  return found == value->end() ? nullptr : &*found;
}

std::optional<std::string> StringOf(const Json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::uint64_t> IndexOf(const Json* value) {
  if (value == nullptr || !value->is_number_unsigned()) {
    // A count can also be stored as a signed integer, as when the value was built from an int.
    if (value != nullptr && value->is_number_integer() && value->get<std::int64_t>() >= 0) {
      return static_cast<std::uint64_t>(value->get<std::int64_t>());
    }
    return std::nullopt;
  }
  return value->get<std::uint64_t>();
}

Json VersionOf(const Json* document) {
  const Json* version = Member(document, "version");
  return version != nullptr && version->is_number_integer() ? *version : Json(nullptr);
}

std::string Dumped(const Json& value) {
  // With the default handler, dump throws on a string that is no UTF-8.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vok_config::lsp
