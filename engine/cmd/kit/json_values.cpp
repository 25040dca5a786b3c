#include "engine/cmd/kit/json_values.hpp"

#include "doc/json.hpp"

namespace brivok_engine::cmd::kit {

Json given_values(const Params& p) {
    Json out = Json::object();
    for (const Param& entry : p.schema()) {
        if (entry.shape != Shape::Value) continue;
        auto v = entry.optional ? p.opt_value(entry.key) : p.required_value(entry.key);
        if (v && *v != nullptr) {
            out[std::string(entry.key)] = **v;
        } else if (auto null = p.given_null(entry.key); null && *null) {
            out[std::string(entry.key)] = nullptr;
        }
    }
    return out;
}

}  // namespace brivok_engine::cmd::kit
