// Fixture of the utility command tests: a table of the shared test commands, the inquiry module
// (distance, area and mass properties) and the utility module, and a session on it.
#pragma once

#include <string>
#include <vector>

#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/tests/support.hpp"

namespace brivok_engine::test {

inline const cmd::CommandTable& utility_table() {
    static const cmd::Module modules[] = {
        {"test", &test_specs, nullptr, nullptr},
        {"inquiry", &cmd::inquiry::specs, nullptr, nullptr},
        {"utility", &cmd::utility::specs, nullptr, nullptr},
    };
    static const cmd::CommandTable table = cmd::CommandTable::assemble(modules);
    return table;
}

inline Session utility_session() {
    Session s = Session::empty();
    s.use_commands(&utility_table());
    s.new_drawing(false);
    return s;
}

inline std::expected<Json, EngineError> run(Session& s, std::string_view id, std::string_view params = "{}") {
    return s.execute(id, brivok_doc::json::parse(params).value());
}

inline std::string fails(Session& s, std::string_view id, std::string_view params = "{}") {
    auto r = run(s, id, params);
    return r ? std::string("(succeeded)") : r.error().text();
}

// The lines a typed script echoes.
inline std::vector<std::string> typed(Session& s, std::string_view script) {
    s.take_output();
    auto r = s.script(script);
    EXPECT_TRUE(r) << r.error().text();
    return s.take_output();
}

}  // namespace brivok_engine::test
