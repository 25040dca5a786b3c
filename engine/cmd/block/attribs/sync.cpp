// Keeping block references in line with their block's attribute definitions, and the operations
// the attribute commands share: reference walks, tag renaming, the name lists and ATTMODE.
#include <algorithm>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "doc/tables/block.hpp"
#include "engine/cmd/block/attribs/attribs.hpp"
#include "engine/cmd/block/attribs/msg.hpp"
#include "engine/cmd/block/msg.hpp"
#include "engine/cmd/block/block.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::attribs {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;
using Type = ent::EntityKind::Type;

// Cuts the text at commas and trims the pieces: "Q*, a" gives the patterns "Q*" and "a". An empty
// piece, or a lone backslash when backslash_empty is set, does not become a pattern but sets the
// flag that lets the empty name match. An empty text is one empty piece, so such a list holds no
// patterns at all.
NameList::NameList(std::string_view text, bool backslash_empty) {
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view piece =
            brivok_base::unicode::trim(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        if (piece.empty() || (backslash_empty && piece == "\\")) {
            empty_piece_ = true;
        } else {
            pieces_.emplace_back(piece);
        }
        // The test comes after the piece is stored, so the text behind the last comma counts too:
        // "A," gives the pattern "A" and an empty piece.
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
}

bool NameList::matches(std::string_view name) const {
    if (name.empty() && empty_piece_) return true;
    return std::any_of(pieces_.begin(), pieces_.end(), [&](const auto& w) { return w.matches(name); });
}

namespace {

// Which references are the block's: those whose name is its name ignoring ASCII case. A drawing
// read from a file may hold blocks whose names differ only in case; then a reference is the
// block's only when its name finds that block, so that one block's references are never
// rewritten from the other's definitions.
class RefersTo {
public:
    // Keeps a reference to the drawing and a view of the name, so both must outlive this object;
    // the definition itself is held by a share. Spellings are counted over the map's keys: with
    // "DOOR" and "Door" present the count is 2, and matching changes from names to the identity of
    // the definition.
    RefersTo(const brivok_doc::Drawing& drawing, std::string_view block)
        : drawing_(drawing), block_(block), def_(drawing.block(block)) {
        std::size_t spellings = 0;
        for (const auto& named : drawing.blocks) spellings += ascii::iequals(named.first, block) ? 1 : 0;
        several_ = spellings > 1;
    }
    bool operator()(const ent::Insert& ins) const {
        if (!ascii::iequals(ins.block, block_)) return false;
        return !several_ || drawing_.block(ins.block) == def_;
    }
    // Whether a definition of the block map is the block itself.
    bool is_block(const std::string& key, const brivok_doc::tables::Block& def) const {
        return several_ ? &def == def_.get() : ascii::iequals(key, block_);
    }

private:
    const brivok_doc::Drawing& drawing_;
    std::string_view block_;
    std::shared_ptr<const brivok_doc::tables::Block> def_;
    bool several_ = false;
};

// Collects handles instead of editing on the spot, so that a caller changes the store after the
// iteration over it has ended.
std::vector<Handle> referring(const brivok_doc::store::EntityStore& store, const RefersTo& refers) {
    std::vector<Handle> out;
    for (const auto& e : store) {
        const auto* ins = e->kind.get_if<Type::Insert>();
        if (ins != nullptr && refers(*ins)) out.push_back(e->handle);
    }
    return out;
}

}  // namespace

// Walks the model, the layouts and the other block definitions with the same test as
// update_references. The block's own definition is left out of both.
std::size_t reference_count(const brivok_doc::Drawing& drawing, std::string_view block) {
    const RefersTo refers(drawing, block);
    std::size_t n = referring(drawing.model, refers).size();
    for (const auto& layout : drawing.layouts) n += referring(layout.entities, refers).size();
    for (const auto& [key, def] : drawing.blocks) {
        if (!refers.is_block(key, *def)) n += referring(def->entities, refers).size();
    }
    return n;
}

// Runs edit on the block's references wherever they stand. The result counts the entities the
// stores reported as modified, whether or not edit altered anything in them.
std::size_t update_references(brivok_doc::Drawing& drawing, std::string_view block,
                              brivok_base::FunctionRef<void(ent::Entity&)> edit) {
    const RefersTo refers(drawing, block);
    std::size_t count = 0;
    auto visit = [&](brivok_doc::store::EntityStore& store, const std::vector<Handle>& handles) {
        for (Handle h : handles) {
            if (store.modify(h, [&](ent::Entity& e) { edit(e); })) ++count;
        }
    };
    visit(drawing.model, referring(drawing.model, refers));
    for (auto& layout : drawing.layouts) visit(layout.entities, referring(layout.entities, refers));
    for (auto& [key, def] : drawing.blocks) {
        // Passing over the block's own definition also keeps its map entry in place, which matters
        // when RefersTo compares definitions by pointer.
        if (refers.is_block(key, *def)) continue;
        const auto handles = referring(def->entities, refers);
        // A definition without references stays shared with the undo snapshots.
        if (!handles.empty()) visit(brivok_doc::cow::make_mut(def)->entities, handles);
    }
    return count;
}

// The pointers lead into the block's entities, so the caller must hold the block while using them.
// Constant definitions are skipped, and so sync gives references no attribute for them.
std::vector<const ent::Attrib*> variable_defs(const brivok_doc::tables::Block& block) {
    std::vector<const ent::Attrib*> out;
    for (const auto& e : block.entities) {
        const auto* def = e->kind.get_if<Type::AttDef>();
        if (def != nullptr && !def->constant) out.push_back(def);
    }
    return out;
}

// Rebuilds the attribute list of the block's references from its variable definitions, in
// definition order. Lookup and refusal come before the document is asked for in mutable form, so
// an unknown or refused block ends the call with nothing edited.
std::expected<std::pair<std::string, std::size_t>, EngineError> sync(Session& session, std::string_view block) {
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    // Held for the whole walk: the definitions point into it.
    const auto def = (*drawing)->block(block);
    if (!def) return std::unexpected(kit::message(blocks::msg::not_found(block)));
    if (auto refused = blocks::attributes_refusal(*def)) return std::unexpected(kit::message(*refused));
    const auto defs = variable_defs(*def);
    const brivok_geom::Vec2 base{def->base.x, def->base.y};
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    const ent::TextMirror text = ent::text_mirror((*d)->header);
    const std::size_t n = update_references(**d, def->name, [&](ent::Entity& e) {
        auto* ins = e.kind.get_if<Type::Insert>();
        if (ins == nullptr) return;
        const brivok_geom::Mat3 m = ins->transform(base);
        // Attributes stand at the reference's height, as its block's pieces do.
        const double up = blocks::reference_lift(*ins, *def);
        std::vector<ent::Attrib> attribs;
        attribs.reserve(defs.size());
        for (const ent::Attrib* a : defs) {
            // Values are carried over by tag, ignoring case; a tag the reference lacks starts with
            // the definition's text. With definitions W (default 1) and DEPTH, a reference holding
            // DEPTH2=900 DEPTH=40 ends as W=1 DEPTH=40, the 900 being dropped with its tag.
            const auto kept = std::find_if(ins->attribs.begin(), ins->attribs.end(),
                                           [&](const ent::Attrib& old) { return ascii::iequals(old.tag, a->tag); });
            attribs.push_back(blocks::attribute_of(*a, m, kept != ins->attribs.end() ? kept->text.value : a->text.value,
                                                   text, up));
        }
        // The old list is replaced last because the search above still reads from it for the later
        // definitions.
        ins->attribs = std::move(attribs);
    });
    return std::pair{def->name, n};
}

// Changes the tags on the references and leaves the definition to the caller. It has to run before
// sync, which finds values by tag; otherwise a renamed attribute would fall back to its default.
// The count covers references without the old tag as well.
std::expected<std::size_t, EngineError> rename_tag(Session& session, std::string_view block,
                                                   std::string_view old_tag, std::string_view new_tag) {
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    return update_references(**d, block, [&](ent::Entity& e) {
        auto* ins = e.kind.get_if<Type::Insert>();
        if (ins == nullptr) return;
        for (auto& a : ins->attribs) {
            if (ascii::iequals(a.tag, old_tag)) a.tag = std::string(new_tag);
        }
    });
}

// Gives an empty list when the document cannot be read. Names starting with an asterisk and
// anonymous blocks are left out even if a pattern fits them, and so are blocks whose definitions
// are all constant.
std::vector<std::string> blocks_with_attdefs(const Session& session, std::string_view patterns) {
    std::vector<std::string> out;
    auto drawing = session.doc();
    if (!drawing) return out;
    const NameList names(patterns);
    for (const auto& [key, def] : (*drawing)->blocks) {
        if (def->name.starts_with('*') || def->anonymous || !names.matches(def->name)) continue;
        const auto found = (*drawing)->block(def->name);
        if (found && !variable_defs(*found).empty()) out.push_back(def->name);
    }
    return out;
}

bool has_attdefs(const Session& session, std::string_view block) {
    auto drawing = session.doc();
    if (!drawing) return false;
    const auto def = (*drawing)->block(block);
    return def && !variable_defs(*def).empty();
}

// Blanks around the word and its case are ignored. "n" is the one short form; anything else,
// digits included, gives no value.
std::optional<std::int64_t> attmode(std::string_view text) {
    const std::string word = ascii::lower(ascii::trim(text));
    if (word == "normal" || word == "n") return 1;
    if (word == "on") return 2;
    if (word == "off") return 0;
    return std::nullopt;
}

std::expected<void, EngineError> set_attmode(Session& session, std::int64_t value) {
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    (*d)->header.set_i64("ATTMODE", value);
    return {};
}

// Falls back to 1, the value of "normal", when the document cannot be read, the header lacks the
// variable or its value has no integer reading.
std::int64_t current_attmode(const Session& session) {
    auto d = session.doc();
    if (!d) return 1;
    const auto* v = (*d)->header.get("ATTMODE");
    if (v == nullptr) return 1;
    return v->as_i64().value_or(1);
}

// Null stands both for a handle that finds no entity and for an entity of another kind.
const ent::Insert* find_insert(const brivok_doc::Drawing& drawing, Handle handle) {
    // The store keeps its own share of the entity, so the record stays valid until it changes.
    auto e = drawing.entity(handle);
    return e ? e->kind.get_if<Type::Insert>() : nullptr;
}

}  // namespace brivok_engine::cmd::attribs
