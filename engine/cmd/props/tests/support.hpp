// Shared by the property command tests: runners that parse their parameters and give the answer
// or the failure text, and builders of objects in model space.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "doc/json.hpp"
#include "engine/tests/draw_support.hpp"

namespace brivok_engine::test::props {

using namespace brivok_engine::test::draw;

inline std::expected<Json, EngineError> run(Session& s, std::string_view id, std::string_view params) {
    return s.execute(id, brivok_doc::json::parse(params).value());
}

// The compact JSON of a command's answer, or the failure text.
inline std::string answer(Session& s, std::string_view id, std::string_view params = "{}") {
    auto r = run(s, id, params);
    return r ? r->dump() : r.error().text();
}

inline Handle add(Session& s, ent::EntityKind kind, ent::Common common = {}) {
    return *(*s.doc_mut())->add_as_is(brivok_doc::Space::model(), std::move(common), std::move(kind));
}

// {"handles":["hex"]} with the given extra members (text after a comma, may be empty).
inline std::string on(Handle h, std::string_view rest = "") {
    return fmt::format(R"({{"handles":["{}"]{}{}}})", h.hex(), rest.empty() ? "" : ",", rest);
}

inline brivok_doc::Drawing& writable(Session& s) { return **s.doc_mut(); }
inline const brivok_doc::Drawing& drawing(const Session& s) { return **s.doc(); }

// An entity inside the block definition, made when missing.
inline Handle in_block(Session& s, std::string_view block, ent::EntityKind kind, ent::Common common = {}) {
    brivok_doc::Drawing& d = writable(s);
    if (!d.blocks.contains(block)) {
        d.blocks.emplace(std::string(block), std::make_shared<brivok_doc::tables::Block>(std::string(block)));
    }
    const Handle h = *d.next_handle.take();
    (void)d.block_mut(block)->entities.push(ent::Entity{h, std::move(common), std::move(kind)});
    return h;
}

inline ent::Entity block_entity(const Session& s, std::string_view block, Handle h) {
    return *drawing(s).block(block)->entities.get(h);
}

using Lines = std::vector<std::string>;

// Types each entry (an empty one is Enter) and gives what was echoed meanwhile; a refused entry
// shows as "! " and its text.
inline Lines typed(Session& s, std::initializer_list<std::string> lines) {
    s.take_output();
    for (const auto& l : lines) {
        if (auto r = s.cmdline(l); !r) s.echo("! " + r.error().text());
    }
    return s.take_output();
}

template <ent::EntityKind::Type T>
auto kind_of(const Session& s, Handle h) {
    return *entity(s, h).kind.get_if<T>();
}

}  // namespace brivok_engine::test::props
