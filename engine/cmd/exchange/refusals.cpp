// ATTACH, SHARE and 3DORBIT: listed so that users find them, refused with what to do instead.
#include "doc/json.hpp"
#include "engine/cmd/exchange/exchange.hpp"
#include "engine/cmd/exchange/msg.hpp"

namespace brivok_engine::cmd::exchange {

std::expected<Json, EngineError> run_attach(Session&, const Json&) {
    return std::unexpected(EngineError::message(std::string(msg::kAttach)));
}

std::expected<Json, EngineError> run_share(Session&, const Json&) {
    return std::unexpected(EngineError::message(std::string(msg::kShare)));
}

std::expected<Json, EngineError> run_orbit(Session&, const Json&) {
    return std::unexpected(EngineError::message(std::string(msg::kOrbit)));
}

}  // namespace brivok_engine::cmd::exchange
