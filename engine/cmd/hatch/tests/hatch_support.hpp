// Shared by the hatch command tests: figures to hatch and the hatches made.
#pragma once

#include <string>
#include <vector>

#include "engine/cmd/dim/tests/dim_support.hpp"

namespace brivok_engine::test::hatch {

using namespace brivok_engine::test::dim;

inline ent::Hatch hatch_of(const Session& s, Handle h) {
    const ent::Entity e = entity(s, h);
    const auto* x = e.kind.get_if<Type::Hatch>();
    EXPECT_NE(x, nullptr);
    return x ? *x : ent::Hatch{};
}

// The hatch a command that must succeed made (its first).
inline ent::Hatch made(Session& s, std::string_view id, std::string_view params) {
    return hatch_of(s, handle_of(run(s, id, params)));
}

// A closed square polyline from (x, y) with side a.
inline Handle add_square(Session& s, double x, double y, double a) {
    ent::LwPolyline p;
    p.closed = true;
    for (Vec2 v : {Vec2{x, y}, Vec2{x + a, y}, Vec2{x + a, y + a}, Vec2{x, y + a}}) p.vertices.push_back({v, 0, 0, 0});
    return *s.add_entity(std::move(p));
}

inline Handle add_circle(Session& s, double x, double y, double r) { return *s.add_entity(ent::Circle{{x, y, 0}, r}); }

inline void set_header(Session& s, std::string_view name, brivok_doc::header::HVal v) {
    (*s.doc_mut())->header.set(name, std::move(v));
}

inline std::string hex(Handle h) { return h.hex(); }

// A square loop from (x, y) with side a, without sources.
inline ent::HatchLoop square_loop(double x, double y, double a, bool outer = true) {
    ent::HatchLoop l;
    l.outer = outer;
    for (Vec2 v : {Vec2{x, y}, Vec2{x + a, y}, Vec2{x + a, y + a}, Vec2{x, y + a}}) l.vertices.push_back({v, 0, 0, 0});
    return l;
}

// A hatch of these loops added as it is (pattern ANSI31, not associative).
inline Handle add_hatch(Session& s, std::vector<ent::HatchLoop> loops, std::string pattern = "ANSI31") {
    ent::Hatch h;
    h.pattern = std::move(pattern);
    h.loops = std::move(loops);
    return *s.add_entity(ent::EntityKind::of<Type::Hatch>(std::move(h)));
}

}  // namespace brivok_engine::test::hatch
