// The block attribute manager: a block's attribute definitions as an ordered set that can be
// listed, edited, removed and reordered, after which the block's references are brought in line.
// Every change copies the block definition (sharing its unchanged chunks), changes the copy and
// stores it back, so a failure leaves the drawing as it was.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_sink.hpp"
#include "engine/cmd/block/attribs/attribs.hpp"

namespace brivok_engine::cmd::battman {

// One attribute definition of a block: its entity's handle, its record and its entity's layer.
struct Def {
    Handle handle;
    const brivok_doc::entity::Attrib* attrib = nullptr;
    std::string layer;
};

// The edit of one definition; an absent member leaves its property.
struct Change {
    std::optional<std::string> tag;
    std::optional<std::string> prompt;
    std::optional<std::string> value;
    std::optional<bool> invisible;
    std::optional<bool> constant;
    std::optional<double> height;
    std::optional<std::string> layer;
};

// Every attribute definition of the block, in store order (valid while the block is).
std::vector<Def> defs(const brivok_doc::tables::Block& block);
// The first definition whose tag equals the trimmed tag ignoring ASCII case, else
// "Block \"{}\" has no attribute tagged \"{}\".".
std::expected<Handle, EngineError> find(const brivok_doc::tables::Block& block, std::string_view tag);
// {attributes, block, references}: the definitions as BATTMAN answers them.
struct Listing {
    std::string block;
    std::vector<Def> defs;
    std::size_t references = 0;
};
void serialize(brivok_base::json::Sink& sink, const Listing& listing);
std::expected<Listing, EngineError> listing(const Session& session, std::string_view block);
// Changes one definition; gives its tag afterwards.
std::expected<std::string, EngineError> edit(Session& session, std::string_view block, std::string_view tag,
                                             const Change& change);
std::expected<void, EngineError> remove(Session& session, std::string_view block, std::string_view tag);
// Moves one definition a place up (-1) or down (+1) among the definitions.
std::expected<void, EngineError> shift(Session& session, std::string_view block, std::string_view tag, int step);
// Puts the definitions in the order of the tags, which must name each once.
std::expected<void, EngineError> set_order(Session& session, std::string_view block,
                                           const std::vector<std::string>& tags);
// Rebuilds the block's store with its definitions in the given order, in the positions
// definitions held; every other entity keeps its place.
void reorder(brivok_doc::tables::Block& block, const std::vector<Handle>& order);
// Renames the tag in the references when it changed (beyond ASCII case), then syncs them; the
// number of references synchronised.
std::expected<std::size_t, EngineError> apply(Session& session, std::string_view block,
                                              const std::optional<std::pair<std::string, std::string>>& rename);

}  // namespace brivok_engine::cmd::battman
