// Binding a whole xref: its dependent symbols become ordinary ones (XREF$n$NAME, or NAME merging
// into the host's own), everything that named them follows, and the block stops being an xref.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/viewport.hpp"
#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/cmd/kit/name_refs.hpp"
#include "engine/cmd/xref/msg.hpp"
#include "engine/cmd/xref/xref.hpp"

namespace brivok_engine::cmd::xref::bind {

namespace ascii = brivok_base::ascii;
using brivok_doc::Drawing;
using load::Sym;

namespace {

std::string key_of(Sym kind, std::string_view name) {
    std::string k(1, static_cast<char>(kind));
    k += ascii::upper(name);
    return k;
}

using RenameMap = std::unordered_map<std::string, std::string>;

std::optional<std::string> lookup(const RenameMap& map, Sym kind, std::string_view name) {
    if (auto it = map.find(key_of(kind, name)); it != map.end()) return it->second;
    return std::nullopt;
}

// The rows of one table kind: upper-cased names in a set, so that each candidate number costs a
// lookup instead of a scan of the table.
template <class Row>
std::set<std::string> taken_names(const std::vector<Row>& rows) {
    std::set<std::string> out;
    for (const Row& r : rows) out.insert(ascii::upper(r.name));
    return out;
}

// The new name of the dependent symbol `name` (which begins with the prefix); the failure when
// it would be too long or every number up to the limit is taken.
std::expected<std::string, std::string> new_name(std::string_view xref, std::string_view name, std::size_t prefix_len,
                                                 bool insert, const std::set<std::string>& taken) {
    std::string rest = bound_rest(name.substr(prefix_len));
    if (insert) {
        if (rest.size() > kMaxBoundBytes) return std::unexpected(msg::bound_too_long(name));
        return rest;
    }
    for (int i = 0; i < kMaxNumber; ++i) {
        std::string m = bound_name(xref, i, rest);
        // A larger number only makes it longer.
        if (m.size() > kMaxBoundBytes) return std::unexpected(msg::bound_too_long(name));
        if (!taken.contains(ascii::upper(m))) return m;
    }
    return std::unexpected(msg::names_exhausted(name));
}

// The kind of named record a symbol kind names, for what the drawing keeps of it.
Drawing::Named named_of(Sym kind) {
    switch (kind) {
    case Sym::Layer: return Drawing::Named::Layer;
    case Sym::Linetype: return Drawing::Named::Linetype;
    case Sym::TextStyle: return Drawing::Named::TextStyle;
    case Sym::DimStyle: return Drawing::Named::DimStyle;
    case Sym::Block: return Drawing::Named::Block;
    case Sym::MLeaderStyle: return Drawing::Named::MLeaderStyle;
    case Sym::TableStyle: return Drawing::Named::TableStyle;
    }
    return Drawing::Named::Layer;
}

// The rows not marked, in their order.
template <class Row>
void remove_marked(std::vector<Row>& rows, const std::vector<bool>& drop) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (drop[i]) continue;
        if (kept != i) rows[kept] = std::move(rows[i]);
        ++kept;
    }
    rows.resize(kept);
}

template <class Row>
std::expected<void, std::string> bind_rows(Drawing& d, std::vector<Row>& rows, Sym kind, std::string_view xref,
                                           bool insert, RenameMap& map) {
    const std::string prefix = load::dependent(xref, "");
    std::set<std::string> taken = taken_names(rows);
    std::vector<bool> drop(rows.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string old = rows[i].name;
        if (!load::has_prefix(old, prefix)) continue;
        auto m = new_name(xref, old, prefix.size(), insert, taken);
        if (!m) return std::unexpected(m.error());
        const bool merge = taken.contains(ascii::upper(*m));
        taken.erase(ascii::upper(old));
        if (merge) {
            drop[i] = true;
        } else {
            rows[i].name = *m;
            d.rename_kept(named_of(kind), old, *m);
            taken.insert(ascii::upper(*m));
        }
        map[key_of(kind, old)] = std::move(*m);
    }
    remove_marked(rows, drop);
    return {};
}

