// Copying a referenced drawing into its host: the model space into the xref block, every symbol
// and block under its dependent name "XREF|NAME".
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "doc/entity/leader.hpp"
#include "doc/entity/table.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/merge.hpp"
#include "engine/cmd/kit/name_refs.hpp"
#include "engine/cmd/xref/msg.hpp"
#include "engine/cmd/xref/xref.hpp"

namespace brivok_engine::cmd::xref::load {

namespace ascii = brivok_base::ascii;
namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

bool has_prefix(std::string_view name, std::string_view prefix) {
    if (prefix.size() > name.size()) return false;
    // The prefix must end on a character boundary: the next byte is no UTF-8 continuation.
    if (prefix.size() < name.size() && (static_cast<unsigned char>(name[prefix.size()]) & 0xC0) == 0x80) return false;
    return ascii::iequals(name.substr(0, prefix.size()), prefix);
}

std::string dependent(std::string_view xref, std::string_view name) { return fmt::format("{}|{}", xref, name); }

void rename_refs(ent::Entity& e, Rename rename) {
    auto offer = [&](std::string& name, Sym kind) {
        if (auto n = rename(kind, name)) name = std::move(*n);
    };
    offer(e.common.layer, Sym::Layer);
    if (auto* a = e.kind.get_if<Type::AttDef>(); a && a->props.layer) offer(*a->props.layer, Sym::Layer);
    if (auto* ins = e.kind.get_if<Type::Insert>()) {
        for (auto& att : ins->attribs) {
            if (att.props.layer) offer(*att.props.layer, Sym::Layer);
        }
    }
    // The rename walk leaves a dimension's picture block out (no user names it); here it moves
    // with its block.
    if (auto* d = e.kind.get_if<Type::Dimension>(); d && d->block) offer(*d->block, Sym::Block);
    using kit::rename::Ref;
    constexpr std::pair<Ref, Sym> kinds[] = {{Ref::Linetype, Sym::Linetype},       {Ref::TextStyle, Sym::TextStyle},
                                             {Ref::DimStyle, Sym::DimStyle},       {Ref::Block, Sym::Block},
                                             {Ref::MLeaderStyle, Sym::MLeaderStyle}, {Ref::TableStyle, Sym::TableStyle}};
    for (const auto& [ref, sym] : kinds) {
        kit::rename::rename_each(e, ref, [&](std::string_view n) { return rename(sym, n); });
    }
}

namespace {

bool standard_linetype(std::string_view name) {
    return ascii::iequals(name, "ByBlock") || ascii::iequals(name, "ByLayer") || ascii::iequals(name, "Continuous");
}

// Appends a dependent copy of every row the host lacks; `skip` rows and rows of an empty name
// are left out, `fix` repoints the copy.
template <class Row, class Skip, class Fix>
void copy_rows(std::vector<Row>& host, const std::vector<Row>& rows, std::string_view xref, Skip skip, Fix fix) {
    for (const Row& r : rows) {
        if (r.name.empty() || skip(r.name)) continue;
        std::string name = dependent(xref, r.name);
        if (brivok_doc::tables::find_named(host, name) != nullptr) continue;
        Row copy = r;
        copy.name = std::move(name);
        fix(copy);
        host.push_back(std::move(copy));
    }
}

std::uint64_t count_objects(const brivok_doc::Drawing& d) {
    std::uint64_t n = d.model.len();
    for (const auto& [key, block] : d.blocks) n += block->entities.len();
    return n;
}

}  // namespace

std::expected<void, std::string> import(brivok_doc::Drawing& host, std::string_view name,
                                        const brivok_doc::Drawing& d, std::uint64_t& objects) {
    // Counted before anything is copied, so a drawing over the limit costs no copying.
    const std::uint64_t count = count_objects(d);
    objects = count > UINT64_MAX - objects ? UINT64_MAX : objects + count;
    if (objects > kMaxObjects) return std::unexpected(msg::too_many_objects(kMaxObjects));

    const std::string xref(name);
    auto rename = [&](Sym kind, std::string_view n) -> std::optional<std::string> {
        if (n.empty()) return std::nullopt;
        if (kind == Sym::Linetype && standard_linetype(n)) return std::nullopt;
        if (kind == Sym::Layer && n == "0") return std::nullopt;
        return dependent(xref, n);
    };
    auto none = [](std::string_view) { return false; };
    auto keep = [](auto&) {};
    copy_rows(host.layers, d.layers, xref, [](std::string_view n) { return n == "0"; },
              [&](brivok_doc::tables::Layer& l) {
                  if (auto n = rename(Sym::Linetype, l.linetype)) l.linetype = std::move(*n);
              });
    copy_rows(host.linetypes, d.linetypes, xref, standard_linetype, keep);
    copy_rows(host.text_styles, d.text_styles, xref, none, keep);
    copy_rows(host.dim_styles, d.dim_styles, xref, none, [&](brivok_doc::tables::DimStyle& s) {
        if (!s.textStyle.empty()) s.textStyle = dependent(xref, s.textStyle);
    });
    copy_rows(host.mleader_styles, d.mleader_styles, xref, none, [&](brivok_doc::tables::MLeaderStyle& s) {
        if (!s.textStyle.empty()) s.textStyle = dependent(xref, s.textStyle);
    });
    copy_rows(host.table_styles, d.table_styles, xref, none, keep);

    // Adopted copies wait for every handle to be known: hatches then point at the copies of
    // their boundary objects.
    std::string failure;
    kit::HandleMap handles;
    auto adopt = [&](const ent::Entity& source, std::vector<ent::Entity>& into) {
        if (!failure.empty()) return;
        auto h = host.next_handle.take();
        if (!h) {
            failure = h.error().message();
            return;
        }
        ent::Entity e = source;
        e.handle = *h;
        handles.emplace(source.handle, *h);
        rename_refs(e, rename);
        into.push_back(std::move(e));
    };
    auto store = [&](std::vector<ent::Entity>& adopted, brivok_doc::store::EntityStore& into) {
        for (ent::Entity& e : adopted) {
            kit::relink(e, handles);
            (void)into.push(std::move(e));
        }
    };

    std::vector<std::pair<std::shared_ptr<brivok_doc::tables::Block>, std::vector<ent::Entity>>> blocks;
    for (const auto& [key, block] : d.blocks) {
        const std::string upper = ascii::upper(key);
        if (upper.starts_with("*MODEL_SPACE") || upper.starts_with("*PAPER_SPACE")) continue;
        auto copy = std::make_shared<brivok_doc::tables::Block>(dependent(xref, key));
        copy->base = block->base;
        copy->description = block->description;
        copy->anonymous = block->anonymous;
        copy->explodable = block->explodable;
        copy->uniformScale = block->uniformScale;
        copy->units = block->units;
        std::vector<ent::Entity> adopted;
        for (const auto& e : block->entities) adopt(*e, adopted);
        blocks.emplace_back(std::move(copy), std::move(adopted));
    }
    std::vector<ent::Entity> model_adopted;
    for (const auto& e : d.model) adopt(*e, model_adopted);
    if (!failure.empty()) return std::unexpected(failure);
    for (auto& [copy, adopted] : blocks) {
        store(adopted, copy->entities);
        std::string dep = copy->name;
        host.blocks.insert_or_assign(std::move(dep), std::move(copy));
    }
    brivok_doc::store::EntityStore model;
    store(model_adopted, model);
    // The copies take what the referenced file kept of their objects (other applications' data):
    // a binding makes them the host's own, and they are saved with it.
    kit::carry_kept(host, d.kept(), handles, kit::KeptFrom::Other);

    brivok_geom::Vec3 base{0, 0, 0};
    if (auto p = d.header.point("INSBASE"); p && std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->z)) {
        base = *p;
    }
    std::uint8_t units = 0;
    if (const auto* v = d.header.get("INSUNITS")) {
        if (auto i = v->as_i64(); i && *i >= 0 && *i <= 255) units = static_cast<std::uint8_t>(*i);
    }
    if (auto it = host.blocks.find(xref); it != host.blocks.end()) {
        auto* b = brivok_doc::cow::make_mut(it->second);
        b->entities = std::move(model);
        b->base = base;
        b->units = units;
    }
    return {};
}

}  // namespace brivok_engine::cmd::xref::load
