// Shared by the dimension command tests: running commands and reading the dimensions they made.
// Its own run and refusal rather than the engine tests' kit: a refusal here also checks that the
// drawing stayed as it was, and with the kit in view the kit's refusal would be taken instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/tests/draw_support.hpp"
#include "render/dim/dimension.hpp"

namespace brivok_engine::test::dim {

using namespace brivok_engine::test::draw;
using Type = ent::EntityKind::Type;

inline Handle add_line(Session& s, double x0, double y0, double x1, double y1) {
    return *s.add_entity(ent::Line{Vec3{x0, y0, 0}, Vec3{x1, y1, 0}});
}

// A one-letter text at the point.
inline ent::Text text_at(double x, double y) {
    ent::Text t;
    t.insert = Vec3{x, y, 0};
    t.height = 1;
    t.value = "x";
    return t;
}

// The answer of a command that must succeed.
inline Json run(Session& s, std::string_view id, std::string_view params) {
    auto r = s.execute(id, Json::parse(params));
    EXPECT_TRUE(r) << id << " " << params << ": " << (r ? "" : r.error().text());
    return r ? *r : Json();
}

// The message of a command that must fail; the drawing must stay as it was.
inline std::string refusal(Session& s, std::string_view id, std::string_view params) {
    const auto before = *s.doc();
    auto r = s.execute(id, Json::parse(params));
    EXPECT_FALSE(r) << id << " " << params;
    EXPECT_EQ(*s.doc(), before) << id << " " << params;
    return r ? std::string() : r.error().text();
}

// The handles as a JSON array of hexadecimal strings, to build parameters from.
inline std::string hexes(const std::vector<Handle>& hs) {
    std::string out = "[";
    for (const Handle h : hs) {
        if (out.size() > 1) out += ',';
        out += '"';
        out += h.hex();
        out += '"';
    }
    return out + "]";
}

inline Handle handle_of(const Json& answer) { return *Handle::parse_hex(answer.at("handle").get<std::string>()); }

inline ent::Dimension dimension(const Session& s, Handle h) {
    const ent::Entity e = entity(s, h);
    const auto* d = e.kind.get_if<Type::Dimension>();
    EXPECT_NE(d, nullptr);
    return d ? *d : ent::Dimension{};
}

// The dimension a command that must succeed added.
inline ent::Dimension placed(Session& s, std::string_view id, std::string_view params) {
    return dimension(s, handle_of(run(s, id, params)));
}

// The model-space dimensions in store order.
inline std::vector<ent::Dimension> model_dims(const Session& s) {
    std::vector<ent::Dimension> out;
    for (const auto& e : model(s)) {
        if (const auto* d = e.kind.get_if<Type::Dimension>()) out.push_back(*d);
    }
    return out;
}

inline void expect_xy(const Vec3& got, Vec2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

// The dimension keeps the text point it is drawn with (off the origin for every test shape).
inline void expect_drawn_text(const Session& s, const ent::Dimension& d, const char* what) {
    const Vec2 drawn = brivok_render::dimension_in(**s.doc(), d).text_pos;
    expect_xy(d.textMid, drawn, what);
    EXPECT_GT(drawn.len(), 1e-6) << what;
    EXPECT_EQ(d.textMid.z, 0.0) << what;
}

}  // namespace brivok_engine::test::dim
