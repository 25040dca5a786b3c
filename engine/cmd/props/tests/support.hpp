// Shared by the property command tests: runners that parse their parameters and give the answer
// or the failure text, and builders of objects in model space.
#pragma once

#include <string>
#include <string_view>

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

template <ent::EntityKind::Type T>
auto kind_of(const Session& s, Handle h) {
    return *entity(s, h).kind.get_if<T>();
}

}  // namespace brivok_engine::test::props
