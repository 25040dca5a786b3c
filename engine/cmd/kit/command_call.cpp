/*
 * Runs another command with text parameters and passes its result on as an Answer. The texts
 * become a JSON object for the command's run entry, and the JSON that comes back is replayed value
 * by value into a sink, so nested objects and arrays keep their shape.
 */
#include "engine/cmd/kit/command_call.hpp"

#include "base/json_sink.hpp"
#include "doc/json.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit {

namespace {

// Another command's answer, written back member by member as it came.
struct CalledAnswer {
    // Borrowed, not owned: the Json must outlive the writing.
    const Json* value;
};

void write_called(brivok_base::json::Sink& sink, const Json& v) {
    if (v.is_object()) {
        sink.begin_object();
        for (const auto& [k, m] : v.items()) {
            sink.key(k);
            write_called(sink, m);
        }
        sink.end_object();
    } else if (v.is_array()) {
        sink.begin_array();
        for (const Json& m : v) write_called(sink, m);
        sink.end_array();
    } else if (v.is_string()) {
        sink.string(v.get_ref<const std::string&>());
    } else if (v.is_boolean()) {
        // Unsigned is tested before integer, and integer before number, because each later test
        // also accepts the earlier kinds; in another order large unsigned values or whole numbers
        // would be written as the wrong type.
        sink.boolean(v.get<bool>());
    } else if (v.is_number_unsigned()) {
        sink.uinteger(v.get<std::uint64_t>());
    } else if (v.is_number_integer()) {
        sink.integer(v.get<std::int64_t>());
    } else if (v.is_number()) {
        sink.number(v.get<double>());
    } else {
        sink.null();
    }
}

void serialize(brivok_base::json::Sink& sink, const CalledAnswer& a) { write_called(sink, *a.value); }

}  // namespace

std::expected<Answer, EngineError> call_with_texts(Session& session, const CommandSpec& command,
                                                   std::span<const TextArg> args) {
    // With no values given the command still gets an empty object, not null. When a key comes
    // twice, the last value present wins.
    Json params = Json::object();
    for (const TextArg& arg : args) {
        if (arg.value) params[std::string(arg.key)] = *arg.value;
    }
    auto done = command.run(session, params);
    if (!done) return std::unexpected(done.error());
    // A null result becomes an empty Answer and is not written out as a null value.
    if (done->is_null()) return Answer();
    return Answer::whole(CalledAnswer{&*done});
}

}  // namespace brivok_engine::cmd::kit