// The upper-cased names of the blocks that show the xref, itself included: those whose objects
// name it, directly or through other blocks.
std::set<std::string> showing_xref(const Drawing& d, std::string_view xref) {
    std::map<std::string, std::vector<std::string>> named_by;  // block -> the blocks naming it
    for (const auto& [key, block] : d.blocks) {
        const std::string user = ascii::upper(key);
        for (const auto& e : block->entities) {
            kit::rename::each_name(*e, kit::rename::Ref::Block,
                                   [&](const std::string& n) { named_by[ascii::upper(n)].push_back(user); });
        }
    }
    std::set<std::string> out{ascii::upper(xref)};
    std::vector<std::string> todo(out.begin(), out.end());
    while (!todo.empty()) {
        const std::string at = std::move(todo.back());
        todo.pop_back();
        if (auto it = named_by.find(at); it != named_by.end()) {
            for (const std::string& user : it->second) {
                if (out.insert(user).second) todo.push_back(user);
            }
        }
    }
    return out;
}

std::expected<void, std::string> bind_blocks(Drawing& d, std::string_view xref, bool insert, RenameMap& map,
                                             std::vector<std::string>& work) {
    const std::string prefix = load::dependent(xref, "");
    std::set<std::string> taken;
    for (const auto& [key, block] : d.blocks) taken.insert(ascii::upper(key));
    // A block that shows the xref cannot stand in for one of the xref's blocks: the xref would
    // then show itself. Such a block keeps apart under the bound name XREF$n$NAME.
    const std::set<std::string> showing = insert ? showing_xref(d, xref) : std::set<std::string>{};
    std::vector<std::string> names;
    for (const auto& [key, block] : d.blocks) {
        if (load::has_prefix(key, prefix)) names.push_back(key);
    }
    for (const std::string& old : names) {
        // An anonymous block (a dimension's, an array's) is the xref's own: it takes a fresh
        // anonymous name of its kind, never a host block's, which it would be merged into.
        const bool anonymous = d.blocks.at(old) && d.blocks.at(old)->anonymous;
        std::expected<std::string, std::string> m = std::unexpected(msg::names_exhausted(old));
        if (!anonymous) {
            m = new_name(xref, old, prefix.size(), insert, taken);
            if (m && showing.contains(ascii::upper(*m))) m = new_name(xref, old, prefix.size(), false, taken);
        } else if (auto fresh = d.anonymous_block_name(anonymous_prefix(old))) {
            m = std::move(*fresh);
        }
        if (!m) return std::unexpected(m.error());
        const bool merge = !anonymous && taken.contains(ascii::upper(*m));
        auto node = d.blocks.extract(old);
        taken.erase(ascii::upper(old));
        if (!merge) {
            auto copy = std::make_shared<brivok_doc::tables::Block>(*node.mapped());
            copy->name = *m;
            copy->anonymous = m->starts_with('*');
            d.blocks.insert_or_assign(*m, std::move(copy));
            d.rename_kept(named_of(Sym::Block), old, *m);
            taken.insert(ascii::upper(*m));
            work.push_back(*m);
        }
        map[key_of(Sym::Block, old)] = std::move(*m);
    }
    return {};
}

// Whether the name was renamed.
bool rename_in(std::string& name, Sym kind, const RenameMap& map) {
    auto n = lookup(map, kind, name);
    if (!n) return false;
    name = std::move(*n);
    return true;
}

// Whether the entity names a symbol the binding renamed (its layer, its attributes' layers, any
// linetype, style or block it names, as `load::rename_refs` offers them); with `viewports`, also
// through a viewport's layer lists. The attributes of the xref's own references carry the xref's
// text styles, so more than layers and linetypes must follow.
bool names_renamed(const brivok_doc::entity::Entity& e, const RenameMap& map, bool viewports) {
    using Type = brivok_doc::entity::EntityKind::Type;
    if (lookup(map, Sym::Layer, e.common.layer)) return true;
    if (const auto* a = e.kind.get_if<Type::AttDef>(); a && a->props.layer && lookup(map, Sym::Layer, *a->props.layer))
        return true;
    if (const auto* ins = e.kind.get_if<Type::Insert>()) {
        for (const auto& att : ins->attribs)
            if (att.props.layer && lookup(map, Sym::Layer, *att.props.layer)) return true;
    }
    using kit::rename::Ref;
    constexpr std::pair<Ref, Sym> kinds[] = {{Ref::Linetype, Sym::Linetype},       {Ref::TextStyle, Sym::TextStyle},
                                             {Ref::DimStyle, Sym::DimStyle},       {Ref::Block, Sym::Block},
                                             {Ref::MLeaderStyle, Sym::MLeaderStyle}, {Ref::TableStyle, Sym::TableStyle}};
    bool hit = false;
    for (const auto& [ref, sym] : kinds) {
        kit::rename::each_name(e, ref, [&](const std::string& n) { hit = hit || lookup(map, sym, n).has_value(); });
        if (hit) return true;
    }
    const auto* vp = viewports ? e.kind.get_if<Type::Viewport>() : nullptr;
    if (vp == nullptr) return false;
    auto renamed = [&](std::string_view layer) { return lookup(map, Sym::Layer, layer).has_value(); };
    return std::ranges::any_of(vp->frozenLayers, renamed) ||
           std::ranges::any_of(vp->layerColors, [&](const auto& lc) { return renamed(lc.first); });
}

