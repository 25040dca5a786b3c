// The attribute commands of block references: keeping references in line with their block's
// attribute definitions (ATTSYNC), the display setting (ATTDISP), editing values one reference
// at a time or by find and replace (ATTEDIT, -ATTEDIT), and the block attribute manager
// (BATTMAN). The operations here are shared by those commands and their machines.
//
// Every operation that reaches all references of a block visits model space, then each
// layout's paper space in layout order, then every other block definition in key order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/function_ref.hpp"
#include "engine/cmd/kit/wildcard.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc::store {
class EntityStore;
}
namespace brivok_doc::tables {
struct Block;
}
namespace brivok_doc::entity {
struct Attrib;
struct Insert;
}

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::attribs {

// A list of name patterns separated by commas, each piece trimmed of white space and prepared
// once. A name matches when any piece matches it; an empty piece matches only the empty name.
// With `backslash_empty`, a piece that is exactly "\" also matches only the empty name.
class NameList {
public:
    explicit NameList(std::string_view text, bool backslash_empty = false);
    bool matches(std::string_view name) const;

private:
    std::vector<kit::Wildcard> pieces_;
    bool empty_piece_ = false;  // some piece matches only the empty name
};

// The references of `block` in model space, the layouts and every other block definition.
std::size_t reference_count(const brivok_doc::Drawing& drawing, std::string_view block);
// Applies the edit to every reference of `block` (copy on write; a block definition is copied
// only when it holds a reference); gives the number of references edited.
std::size_t update_references(brivok_doc::Drawing& drawing, std::string_view block,
                              brivok_base::FunctionRef<void(brivok_doc::entity::Entity&)> edit);
// The variable attribute definitions of a block, in store order.
std::vector<const brivok_doc::entity::Attrib*> variable_defs(const brivok_doc::tables::Block& block);
// Rewrites every reference of the block from its variable definitions, keeping values by tag:
// (stored name, references rewritten). "Block \"{}\" not found." for an unknown block.
std::expected<std::pair<std::string, std::size_t>, EngineError> sync(Session& session, std::string_view block);
// Gives every attribute tagged `old_tag` (ASCII case ignored) of every reference of the block the
// tag `new_tag`; the number of references visited.
std::expected<std::size_t, EngineError> rename_tag(Session& session, std::string_view block,
                                                   std::string_view old_tag, std::string_view new_tag);
// The non-anonymous blocks (key order) that match the patterns and hold a variable definition.
std::vector<std::string> blocks_with_attdefs(const Session& session, std::string_view patterns);
// Whether the active drawing has the block and it holds a variable definition.
bool has_attdefs(const Session& session, std::string_view block);
// "normal"/"n" 1, "on" 2, "off" 0 (trimmed, ASCII case ignored); none for anything else.
std::optional<std::int64_t> attmode(std::string_view text);
// Sets ATTMODE.
std::expected<void, EngineError> set_attmode(Session& session, std::int64_t value);
// ATTMODE of the active drawing; 1 when missing or unreadable or without a document.
std::int64_t current_attmode(const Session& session);

// The record of a handle in model space or a layout when it is a block reference, else null;
// valid until that store changes.
const brivok_doc::entity::Insert* find_insert(const brivok_doc::Drawing& drawing, Handle handle);

}  // namespace brivok_engine::cmd::attribs

namespace brivok_engine::cmd::attedit {

// One attribute of one reference: (reference handle, index in its attributes).
struct Match {
    Handle handle;
    std::size_t index = 0;
    friend bool operator==(const Match&, const Match&) = default;
};

// Block, tag and value patterns: comma-separated wildcards, "\" for the empty text.
struct Patterns {
    std::string block = "*";
    std::string tag = "*";
    std::string value = "*";
};

// The editable (not constant) attributes of the handles' references that the patterns
// select; invisible ones only with `include_invisible` or ATTMODE 2. Repeated handles count once.
std::expected<std::vector<Match>, EngineError> matching(const Session& session, const std::vector<Handle>& handles,
                                                        const Patterns& patterns, bool include_invisible);
// Every non-overlapping occurrence of `find` replaced; none when `find` is empty or absent, or
// when the result would exceed 65,536 bytes.
std::optional<std::string> replaced(std::string_view value, std::string_view find, std::string_view replacement);
// Replaces in the values of the matches; the number of values changed.
std::expected<std::size_t, EngineError> replace_all(Session& session, const std::vector<Match>& matches,
                                                    std::string_view find, std::string_view replacement);
// The handles of every entity of the current space, in store order.
std::expected<std::vector<Handle>, EngineError> all_in_space(const Session& session);
// Sets the value of one attribute of the reference (written only when it differs); the missing-
// entity error when no space holds the handle.
std::expected<void, EngineError> set_value(Session& session, const Match& match, std::string_view value);

}  // namespace brivok_engine::cmd::attedit
