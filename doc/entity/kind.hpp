// EntityKind: the kind-specific half of an entity, a tagged union of the kinds with their
// records. Include it only where kinds are built or looked into; headers that pass entities
// around use doc/entity_fwd.hpp.
//
// For now the union holds the annotation kinds (text, multiline text, attribute definition,
// block reference, dimension, leader, multileader, hatch, table, tolerance frame); the remaining
// kinds join it in their fixed order. Copying, comparing and writing are compiled once, in
// kind.cpp.
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "doc/entity/attrib.hpp"
#include "doc/entity/dimension.hpp"
#include "doc/entity/hatch.hpp"
#include "doc/entity/insert.hpp"
#include "doc/entity/leader.hpp"
#include "doc/entity/mtext.hpp"
#include "doc/entity/table.hpp"
#include "doc/entity/text.hpp"
#include "doc/gdt.hpp"
#include "geom/json_sink.hpp"

namespace brivok_doc::entity {

class EntityKind {
public:
    // An Attrib held as a kind is an attribute definition ("attDef").
    using Variant =
        std::variant<Text, MText, Attrib, Insert, Dimension, Leader, MLeader, Hatch, Table, gdt::Tolerance>;

    template <class R>
        requires(!std::is_same_v<std::remove_cvref_t<R>, EntityKind> && std::is_constructible_v<Variant, R &&>)
    EntityKind(R&& record) : v_(std::forward<R>(record)) {}  // NOLINT: a record is its kind

    EntityKind(const EntityKind& other);
    EntityKind(EntityKind&& other) noexcept;
    EntityKind& operator=(const EntityKind& other);
    EntityKind& operator=(EntityKind&& other) noexcept;
    ~EntityKind();

    const Variant& get() const { return v_; }
    Variant& get() { return v_; }
    std::size_t index() const { return v_.index(); }
    // The record when the kind holds one of type R, else null.
    template <class R>
    const R* as() const { return std::get_if<R>(&v_); }
    template <class R>
    R* as() { return std::get_if<R>(&v_); }

    // The JSON tag: "text", "mText", "attDef", "insert", "dimension", "leader", "mLeader",
    // "hatch", "table", "tolerance".
    std::string_view tag() const;

    friend bool operator==(const EntityKind& a, const EntityKind& b);

private:
    Variant v_;
};

// One object: "type" with the tag first, then the record's members (never nested under a key of
// their own).
void serialize(brivok_geom::json::Sink& s, const EntityKind& k);

}  // namespace brivok_doc::entity
