#include "engine/cmd/kit/refusal_as.hpp"

#include <string>
#include <utility>

namespace brivok_engine::cmd::kit {

EngineError refusal_as(std::string_view id, EngineError error) {
    if (error.kind() != EngineError::Kind::BadParams) return error;
    return EngineError::bad_params(std::string(id), error.detail());
}

}  // namespace brivok_engine::cmd::kit
