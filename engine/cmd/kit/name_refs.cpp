// The names objects carry and the walk that moves them to a new name.
#include "engine/cmd/kit/name_refs.hpp"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <vector>

#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/dim_style.hpp"
#include "doc/entity/entity.hpp"
#include "doc/foreign.hpp"
#include "doc/json.hpp"
#include "doc/tables/name.hpp"
#include "engine/block_names.hpp"

namespace brivok_engine::cmd::kit::rename {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using brivok_doc::tables::same_name;

// Calls f on every override of a dimension that holds a name in one of the style fields given
// (the override keys are field or DIM* names, in any case).
template <class D, class F>
void each_override(D& dim, std::initializer_list<std::string_view> fields, F& f) {
    if (dim.overrides.empty()) return;
    auto& map = [&]() -> auto& {
        if constexpr (std::is_const_v<D>) {
            return dim.overrides.value();
        } else {
            return dim.overrides.edit();
        }
    }();
    for (auto& [key, value] : map.items()) {
        const auto field = brivok_doc::tables::DimStyle::field_name(key);
        if (!field || !value.is_string() || std::find(fields.begin(), fields.end(), *field) == fields.end()) continue;
        if constexpr (std::is_const_v<D>) {
            f(value.template get_ref<const std::string&>());
        } else {
            f(value.template get_ref<std::string&>());
        }
    }
}

// Calls f on every name field of one kind the object holds; one walk serves the test (const)
// and the edit.
template <class E, class F>
void each_field(E& e, Ref ref, F&& f) {
    auto& kind = e.kind;
    switch (ref) {
        case Ref::Linetype:
            f(e.common.linetype);
            if (auto* d = kind.template get_if<Type::Dimension>()) {
                each_override(*d, {"dimLinetype", "extLinetype1", "extLinetype2"}, f);
            }
            if (auto* a = kind.template get_if<Type::AttDef>(); a && a->props.linetype) f(*a->props.linetype);
            if (auto* i = kind.template get_if<Type::Insert>()) {
                for (auto& att : i->attribs) {
                    if (att.props.linetype) f(*att.props.linetype);
                }
            }
            if (auto* ml = kind.template get_if<Type::MLeader>(); ml && ml->block) {
                for (auto& att : ml->block->attribs) {
                    if (att.props.linetype) f(*att.props.linetype);
                }
            }
            // A multiline draws from its own copy of its style, elements' linetypes and all.
            if (auto* m = kind.template get_if<Type::MLine>()) {
                for (auto& el : m->def.elements) f(el.linetype);
            }
            break;
        case Ref::TextStyle:
            if (auto* t = kind.template get_if<Type::Text>()) f(t->style);
            if (auto* m = kind.template get_if<Type::MText>()) f(m->style);
            if (auto* a = kind.template get_if<Type::AttDef>()) f(a->text.style);
            if (auto* i = kind.template get_if<Type::Insert>()) {
                for (auto& att : i->attribs) f(att.text.style);
            }
            if (auto* ml = kind.template get_if<Type::MLeader>()) {
                if (ml->text) f(ml->text->style);
                // The attributes of its block content are texts of their own.
                if (ml->block) {
                    for (auto& att : ml->block->attribs) f(att.text.style);
                }
            }
            if (auto* d = kind.template get_if<Type::Dimension>()) each_override(*d, {"textStyle"}, f);
            break;
        case Ref::DimStyle:
            if (auto* d = kind.template get_if<Type::Dimension>()) f(d->style);
            if (auto* l = kind.template get_if<Type::Leader>()) f(l->style);
            if (auto* t = kind.template get_if<Type::Tolerance>()) f(t->style);
            break;
        case Ref::Block: brivok_engine::each_block_name(e, f); break;
        case Ref::MLeaderStyle:
            if (auto* ml = kind.template get_if<Type::MLeader>()) f(ml->style);
            break;
        case Ref::TableStyle:
            if (auto* t = kind.template get_if<Type::Table>()) f(t->style);
            break;
    }
}

// Edits the users in one store, collected first so the walk never sees its own edits; only the
// chunks holding them are copied.
void repoint_store(brivok_doc::store::EntityStore& store, const std::vector<Handle>& users, Ref ref,
                   std::string_view old_name, std::string_view new_name) {
    for (Handle h : users) store.modify(h, [&](ent::Entity& e) { repoint_entity(e, ref, old_name, new_name); });
}

std::vector<Handle> users(const brivok_doc::store::EntityStore& store, Ref ref, std::string_view name) {
    std::vector<Handle> out;
    for (const auto& e : store) {
        if (uses(*e, ref, name)) out.push_back(e->handle);
    }
    return out;
}

}  // namespace

void each_name(const ent::Entity& e, Ref ref, brivok_base::FunctionRef<void(const std::string&)> visit) {
    each_field(e, ref, [&](const std::string& field) { visit(field); });
}

bool uses(const ent::Entity& e, Ref ref, std::string_view name) {
    bool hit = false;
    each_field(e, ref, [&](const std::string& field) { hit = hit || same_name(field, name); });
    return hit;
}

void repoint_entity(ent::Entity& e, Ref ref, std::string_view old_name, std::string_view new_name) {
    each_field(e, ref, [&](std::string& field) {
        if (same_name(field, old_name)) field = new_name;
    });
}

void rename_each(ent::Entity& e, Ref ref,
                 brivok_base::FunctionRef<std::optional<std::string>(std::string_view)> rename) {
    each_field(e, ref, [&](std::string& field) {
        if (auto n = rename(field)) field = std::move(*n);
    });
}

