// PURGE: candidates per kind, deleting them, the report and the JSON face.
#include "engine/cmd/block/purge/purge.hpp"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/function_ref.hpp"
#include "base/unicode.hpp"
#include "base/quote.hpp"
#include "doc/drawing.hpp"
#include "doc/foreign.hpp"
#include "doc/entity/curves.hpp"
#include "doc/entity/dimension.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "doc/entity/leader.hpp"
#include "doc/entity/mtext.hpp"
#include "doc/entity/polylines.hpp"
#include "doc/entity/table.hpp"
#include "doc/entity/text.hpp"
#include "doc/entity/viewport.hpp"
#include "doc/gdt.hpp"
#include "base/json_sink.hpp"
#include "engine/block_names.hpp"
#include "engine/cmd/kit/command_call.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/in_use.hpp"
#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/cmd/kit/names.hpp"
#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/cmd/kit/name_refs.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::purge {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;
using Type = ent::EntityKind::Type;
using NameSet = std::unordered_set<std::string>;

namespace {

constexpr Kind kAll[] = {Kind::Blocks,      Kind::Groups, Kind::Dimstyles, Kind::Mleaderstyles,
                         Kind::Tablestyles, Kind::Layers, Kind::Linetypes, Kind::Textstyles};

const std::vector<TypeRow>& rows() {
    static const std::vector<TypeRow> r = {
        {"Blocks", {"blocks", "block"}, Kind::Blocks},
        {"DEtailviewstyles", {"detailviewstyles"}, Kind::Other},
        {"Dimstyles", {"dimstyles", "dimstyle"}, Kind::Dimstyles},
        {"Groups", {"groups", "group"}, Kind::Groups},
        {"LAyers", {"layers", "layer"}, Kind::Layers},
        {"LTypes", {"ltypes", "linetypes", "linetype"}, Kind::Linetypes},
        {"MAterials", {"materials"}, Kind::Other},
        {"MUltileaderstyles", {"multileaderstyles", "mleaderstyles", "mleaderstyle"}, Kind::Mleaderstyles},
        {"Plotstyles", {"plotstyles"}, Kind::Other},
        {"SHapes", {"shapes"}, Kind::Other},
        {"textSTyles", {"textstyles", "textstyle", "styles", "style"}, Kind::Textstyles},
        {"Mlinestyles", {"mlinestyles"}, Kind::Other},
        {"SEctionviewstyles", {"sectionviewstyles"}, Kind::Other},
        {"Tablestyles", {"tablestyles", "tablestyle"}, Kind::Tablestyles},
        {"Visualstyles", {"visualstyles"}, Kind::Other},
        {"Regapps", {"regapps"}, Kind::Other},
        {"Zero-length geometry", {"zerolengthgeometry", "zerolength"}, Kind::ZeroLength},
        {"Empty text objects", {"emptytextobjects", "emptytext"}, Kind::EmptyText},
        {"Orphaned data", {"orphaneddata", "orphaned"}, Kind::Other},
        {"All", {"all"}, Kind::All},
    };
    return r;
}

std::string folded(std::string_view name) { return ascii::lower(name); }

// Every store: model space, the layouts, then the block definitions in name order.
template <class F>
void each_store(const brivok_doc::Drawing& d, bool blocks, F&& f) {
    f(d.model);
    for (const auto& l : d.layouts) f(l.entities);
    if (blocks) {
        for (const auto& [key, b] : d.blocks) f(b->entities);
    }
}

// The linetypes the dimension and multiline styles name, the header's DIM* linetypes (new
// dimensions take them), and those of the layer rows that layer states and the previous-state and
// isolation records keep: restoring them puts their linetypes back on the layers.
void note_style_linetypes(const brivok_doc::Drawing& d, NameSet& used) {
    kit::rename::dim_header_names(d, kit::rename::Ref::Linetype, [&](const std::string& lt) { used.insert(folded(lt)); });
    kit::layers::each_kept_row(d, [&](const brivok_doc::tables::Layer& l) { used.insert(folded(l.linetype)); });
    for (const auto& st : d.dim_styles) {
        for (const std::string* lt : {&st.dimLinetype, &st.extLinetype1, &st.extLinetype2}) {
            if (!lt->empty()) used.insert(folded(*lt));
        }
    }
    for (const auto& st : d.mline_styles) {
        for (const auto& el : st.elements) used.insert(folded(el.linetype));
    }
}

// The records of a table that data kept from the file names, such as a leader's linetype or
// text style override or a section view style's linetype.
void note_kept_names(const brivok_doc::Drawing& d, std::string_view table, NameSet& used) {
    if (!d.foreign) return;
    for (const std::string& n : d.foreign->named_in_kept_data(table)) used.insert(folded(n));
}

// The names entities of every store use, for the kinds the scan covers; false when the drawing
// holds more entities than one computation reads.
bool scan(const brivok_doc::Drawing& d, Kind kind, NameSet& used) {
    std::uint64_t seen = 0;
    bool complete = true;
    each_store(d, true, [&](const brivok_doc::store::EntityStore& store) {
        for (const auto& e : store) {
            if (seen == kMaxEntities) {
                complete = false;
                return;
            }
            ++seen;
            const ent::EntityKind& k = e->kind;
            switch (kind) {
                case Kind::Linetypes:
                    // Its own, its attributes' and its dimension overrides'.
                    kit::rename::each_name(*e, kit::rename::Ref::Linetype,
                                           [&](const std::string& n) { used.insert(folded(n)); });
                    kit::kept_entity_names(d, *e, "LTYPE", [&](const std::string& n) { used.insert(folded(n)); });
                    break;
                case Kind::Dimstyles:
                    // Dimensions', leaders' and tolerance frames'.
                    kit::rename::each_name(*e, kit::rename::Ref::DimStyle,
                                           [&](const std::string& n) { used.insert(folded(n)); });
                    kit::kept_entity_names(d, *e, "DIMSTYLE", [&](const std::string& n) { used.insert(folded(n)); });
                    break;
                case Kind::Mleaderstyles:
                    if (const auto* ml = k.get_if<Type::MLeader>()) used.insert(folded(ml->style));
                    break;
                case Kind::Tablestyles:
                    if (const auto* t = k.get_if<Type::Table>()) used.insert(folded(t->style));
                    break;
                default: break;
            }
        }
    });
    return complete;
}

std::string header_text(const brivok_doc::Drawing& d, std::string_view var, std::string_view fallback) {
    if (const auto* v = d.header.get(var)) {
        if (const auto* t = v->if_text()) return *t;
    }
    return std::string(fallback);
}

// The layers a layout viewport freezes or colours for itself: deleting one would lose that
// setting of the viewport.
NameSet layers_in_use_or_set_by_viewports(const brivok_doc::Drawing& d) {
    NameSet used = kit::layers::used_layers(d);
    for (const auto& layout : d.layouts) {
        for (const auto& e : layout.entities) {
            const auto* vp = e->kind.get_if<Type::Viewport>();
            if (vp == nullptr) continue;
            for (const std::string& name : vp->frozenLayers) used.insert(folded(name));
            for (const auto& [name, color] : vp->layerColors) used.insert(folded(name));
        }
    }
    return used;
}

template <class T>
std::vector<std::string> unused(const std::vector<T>& table, std::initializer_list<std::string_view> protected_names,
                                std::string_view current, const NameSet& used) {
    std::vector<std::string> out;
    for (const T& r : table) {
        bool keep = ascii::iequals(r.name, current) || used.contains(folded(r.name));
        for (std::string_view p : protected_names) keep = keep || ascii::iequals(r.name, p);
        if (!keep) out.push_back(r.name);
    }
    return out;
}

// Every block an object names: a reference's, a multileader's content, a dimension's own block
// and the arrowheads its overrides name, those an object kept as read names by handle, and the
// block a table was read with (the writer saves it with the table while the table is unchanged).
void each_block_named(const brivok_doc::Drawing& d, const ent::Entity& e,
                      brivok_base::FunctionRef<void(const std::string&)> f) {
    brivok_engine::each_drawn_block(e, f);
    kit::kept_entity_names(d, e, "BLOCK_RECORD", f);
    if (d.foreign && e.kind.type() == Type::Table) {
        if (const auto it = d.foreign->table_blocks.find(e.handle); it != d.foreign->table_blocks.end()) f(it->second);
    }
}

void push_blocks(const brivok_doc::Drawing& d, const ent::Entity& e, const NameSet& seen,
                 std::vector<std::string>& work) {
    each_block_named(d, e, [&](const std::string& name) {
        if (!seen.contains(folded(name))) work.push_back(name);
    });
}

// Users before the blocks they use, otherwise in the given order; blocks that use each other
// in a ring keep their order at the end.
std::vector<std::string> users_first(const brivok_doc::Drawing& d, std::vector<std::string> names) {
    const BlockUsers users(d, names);
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < names.size(); ++i) index.emplace(folded(names[i]), i);
    std::vector<std::size_t> waiting(names.size(), 0);
    std::vector<std::vector<std::size_t>> uses(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (const std::string& u : users.of(names[i])) {
            const auto it = index.find(folded(u));
            if (it == index.end()) continue;
            ++waiting[i];
            uses[it->second].push_back(i);
        }
    }
    std::vector<std::size_t> ready;  // a min-heap of indices
    const auto later = std::greater<>();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (waiting[i] == 0) ready.push_back(i);
    }
    std::make_heap(ready.begin(), ready.end(), later);
    std::vector<bool> placed(names.size(), false);
    std::vector<std::string> out;
    out.reserve(names.size());
    while (!ready.empty()) {
        std::pop_heap(ready.begin(), ready.end(), later);
        const std::size_t i = ready.back();
        ready.pop_back();
        placed[i] = true;
        out.push_back(names[i]);
        for (std::size_t j : uses[i]) {
            if (--waiting[j] == 0) {
                ready.push_back(j);
                std::push_heap(ready.begin(), ready.end(), later);
            }
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!placed[i]) out.push_back(std::move(names[i]));
    }
    return out;
}

