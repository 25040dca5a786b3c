// ARRAY: chooses the rectangular, polar or path array by `type` and hands it the call's
// parameters as they are, whatever they hold (which is why this file reads JSON).
#include <string>

#include "base/ascii.hpp"
#include "doc/json.hpp"
#include "engine/cmd/array/msg.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"

namespace brivok_engine::cmd::array {

std::expected<Json, EngineError> run_array(Session& session, const Json& params) {
    std::string type = "rectangular";
    if (auto t = str_param(params, "type")) type = brivok_base::ascii::lower(*t);
    std::string_view target;
    if (type == "r" || type == "rect" || type == "rectangular") {
        target = "arrayrect";
    } else if (type == "po" || type == "polar") {
        target = "arraypolar";
    } else if (type == "pa" || type == "path") {
        target = "arraypath";
    } else {
        return std::unexpected(bad("array", msg::kBadType));
    }
    const CommandSpec* spec = find_command(target);
    if (spec == nullptr || spec->run == nullptr) return std::unexpected(EngineError::unknown_command(std::string(target)));
    return spec->run(session, params);
}

}  // namespace brivok_engine::cmd::array
