#include "engine/cmd/kit/json_values.hpp"

#include "doc/json.hpp"

namespace brivok_engine::cmd::kit {

namespace {

// A JSON value written as calls on a sink, members in their stored order.
struct JsonRecord {
    const Json* value;
};

void write_json(brivok_base::json::Sink& sink, const Json& v) {
    switch (v.type()) {
        case Json::value_t::object:
            sink.begin_object();
            for (const auto& [key, member] : v.items()) {
                sink.key(key);
                write_json(sink, member);
            }
            sink.end_object();
            return;
        case Json::value_t::array:
            sink.begin_array();
            for (const Json& e : v) write_json(sink, e);
            sink.end_array();
            return;
        case Json::value_t::string: sink.string(v.get_ref<const std::string&>()); return;
        case Json::value_t::boolean: sink.boolean(v.get<bool>()); return;
        case Json::value_t::number_integer: sink.integer(v.get<std::int64_t>()); return;
        case Json::value_t::number_unsigned: sink.uinteger(v.get<std::uint64_t>()); return;
        case Json::value_t::number_float: sink.number(v.get<double>()); return;
        case Json::value_t::null:
        case Json::value_t::binary:
        case Json::value_t::discarded: sink.null(); return;
    }
    sink.null();
}

void serialize(brivok_base::json::Sink& sink, const JsonRecord& r) { write_json(sink, *r.value); }

}  // namespace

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

Answer json_answer(const Json& value) { return Answer::whole(JsonRecord{&value}); }

}  // namespace brivok_engine::cmd::kit
