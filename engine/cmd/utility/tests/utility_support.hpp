// Fixture of the utility command tests: a table of the shared test commands, the inquiry module
// (distance, area and mass properties) and the utility module, and a session on it; `run` and
// `fails` come from the view fixture.
#pragma once

#include <string>
#include <vector>

#include "engine/tests/view_support.hpp"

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

// The lines a typed script echoes.
inline std::vector<std::string> typed(Session& s, std::string_view script) {
    s.take_output();
    auto r = s.script(script);
    EXPECT_TRUE(r) << r.error().text();
    return s.take_output();
}

}  // namespace brivok_engine::test
