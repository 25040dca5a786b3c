// What the array tests share: lines to array, commands that must pass or fail, typed refusals
// and the array left in model space.
#pragma once

#include <string>
#include <utility>

#include "doc/drawing.hpp"
#include "engine/tests/draw_support.hpp"

namespace brivok_engine::test::array {

using namespace brivok_engine::test::draw;

inline Handle add_line(Session& s, Vec2 a, Vec2 b, std::string layer = "0") {
    ent::Common c;
    c.layer = std::move(layer);
    return *(*s.doc_mut())->add_as_is(brivok_doc::Space::model(), c, ent::Line{a.to3(), b.to3()});
}

inline Json run(Session& s, std::string_view id, const Json& params) {
    auto r = s.execute(id, params);
    EXPECT_TRUE(r) << id << " " << params.dump() << ": " << (r ? "" : r.error().text());
    return r ? *r : Json();
}

inline std::string failure(Session& s, std::string_view id, const Json& params) {
    auto r = s.execute(id, params);
    EXPECT_FALSE(r) << id << " " << params.dump();
    return r ? "" : r.error().text();
}

// What a machine echoes last for a typed line (a refusal keeps it at its prompt).
inline std::string refusal(Session& s, const char* line) {
    (void)s.take_output();
    EXPECT_TRUE(s.cmdline(line)) << line;
    const auto out = s.take_output();
    return out.empty() ? "" : out.back();
}

// The first array in model space: its record and its reference.
inline std::pair<brivok_doc::ArrayParams, ent::Insert> the_array(const Session& s) {
    for (const auto& e : model(s)) {
        if (const auto* ref = e.kind.get_if<ent::EntityKind::Type::Insert>()) {
            if (auto p = (*s.doc())->array_params(e)) return {*p, *ref};
        }
    }
    ADD_FAILURE() << "no array";
    return {};
}

}  // namespace brivok_engine::test::array