// The names the binding renamed, in the entities of a store that hold one; chunks without any
// are left shared.
void follow_in_store(brivok_doc::store::EntityStore& store, const RenameMap& map, bool viewports) {
    std::vector<Handle> hits;
    for (const auto& e : store) {
        if (names_renamed(*e, map, viewports)) hits.push_back(e->handle);
    }
    auto rename = [&](Sym kind, std::string_view n) { return lookup(map, kind, n); };
    for (Handle h : hits) {
        store.modify(h, [&](brivok_doc::entity::Entity& e) {
            load::rename_refs(e, rename);
            if (auto* vp = e.kind.get_if<brivok_doc::entity::EntityKind::Type::Viewport>()) {
                for (auto& f : vp->frozenLayers) rename_in(f, Sym::Layer, map);
                for (auto& [layer, colour] : vp->layerColors) rename_in(layer, Sym::Layer, map);
            }
        });
    }
}

// Nothing outside the xref's own blocks may keep naming a symbol the binding renamed or removed:
// the objects of the spaces and other blocks, the viewports' layer lists, the kept layer rows and
// the header variables that name a current symbol.
void follow_everywhere(Drawing& d, const RenameMap& map, const std::vector<std::string>& work) {
    follow_in_store(d.model, map, false);
    for (auto& layout : d.layouts) follow_in_store(layout.entities, map, true);
    const std::set<std::string> done(work.begin(), work.end());
    for (auto& [key, block] : d.blocks) {
        auto hit = [&](const auto& e) { return names_renamed(*e, map, false); };
        if (done.contains(key) || std::none_of(block->entities.begin(), block->entities.end(), hit)) continue;
        follow_in_store(brivok_doc::cow::make_mut(block)->entities, map, false);
    }
    kit::layers::edit_kept_rows(d, [&](brivok_doc::tables::Layer& l) {
        const bool named = rename_in(l.name, Sym::Layer, map);
        return rename_in(l.linetype, Sym::Linetype, map) || named;
    });
    static constexpr std::pair<std::string_view, Sym> kCurrent[] = {
        {"CLAYER", Sym::Layer},          {"CELTYPE", Sym::Linetype},          {"TEXTSTYLE", Sym::TextStyle},
        {"DIMSTYLE", Sym::DimStyle},     {"CMLEADERSTYLE", Sym::MLeaderStyle}, {"CTABLESTYLE", Sym::TableStyle},
        {"INSNAME", Sym::Block},
    };
    for (const auto& [var, kind] : kCurrent) {
        const auto* v = d.header.get(var);
        if (v == nullptr || v->if_text() == nullptr) continue;
        if (auto n = lookup(map, kind, *v->if_text())) d.header.set_str(var, *n);
    }
}

}  // namespace

std::string bound_rest(std::string_view rest) {
    std::string out(rest);
    for (std::size_t at = out.find('|'); at != std::string::npos; at = out.find('|', at + 3)) out.replace(at, 1, "$0$");
    return out;
}

std::string bound_name(std::string_view xref, int n, std::string_view rest) {
    return fmt::format("{}${}${}", xref, n, rest);
}

std::string anonymous_prefix(std::string_view name) {
    const std::size_t star = name.rfind('*');
    std::string out = "*";
    for (std::size_t i = star == std::string_view::npos ? name.size() : star + 1;
         i < name.size() && ascii::is_alpha(name[i]); ++i)
        out += name[i];
    return out.size() > 1 ? out : "*U";
}

