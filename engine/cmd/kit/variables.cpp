#include "engine/cmd/kit/variables.hpp"

#include "doc/json.hpp"
#include "engine/session.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::kit {

std::expected<void, EngineError> set_variable(Session& session, std::string_view name, brivok_geom::Vec2 value) {
    return sysvars::set(session, name, Json::array({value.x, value.y}));
}

}  // namespace brivok_engine::cmd::kit
