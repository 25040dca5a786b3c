// Shared by the layer command tests: a session on the process command table with one new
// drawing, runners that parse their parameters, and builders of objects on layers in model
// space, a layout and a block definition.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/session.hpp"

namespace brivok_engine::test::layer {

namespace ent = brivok_doc::entity;
using brivok_doc::Space;

inline Json parse(std::string_view text) { return brivok_doc::json::parse(text).value(); }

inline std::expected<Json, EngineError> run(Session& s, std::string_view id, std::string_view params = "{}") {
    return s.execute(id, parse(params));
}

// The compact JSON of a command's answer, or the failure text.
inline std::string answer(Session& s, std::string_view id, std::string_view params = "{}") {
    auto r = run(s, id, params);
    return r ? r->dump() : r.error().text();
}

inline const brivok_doc::Drawing& drawing(const Session& s) { return **s.doc(); }
inline brivok_doc::Drawing& writable(Session& s) { return **s.doc_mut(); }

inline const brivok_doc::tables::Layer* layer(const Session& s, std::string_view name) {
    return drawing(s).layer(name);
}

// A line on `layer` in the space, added as it is (the layer table is not touched).
inline Handle line_on(Session& s, std::string_view layer, const Space& space = Space::model()) {
    ent::Common c;
    c.layer = std::string(layer);
    return *writable(s).add_as_is(space, c, ent::EntityKind(ent::Line{{0, 0, 0}, {1, 0, 0}}));
}

// A line on `layer` inside the block definition `block`, made when missing.
inline Handle line_in_block(Session& s, std::string_view block, std::string_view layer) {
    brivok_doc::Drawing& d = writable(s);
    if (!d.blocks.contains(block)) d.blocks.emplace(std::string(block), std::make_shared<brivok_doc::tables::Block>(std::string(block)));
    const Handle h = *d.next_handle.take();
    ent::Common c;
    c.layer = std::string(layer);
    (void)d.block_mut(block)->entities.push(ent::Entity{h, c, ent::EntityKind(ent::Line{{0, 0, 0}, {1, 0, 0}})});
    return h;
}

// A viewport in Layout1 with these frozen layers and per-viewport colours.
inline Handle viewport(Session& s, std::vector<std::string> frozen, brivok_color::LayerColors colours = {}) {
    ent::Viewport vp;
    vp.width = 10;
    vp.height = 10;
    vp.viewHeight = 10;
    vp.frozenLayers = std::move(frozen);
    vp.layerColors = std::move(colours);
    return *writable(s).add_as_is(Space::paper("Layout1"), ent::Common{}, ent::EntityKind(std::move(vp)));
}

inline ent::Viewport viewport_of(const Session& s, Handle h) {
    return *drawing(s).entity(h)->kind.get_if<ent::EntityKind::Type::Viewport>();
}

inline std::string layer_of(const Session& s, Handle h) { return drawing(s).entity(h)->common.layer; }

inline std::vector<std::string> layer_names(const Session& s) {
    std::vector<std::string> out;
    for (const auto& l : drawing(s).layers) out.push_back(l.name);
    return out;
}

// A session whose drawing has these layers besides 0 and Defpoints.
inline Session with_layers(std::initializer_list<const char*> names) {
    Session s = Session::create();
    for (const char* n : names) EXPECT_TRUE(run(s, "layer.new", std::string(R"({"name":")") + n + "\"}"));
    return s;
}

using Lines = std::vector<std::string>;

// Types each entry (an empty one is Enter) and gives what was echoed meanwhile; a refused entry
// shows as "! " and its text.
inline Lines typed(Session& s, std::initializer_list<const char*> lines) {
    s.take_output();
    for (const char* l : lines) {
        auto r = s.cmdline(l);
        if (!r) s.echo("! " + r.error().text());
    }
    return s.take_output();
}

}  // namespace brivok_engine::test::layer