namespace {

// Moves the rows of one table named "OLD|..." to "NOW|...", dropping those whose new name the
// table already has (the two were the same symbol).
template <class Row>
void move_rows(Drawing& d, std::vector<Row>& rows, Sym kind, std::string_view old, std::string_view now, RenameMap& map) {
    const std::string prefix = load::dependent(old, "");
    std::set<std::string> taken = taken_names(rows);
    std::vector<bool> drop(rows.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string was = rows[i].name;
        if (!load::has_prefix(was, prefix)) continue;
        std::string m = load::dependent(now, std::string_view(was).substr(prefix.size()));
        taken.erase(ascii::upper(was));
        if (taken.contains(ascii::upper(m))) {
            drop[i] = true;
        } else {
            rows[i].name = m;
            d.rename_kept(named_of(kind), was, m);
            taken.insert(ascii::upper(m));
        }
        map[key_of(kind, was)] = std::move(m);
    }
    remove_marked(rows, drop);
}

}  // namespace

void follow_rename(Drawing& d, std::string_view old, std::string_view now) {
    if (old == now) return;
    RenameMap map;
    move_rows(d, d.layers, Sym::Layer, old, now, map);
    move_rows(d, d.linetypes, Sym::Linetype, old, now, map);
    move_rows(d, d.text_styles, Sym::TextStyle, old, now, map);
    move_rows(d, d.dim_styles, Sym::DimStyle, old, now, map);
    move_rows(d, d.mleader_styles, Sym::MLeaderStyle, old, now, map);
    move_rows(d, d.table_styles, Sym::TableStyle, old, now, map);
    const std::string prefix = load::dependent(old, "");
    std::vector<std::string> blocks;
    for (const auto& [key, block] : d.blocks) {
        if (load::has_prefix(key, prefix)) blocks.push_back(key);
    }
    for (const std::string& was : blocks) {
        std::string m = load::dependent(now, std::string_view(was).substr(prefix.size()));
        auto node = d.blocks.extract(was);
        auto copy = std::make_shared<brivok_doc::tables::Block>(*node.mapped());
        copy->name = m;
        d.blocks.insert_or_assign(m, std::move(copy));
        d.rename_kept(named_of(Sym::Block), was, m);
        map[key_of(Sym::Block, was)] = std::move(m);
    }
    if (map.empty()) return;
    for (auto& l : d.layers) rename_in(l.linetype, Sym::Linetype, map);
    for (auto& s : d.dim_styles) rename_in(s.textStyle, Sym::TextStyle, map);
    for (auto& s : d.mleader_styles) rename_in(s.textStyle, Sym::TextStyle, map);
    follow_everywhere(d, map, {});
}

std::expected<void, std::string> bind(Drawing& d, std::string_view name, bool insert) {
    const auto block = d.block(name);
    if (!block) return std::unexpected(msg::no_xref(name));
    if (!block->xrefPath) return std::unexpected(msg::is_not_xref(name));
    if (block->xrefStatus != Loaded) return std::unexpected(msg::xref_not_loaded(name));
    const std::string x = block->name;

    RenameMap map;
    std::vector<std::string> work{x};
    auto r = bind_rows(d, d.linetypes, Sym::Linetype, x, insert, map);
    if (r) r = bind_rows(d, d.text_styles, Sym::TextStyle, x, insert, map);
    if (r) r = bind_rows(d, d.layers, Sym::Layer, x, insert, map);
    if (r) r = bind_rows(d, d.dim_styles, Sym::DimStyle, x, insert, map);
    if (r) r = bind_rows(d, d.mleader_styles, Sym::MLeaderStyle, x, insert, map);
    if (r) r = bind_rows(d, d.table_styles, Sym::TableStyle, x, insert, map);
    if (r) r = bind_blocks(d, x, insert, map, work);
    if (!r) return r;

    for (auto& l : d.layers) rename_in(l.linetype, Sym::Linetype, map);
    for (auto& s : d.dim_styles) rename_in(s.textStyle, Sym::TextStyle, map);
    for (auto& s : d.mleader_styles) rename_in(s.textStyle, Sym::TextStyle, map);

    auto rename = [&](Sym kind, std::string_view n) { return lookup(map, kind, n); };
    for (const std::string& w : work) {
        auto it = d.blocks.find(w);
        if (it == d.blocks.end()) continue;
        brivok_doc::store::EntityStore fresh;
        for (const auto& e : it->second->entities) {
            brivok_doc::entity::Entity copy = *e;
            load::rename_refs(copy, rename);
            (void)fresh.push(std::move(copy));
        }
        brivok_doc::cow::make_mut(it->second)->entities = std::move(fresh);
    }
    follow_everywhere(d, map, work);

    auto* b = brivok_doc::cow::make_mut(d.blocks.at(x));
    b->xrefPath.reset();
    b->overlay = false;
    b->xrefStatus = NotLoaded;
    return {};
}

}  // namespace brivok_engine::cmd::xref::bind