// The blocks no chain of references from a space or a dimension style reaches, users before
// the blocks they use; none when more distinct names are reached than one computation follows.
std::optional<std::vector<std::string>> unreached_blocks(const brivok_doc::Drawing& d) {
    NameSet seen;
    std::vector<std::string> work;
    each_store(d, false, [&](const brivok_doc::store::EntityStore& store) {
        for (const auto& e : store) push_blocks(d, *e, seen, work);
    });
    // The blocks that data kept from the file names, such as a leader's arrowhead override.
    if (d.foreign) {
        for (std::string& name : d.foreign->named_in_kept_data("BLOCK_RECORD")) work.push_back(std::move(name));
    }
    // The arrowheads dimension styles and the header's DIMBLK variables name: deleting one would
    // lose the style's choice, or leave new dimensions naming a block that is gone.
    kit::rename::dim_header_names(d, kit::rename::Ref::Block, [&](const std::string& b) { work.push_back(b); });
    for (const auto& st : d.dim_styles) {
        for (const std::string* b : {&st.arrowBlock, &st.arrowBlock1, &st.arrowBlock2, &st.leaderArrowBlock}) {
            if (!b->empty()) work.push_back(*b);
        }
    }
    while (!work.empty()) {
        const std::string name = std::move(work.back());
        work.pop_back();
        if (!seen.insert(folded(name)).second) continue;
        if (seen.size() > kMaxBlockNames) return std::nullopt;
        if (const auto b = d.block(name)) {
            for (const auto& e : b->entities) push_blocks(d, *e, seen, work);
            // An array keeps the blocks its record names, shown by an item or not.
            if (b->array) {
                b->array->each_block([&](const std::string& n) {
                    if (!seen.contains(folded(n))) work.push_back(n);
                });
            }
        }
    }
    std::vector<std::string> out;
    for (const auto& [key, b] : d.blocks) {
        if (!seen.contains(folded(b->name))) out.push_back(b->name);
    }
    return users_first(d, std::move(out));
}

