#include "engine/cmd/kit/json_answer.hpp"

#include "doc/json.hpp"
#include "engine/echo.hpp"

namespace brivok_engine::cmd::kit {

namespace {

struct JsonValue {
    const Json* value;
};

void serialize(brivok_base::json::Sink& sink, const JsonValue& v) { brivok_doc::json::write_value(sink, *v.value); }

}  // namespace

Answer answer_of(const Json& value) { return Answer::whole(JsonValue{&value}); }

void echo_answer(Session& session, Answer answer) {
    const Json result = std::move(answer).take();
    echo_result(session, result);
}

}  // namespace brivok_engine::cmd::kit