void repoint(brivok_doc::Drawing& drawing, Ref ref, std::string_view old_name, std::string_view new_name) {
    // The old name may be a record's own text that the caller already replaced: keep a copy.
    const std::string old_copy(old_name);
    repoint_store(drawing.model, users(drawing.model, ref, old_copy), ref, old_copy, new_name);
    for (auto& layout : drawing.layouts) {
        repoint_store(layout.entities, users(layout.entities, ref, old_copy), ref, old_copy, new_name);
    }
    for (auto& [key, block] : drawing.blocks) {
        const auto hits = users(block->entities, ref, old_copy);
        if (!hits.empty()) repoint_store(brivok_doc::cow::make_mut(block)->entities, hits, ref, old_copy, new_name);
    }
}

namespace {

std::span<const std::string_view> dim_header_vars(Ref ref) {
    static constexpr std::string_view kTextVars[] = {"DIMTXSTY"};
    static constexpr std::string_view kBlockVars[] = {"DIMBLK", "DIMBLK1", "DIMBLK2", "DIMLDRBLK"};
    static constexpr std::string_view kLinetypeVars[] = {"DIMLTYPE", "DIMLTEX1", "DIMLTEX2"};
    switch (ref) {
        case Ref::TextStyle: return kTextVars;
        case Ref::Block: return kBlockVars;
        case Ref::Linetype: return kLinetypeVars;
        case Ref::DimStyle:
        case Ref::MLeaderStyle:
        case Ref::TableStyle: break;
    }
    return {};
}

}  // namespace

void dim_header_names(const brivok_doc::Drawing& drawing, Ref ref, brivok_base::FunctionRef<void(const std::string&)> visit) {
    for (std::string_view var : dim_header_vars(ref)) {
        if (const std::string name = drawing.header.str(var, ""); !name.empty()) visit(name);
    }
}

void follow_dim_names(brivok_doc::Drawing& drawing, Ref ref, std::string_view old_name, std::string_view new_name) {
    const std::string old_copy(old_name);
    const auto follow = [&](std::string& field) {
        if (same_name(field, old_copy)) field = new_name;
    };
    for (auto& s : drawing.dim_styles) {
        switch (ref) {
            case Ref::TextStyle: follow(s.textStyle); break;
            case Ref::Block:
                for (std::string* f : {&s.arrowBlock, &s.arrowBlock1, &s.arrowBlock2, &s.leaderArrowBlock}) follow(*f);
                break;
            case Ref::Linetype:
                for (std::string* f : {&s.dimLinetype, &s.extLinetype1, &s.extLinetype2}) follow(*f);
                break;
            case Ref::DimStyle:
            case Ref::MLeaderStyle:
            case Ref::TableStyle: break;
        }
    }
    // The header's values are what new dimensions take: one left on the old name would give each
    // of them an override naming a record that is gone.
    for (std::string_view var : dim_header_vars(ref)) {
        if (drawing.header.get(var) != nullptr && same_name(drawing.header.str(var, ""), old_copy)) {
            drawing.header.set_str(var, new_name);
        }
    }
}

}  // namespace brivok_engine::cmd::kit::rename

namespace brivok_engine::cmd::kit {

void table_text_styles(const brivok_doc::Drawing& drawing, brivok_base::FunctionRef<void(const std::string&)> add) {
    for (const auto& s : drawing.dim_styles) add(s.textStyle);
    for (const auto& s : drawing.mleader_styles) add(s.textStyle);
    for (const auto& s : drawing.table_styles) {
        for (const auto& c : s.cellStyles) add(c.textStyle);
    }
    for (const auto& l : drawing.linetypes) {
        for (const auto& e : l.elements) {
            if (e.text && e.style) add(*e.style);
        }
    }
    // The style new dimensions take: without it they would name a style that is gone.
    rename::dim_header_names(drawing, rename::Ref::TextStyle, add);
    // The data kept from the file names styles by handle (a leader's overrides, a section view
    // style's text): a style gone would leave the saved data without it.
    if (drawing.foreign) {
        for (const std::string& n : drawing.foreign->named_in_kept_data("STYLE")) add(n);
    }
}

void kept_entity_names(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e, std::string_view table,
                       brivok_base::FunctionRef<void(const std::string&)> add) {
    if (!drawing.foreign) return;
    const auto* kept = e.kind.get_if<brivok_doc::entity::EntityKind::Type::Unknown>();
    if (kept == nullptr) return;
    for (const std::string& n : drawing.foreign->names_in(kept->tags, table)) add(n);
}

void entity_text_styles(const brivok_doc::Drawing& drawing, brivok_base::FunctionRef<void(const std::string&)> add) {
    auto collect = [&](const brivok_doc::store::EntityStore& store) {
        for (const auto& e : store) {
            rename::each_name(*e, rename::Ref::TextStyle, add);
            kept_entity_names(drawing, *e, "STYLE", add);
        }
    };
    collect(drawing.model);
    for (const auto& layout : drawing.layouts) collect(layout.entities);
    for (const auto& [name, block] : drawing.blocks) collect(block->entities);
}

std::vector<std::string> text_styles_in_use(const brivok_doc::Drawing& drawing) {
    std::vector<std::string> out;
    const auto push = [&](const std::string& name) { out.push_back(name); };
    table_text_styles(drawing, push);
    entity_text_styles(drawing, push);
    return out;
}

}  // namespace brivok_engine::cmd::kit