template <class T>
bool retain(std::vector<T>& table, std::string_view name) {
    return std::erase_if(table, [&](const T& r) { return ascii::iequals(r.name, name); }) > 0;
}
bool retain(brivok_doc::tables::GroupTable& table, std::string_view name) {
    return table.erase_if([&](const auto& r) { return ascii::iequals(r.name, name); }) > 0;
}

// Runs another command's run function as part of this one: no undo step or hooks of its own.
bool delete_through(Session& session, std::string_view id, std::string_view name) {
    const CommandSpec* spec = find_command(id);
    if (spec == nullptr || spec->run == nullptr) return false;
    const kit::TextArg args[] = {{"name", std::string(name)}};
    return kit::call_with_texts(session, *spec, args).has_value();
}

}  // namespace

BlockUsers::BlockUsers(const brivok_doc::Drawing& d, std::span<const std::string> names) {
    for (const std::string& n : names) users_.try_emplace(folded(n));
    if (users_.empty()) return;
    for (const auto& [key, b] : d.blocks) {
        const std::string self = folded(b->name);
        auto note = [&](const std::string& name) {
            std::string used = folded(name);
            if (used == self) return;
            const auto it = users_.find(used);
            if (it == users_.end()) return;
            if (it->second.empty() || it->second.back() != key) it->second.push_back(key);
        };
        for (const auto& e : b->entities) each_block_named(d, *e, note);
        if (b->array) b->array->each_block(note);
    }
}

