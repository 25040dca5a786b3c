// Shared by the attribute command tests: a drawing with the block DOOR and its references.
#pragma once

#include <memory>
#include <string>

#include "doc/tables/block.hpp"
#include "engine/cmd/block/attribs/attribs.hpp"
#include "engine/cmd/block/tests/support.hpp"

namespace brivok_engine::test::attribs {

using namespace brivok_engine::test::blocks;

inline ent::Attrib attdef(std::string tag, std::string value, Vec3 at, bool invisible = false, bool constant = false) {
    ent::Attrib a;
    a.tag = std::move(tag);
    a.prompt = a.tag + "?";
    a.text.value = std::move(value);
    a.text.height = 0.5;
    a.text.insert = at;
    a.invisible = invisible;
    a.constant = constant;
    return a;
}

inline void push(brivok_doc::Drawing& d, brivok_doc::store::EntityStore& store, ent::EntityKind kind,
                 std::string layer = "0") {
    ent::Common c;
    c.layer = std::move(layer);
    ASSERT_TRUE(store.push(ent::Entity{*d.next_handle.take(), c, std::move(kind)}));
}

// DOOR, base (1, 1): a line, WIDTH (default "800"), DEPTH (invisible, "40"), MAKER (constant,
// "ACME").
inline Session door_session() {
    Session s = session();
    auto& d = **s.doc_mut();
    auto b = std::make_shared<brivok_doc::tables::Block>("DOOR");
    b->base = {1, 1, 0};
    push(d, b->entities, ent::Line{{0, 0, 0}, {2, 0, 0}});
    push(d, b->entities, ent::EntityKind::of<Type::AttDef>(attdef("WIDTH", "800", {1, 1, 0})));
    push(d, b->entities, ent::EntityKind::of<Type::AttDef>(attdef("DEPTH", "40", {1, 2, 0}, true)));
    push(d, b->entities, ent::EntityKind::of<Type::AttDef>(attdef("MAKER", "ACME", {1, 3, 0}, false, true)));
    d.blocks["DOOR"] = b;
    return s;
}

inline Handle place(Session& s, Vec2 at, const char* tags = "{}", double sx = 1, double sy = 1) {
    return *brivok_engine::cmd::blocks::insert_with(s, "DOOR", at, sx, sy, 0, std::nullopt, Json::parse(tags));
}

inline std::string hex(Handle h) { return h.hex(); }

}  // namespace brivok_engine::test::attribs