std::span<const std::string> BlockUsers::of(std::string_view name) const {
    const auto it = users_.find(folded(name));
    if (it == users_.end()) return {};
    return it->second;
}

NameSet BlockUsers::deletable(const brivok_doc::Drawing& d, std::span<const std::string> going) const {
    NameSet out;
    for (const std::string& n : going) out.insert(folded(n));
    // Drop every name a staying block refers to until none is left: what remains goes together.
    for (bool changed = true; changed;) {
        changed = false;
        for (const std::string& n : going) {
            const std::string f = folded(n);
            if (!out.contains(f)) continue;
            // Users are kept by their keys: a key's own lookup stays cheap once it is gone.
            for (const std::string& u : of(n)) {
                if (d.blocks.contains(u) && !out.contains(folded(u))) {
                    out.erase(f);
                    changed = true;
                    break;
                }
            }
        }
    }
    return out;
}

std::string_view key_of(Kind kind) {
    static constexpr std::string_view keys[] = {"blocks",      "dimstyles",  "groups",     "layers",
                                                "linetypes",   "mleaderstyles", "tablestyles", "textstyles",
                                                "zeroLength",  "emptyText",  "other",      "other"};
    return keys[static_cast<std::size_t>(kind)];
}

std::string_view label_of(Kind kind) {
    static constexpr std::string_view labels[] = {"block",         "dimension style",    "group",
                                                  "layer",         "linetype",           "multileader style",
                                                  "table style",   "text style",         "zero-length object",
                                                  "empty text object", "object",         "object"};
    return labels[static_cast<std::size_t>(kind)];
}

std::span<const TypeRow> types() { return rows(); }
std::span<const Kind> all_kinds() { return kAll; }

std::string norm(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (ascii::is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) out += ascii::lower(c);
    }
    return out;
}

std::optional<std::pair<std::string_view, Kind>> kind_of(std::string_view text) {
    const std::string n = norm(text);
    if (n.empty()) return std::nullopt;
    for (const TypeRow& r : rows()) {
        bool hit = norm(r.keyword) == n;
        for (std::string_view a : r.aliases) hit = hit || a == n;
        if (hit) return std::pair{r.keyword, r.kind};
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> candidates(const brivok_doc::Drawing& d, Kind kind) {
    NameSet used;
    switch (kind) {
        case Kind::Blocks: return unreached_blocks(d);
        case Kind::Groups: {
            std::vector<std::string> out;
            for (const auto& g : d.groups) {
                bool any = false;
                for (Handle h : g.members) any = any || d.entity(h) != nullptr;
                if (!any) out.push_back(g.name);
            }
            return out;
        }
        case Kind::Layers:
            // Deleting goes through layer.delete, which looks at every entity itself.
            return unused(d.layers, {"0", "Defpoints"}, kit::layers::current_layer(d),
                          layers_in_use_or_set_by_viewports(d));
        case Kind::Textstyles:
            for (const auto& n : kit::text_styles_in_use(d)) used.insert(folded(n));
            return unused(d.text_styles, {"Standard"}, header_text(d, "TEXTSTYLE", "Standard"), used);
        case Kind::Linetypes:
            if (!scan(d, kind, used)) return std::nullopt;
            for (const auto& l : d.layers) used.insert(folded(l.linetype));
            note_style_linetypes(d, used);
            note_kept_names(d, "LTYPE", used);
            return unused(d.linetypes, {"ByLayer", "ByBlock", "Continuous"}, header_text(d, "CELTYPE", "ByLayer"), used);
        case Kind::Dimstyles:
            if (!scan(d, kind, used)) return std::nullopt;
            return unused(d.dim_styles, {"Standard"}, header_text(d, "DIMSTYLE", "Standard"), used);
        case Kind::Mleaderstyles:
            if (!scan(d, kind, used)) return std::nullopt;
            return unused(d.mleader_styles, {"Standard"}, header_text(d, "CMLEADERSTYLE", "Standard"), used);
        case Kind::Tablestyles:
            if (!scan(d, kind, used)) return std::nullopt;
            return unused(d.table_styles, {"Standard"}, header_text(d, "CTABLESTYLE", "Standard"), used);
        default: return std::vector<std::string>{};
    }
}

std::optional<std::vector<std::string>> matching(const brivok_doc::Drawing& d, Kind kind, std::string_view names) {
    const auto patterns = kit::layers::name_pieces(names, kMaxPatterns);
    auto all = candidates(d, kind);
    if (!all) return std::nullopt;
    if (patterns.empty()) return std::vector<std::string>{};
    const kit::NamePatterns match(patterns);
    std::erase_if(*all, [&](const std::string& n) { return !match.matches(n); });
    return all;
}

std::vector<Handle> degenerate(const brivok_doc::Drawing& d, Kind kind) {
    std::vector<Handle> out;
    auto qualifies = [&](const ent::Entity& e) {
        const ent::EntityKind& k = e.kind;
        if (kind == Kind::EmptyText) {
            if (const auto* t = k.get_if<Type::Text>()) return brivok_base::unicode::trim(t->value).empty();
            if (const auto* m = k.get_if<Type::MText>()) return brivok_base::unicode::trim(m->contents).empty();
            return false;
        }
        if (const auto* l = k.get_if<Type::Line>()) return l->a == l->b;
        if (const auto* c = k.get_if<Type::Circle>()) return c->radius == 0.0;
        if (const auto* a = k.get_if<Type::Arc>()) return a->radius == 0.0;
        if (const auto* p = k.get_if<Type::LwPolyline>()) {
            if (p->vertices.empty()) return false;
            for (const auto& v : p->vertices) {
                if (!(v.p.x == p->vertices.front().p.x && v.p.y == p->vertices.front().p.y)) return false;
            }
            return true;
        }
        if (const auto* p = k.get_if<Type::Polyline3d>()) {
            if (p->points.empty()) return false;
            for (const auto& v : p->points) {
                if (!(v == p->points.front())) return false;
            }
            return true;
        }
        return false;
    };
    each_store(d, false, [&](const brivok_doc::store::EntityStore& store) {
        for (const auto& e : store) {
            if (qualifies(*e)) out.push_back(e->handle);
        }
    });
    return out;
}

void Report::add(Kind kind, std::string_view name) {
    lines.push_back(fmt::format("Deleting {} \"{}\".", label_of(kind), brivok_base::quote::text(name)));
    purged[std::string(key_of(kind))].emplace_back(name);
}

std::size_t Report::count(Kind kind) const {
    auto it = purged.find(std::string(key_of(kind)));
    return it == purged.end() ? 0 : it->second.size();
}

void Report::summary(Kind kind) {
    const std::size_t n = count(kind);
    if (n == 0) lines.push_back(fmt::format("No unreferenced {}s found.", label_of(kind)));
    else if (n == 1) lines.push_back(fmt::format("1 {} deleted.", label_of(kind)));
    else lines.push_back(fmt::format("{} {}s deleted.", n, label_of(kind)));
}

void Report::too_large(Kind kind) {
    lines.push_back(fmt::format("Too many objects to check for unused {}s; none purged.", label_of(kind)));
}

std::expected<bool, EngineError> purge_one(Session& session, Kind kind, std::string_view name) {
    if (kind == Kind::Layers) return delete_through(session, "layer.delete", name);
    if (kind == Kind::Textstyles) return delete_through(session, "style.delete", name);
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& dr = **d;
    switch (kind) {
        case Kind::Blocks:
            for (auto it = dr.blocks.begin(); it != dr.blocks.end(); ++it) {
                if (ascii::iequals(it->first, name)) {
                    dr.blocks.erase(it);
                    return true;
                }
            }
            return false;
        case Kind::Dimstyles: return retain(dr.dim_styles, name);
        case Kind::Groups: return retain(dr.groups, name);
        case Kind::Linetypes: return retain(dr.linetypes, name);
        case Kind::Mleaderstyles: return retain(dr.mleader_styles, name);
        case Kind::Tablestyles: return retain(dr.table_styles, name);
        default: return false;
    }
}

std::expected<void, EngineError> purge_kind(Session& session, Kind kind, std::string_view names, Report& report) {
    // The delete commands each check that nothing uses the name; within the purge they share
    // one walk over the objects for as long as those stay the same.
    const kit::InUseScope scope(session);
    if (kind == Kind::ZeroLength || kind == Kind::EmptyText) {
        auto read = session.doc();
        if (!read) return std::unexpected(read.error());
        // Degenerate objects on locked layers stay.
        const auto handles = kit::unlocked(session, degenerate(**read, kind));
        if (!handles.empty()) {
            auto d = session.doc_mut();
            if (!d) return std::unexpected(d.error());
            for (Handle h : handles) {
                if ((*d)->remove_entity(h)) report.add(kind, h.hex());
            }
        }
        report.summary(kind);
        return {};
    }
    if (kind == Kind::Other) {
        report.lines.emplace_back("No unreferenced objects of this type found.");
        return {};
    }
    if (kind == Kind::All) {
        for (Kind k : kAll) {
            if (auto done = purge_kind(session, k, names, report); !done) return done;
        }
        return {};
    }
    auto read = session.doc();
    if (!read) return std::unexpected(read.error());
    const auto found = matching(**read, kind, names);
    if (!found) {
        report.too_large(kind);
        return {};
    }
    // Deleting some of the found blocks never brings back another, so one reckoning serves.
    const NameSet can_go = kind == Kind::Blocks ? BlockUsers(**read, *found).deletable(**read, *found) : NameSet();
    for (const std::string& name : *found) {
        if (kind == Kind::Blocks && !can_go.contains(folded(name))) continue;
        auto gone = purge_one(session, kind, name);
        if (!gone) return std::unexpected(gone.error());
        if (*gone) report.add(kind, name);
    }
    report.summary(kind);
    return {};
}

namespace {

// The purged names by kind key, each list in purge order.
struct PurgedNames {
    const std::map<std::string, std::vector<std::string>>* purged;
};

void serialize(brivok_base::json::Sink& sink, const PurgedNames& r) {
    sink.begin_object();
    for (const auto& [key, list] : *r.purged) {
        sink.key(key);
        sink.begin_array();
        for (const auto& name : list) sink.string(name);
        sink.end_array();
    }
    sink.end_object();
}

constexpr kit::Param kPurgeParams[] = {kit::text("type"), kit::text("names")};

std::expected<kit::Answer, EngineError> run_purge(Session& session, const kit::Params& p) {
    // Options of the wrong type are refused: taken as absent they would purge every name.
    const auto given_type = p.opt_text("type");
    if (!given_type) return std::unexpected(given_type.error());
    const std::string type = given_type->value_or("all");
    const auto kind = kind_of(type);
    if (!kind) return std::unexpected(p.bad(fmt::format("unknown type `{}`", brivok_base::quote::text(type))));
    const auto given_names = p.opt_text("names");
    if (!given_names) return std::unexpected(given_names.error());
    const std::string names = given_names->value_or("*");
    Report report;
    if (auto done = purge_kind(session, kind->second, names, report); !done) return std::unexpected(done.error());
    session.set_selection({});
    std::string message;
    for (const auto& line : report.lines) {
        if (!message.empty()) message += '\n';
        message += line;
    }
    kit::Answer a = kit::Answer::object();
    a.set("blocks", report.count(Kind::Blocks));
    a.set("layers", report.count(Kind::Layers));
    a.set("linetypes", report.count(Kind::Linetypes));
    a.record("purged", PurgedNames{&report.purged});
    a.set("message", message);
    return a;
}

}  // namespace

const kit::Register purge_commands{
    kit::Command("purge", "Purge", {.enabled = &has_doc, .undo = true})
        .aliases({"pu", "-purge"})
        .params(
            "{type?: all|blocks|dimstyles|groups|layers|linetypes|mleaderstyles|tablestyles|textstyles|zerolength|"
            "emptytext (default all: every named type), names?: \"A*,B\" (default *)} \u2192 purged")
        .machine(&purge_machine)
        .schema(kPurgeParams)
        .run(&run_purge),
};

}  // namespace brivok_engine::cmd::purge
