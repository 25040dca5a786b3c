// The second half of the preparation before the HEADER section: the blocks that exist only in
// the written file (arrowheads, tables), the plans of the extension modules, the dimension
// association plan, and the handles of the styles, dictionaries, payload records, scales,
// plot-style names and layouts of the OBJECTS section. The order of the steps fixes the handle
// values of the file.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "base/ascii.hpp"
#include "doc/dim_style.hpp"
#include "doc/entity/entity.hpp"
#include "doc/foreign.hpp"
#include "doc/json.hpp"
#include "doc/tables/name.hpp"
#include "dxf/number.hpp"
#include "io/dxf_raw/as_read.hpp"
#include "io/dxf_write/dim_values.hpp"
#include "io/dxf_write/ext.hpp"
#include "io/dxf_write/plan.hpp"
#include "render/dim/arrowhead.hpp"
#include "render/table.hpp"

namespace brivok_io::dxf_write {

using brivok_doc::entity::AssocSnap;
using brivok_doc::entity::DimKind;
using brivok_doc::entity::EntityKind;
using brivok_doc::tables::same_name;
using brivok_geom::Vec3;
using Type = EntityKind::Type;

namespace {

constexpr std::size_t kMaxPlotStyleNames = 100'000;

brivok_doc::entity::Common block_common(std::string layer, brivok_color::Color color) {
    brivok_doc::entity::Common c;
    c.layer = std::move(layer);
    c.color = color;
    return c;
}

std::vector<std::string> arrow_names(const Drawing& d, const std::vector<const Entity*>& dims) {
    std::vector<std::string> names;
    for (const auto& s : d.dim_styles) {
        names.push_back(s.arrowBlock);
        names.push_back(s.arrowBlock1);
        names.push_back(s.arrowBlock2);
        names.push_back(s.leaderArrowBlock);
    }
    // The header's arrows too: a DWG keeps them as block handles, so a built-in arrow that no
    // style or dimension names still needs its block.
    for (std::string_view var : {"DIMBLK", "DIMBLK1", "DIMBLK2", "DIMLDRBLK"}) {
        const auto* v = d.header.get(var);
        if (const std::string* t = v != nullptr ? v->if_text() : nullptr) names.push_back(*t);
    }
    for (const Entity* e : dims) {
        const auto* dim = e->kind.get_if<Type::Dimension>();
        if (dim == nullptr || dim->overrides.empty()) continue;
        for (const auto& [key, value] : dim->overrides.value().items()) {
            const auto field = brivok_doc::tables::DimStyle::field_name(key);
            if (!field || !(field->starts_with("arrowBlock") || *field == "leaderArrowBlock")) continue;
            if (auto c = canonical_dim_value(*field, value); c && c->is_string()) names.push_back(c->get<std::string>());
        }
    }
    return names;
}

std::vector<Entity> arrow_entities(brivok_render::Arrowhead kind) {
    const brivok_render::ArrowGeom g = brivok_render::dim::arrowhead(kind, {0.0, 0.0}, {1.0, 0.0}, 1.0);
    const auto common = block_common("0", brivok_color::Color::by_block());
    std::vector<Entity> out;
    for (const auto& line : g.lines) {
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            brivok_doc::entity::Line l{Vec3(line[i].x, line[i].y, 0.0), Vec3(line[i + 1].x, line[i + 1].y, 0.0)};
            out.push_back(Entity{brivok_doc::Handle(), common, EntityKind(l)});
        }
    }
    for (std::size_t i = 0; i + 2 < g.fill.size(); i += 3) {
        brivok_doc::entity::Solid s;
        s.corners = {Vec3(g.fill[i].x, g.fill[i].y, 0.0), Vec3(g.fill[i + 1].x, g.fill[i + 1].y, 0.0),
                     Vec3(g.fill[i + 2].x, g.fill[i + 2].y, 0.0), Vec3(g.fill[i + 2].x, g.fill[i + 2].y, 0.0)};
        out.push_back(Entity{brivok_doc::Handle(), common, EntityKind::of<Type::Solid>(s)});
    }
    return out;
}

void plan_arrow_blocks(const Drawing& d, const std::vector<const Entity*>& dims, W& w, Ctx& ctx, Plan& plan) {
    for (const std::string& raw : arrow_names(d, dims)) {
        const std::string_view name = brivok_dxf::trim(raw);
        if (name.empty()) continue;
        std::string key = upper(name);
        if (ctx.arrow_block_handles.contains(key)) continue;
        if (auto user = ctx.block_record_handles.find(key); user != ctx.block_record_handles.end()) {
            ctx.arrow_block_handles.emplace(std::move(key), user->second);
            continue;
        }
        auto block = arrow_block_name(name);
        if (!block) continue;
        std::string handle;
        for (const GeneratedBlock& b : plan.arrow_blocks)
            if (same_name(b.name, block->first)) {
                handle = b.record_handle;
                break;
            }
        if (handle.empty()) {
            if (auto user = ctx.block_record_handles.find(upper(block->first)); user != ctx.block_record_handles.end()) {
                handle = user->second;
            } else {
                handle = w.h();
                plan.arrow_blocks.push_back(GeneratedBlock{block->first, handle, arrow_entities(block->second)});
            }
        }
        ctx.arrow_block_handles.emplace(std::move(key), std::move(handle));
    }
}

void plan_table_blocks(const Drawing& d, const std::vector<const Entity*>& tables, W& w, Ctx& ctx, Plan& plan) {
    std::uint64_t n = 1;
    std::optional<std::unordered_set<std::string>> held;
    for (const Entity* e : tables) {
        if (e->kind.type() != Type::Table || ctx.table_blocks.contains(e->handle.value())) continue;
        // A table no command changed keeps the block it was read with (written as a user block).
        if (auto kept = kept_table_block(d, *e)) {
            auto record = ctx.block_record_handles.find(upper(*kept));
            if (record != ctx.block_record_handles.end()) {
                ctx.table_blocks.emplace(e->handle.value(), std::make_pair(*kept, record->second));
                continue;
            }
        }
        if (!held) held = held_block_names(d);
        std::string name;
        do {
            name = "*T" + std::to_string(n++);
        } while (held->contains(name));
        std::string handle = w.h();
        ctx.table_blocks.emplace(e->handle.value(), std::make_pair(name, handle));
        plan.table_blocks.push_back(GeneratedBlock{std::move(name), std::move(handle), table_block_entities(d, *e)});
    }
}

// The entity of a handle in model space or a layout.
const Entity* space_entity(const Drawing& d, brivok_doc::Handle h) { return d.entity(h).get(); }

void plan_associations(const Drawing& d, const std::vector<const Entity*>& dims, W& w, Ctx& ctx) {
    // Dimensions whose association object read from the file goes back with them get none here.
    const std::unordered_set<std::uint64_t> kept = dxf_raw::entity_data(d).dims_keeping_assoc;
    auto visit = [&](const Entity& e) {
        const auto* dim = e.kind.get_if<Type::Dimension>();
        if (dim == nullptr || dim->assoc.empty() || kept.contains(e.handle.value())) return;
        const DimKind::Tag kind = dim->kind.tag;
        std::size_t points = 0;
        if (kind == DimKind::Tag::Linear || kind == DimKind::Tag::Aligned) points = 2;
        else if (kind == DimKind::Tag::Ordinate) points = 1;
        AssocObj obj;
        for (std::size_t i = 0; i < points; ++i) {
            const char* name = i == 0 ? "p13" : "p14";
            const brivok_doc::entity::DimAssoc* a = nullptr;
            for (const auto& x : dim->assoc)
                if (x.point == name) {
                    a = &x;
                    break;
                }
            if (a == nullptr) continue;
            const Entity* target = space_entity(d, a->handle);
            if (target == nullptr) continue;
            OsnapRef ref;
            ref.object = a->handle.value();
            ref.point = i == 0 ? dim->p13 : dim->p14;
            switch (a->snap.tag) {
            case AssocSnap::Tag::Start:
            case AssocSnap::Tag::End:
            case AssocSnap::Tag::Vertex: ref.snap = 1; break;
            case AssocSnap::Tag::Mid: ref.snap = 2; break;
            case AssocSnap::Tag::Center: ref.snap = target->kind.type() == Type::Point ? 4 : 3; break;
            case AssocSnap::Tag::OnCircle:
                ref.snap = 10;
                ref.param = a->snap.angle;
                break;
            case AssocSnap::Tag::Intersection:
                if (space_entity(d, a->snap.other) == nullptr) continue;
                ref.snap = 6;
                ref.intersection = true;
                ref.other = a->snap.other.value();
                break;
            }
            obj.refs.push_back(ref);
            obj.flags |= std::int64_t{1} << i;
        }
        if (obj.refs.empty()) return;
        obj.xdict = w.h();
        obj.handle = w.h();
        ctx.assoc_plan.emplace(e.handle.value(), std::move(obj));
    };
    for (const Entity* e : dims) visit(*e);
}

bool valid_scale(const brivok_doc::AnnoScale& s) {
    auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
    return positive(s.paperUnits) && positive(s.drawingUnits) && positive(s.drawingUnits / s.paperUnits);
}

// The plot style names the OBJECTS section lists: "Normal", then the current one (CPLOTSTYLE),
// then those of the layers and the entities in the order they first come, each once whatever its
// case. The entities' names come from the dimension plan's runs, each run's in the order they
// first come there, taken in run order.
std::vector<std::string> plot_style_names(const Drawing& d, const std::vector<Candidates>& runs) {
    std::vector<std::string> names{"Normal"};
    std::unordered_set<std::string> seen{"NORMAL"};
    auto consider = [&](std::string_view raw) {
        const std::string_view n = brivok_dxf::trim(raw);
        if (n.empty() || same_name(n, "ByLayer") || same_name(n, "ByBlock") || names.size() >= kMaxPlotStyleNames) return;
        if (!seen.insert(upper(n)).second) return;
        names.emplace_back(n);
    };
    if (const auto* current = d.header.get("CPLOTSTYLE"); current != nullptr && current->if_text() != nullptr)
        consider(*current->if_text());
    for (const auto& l : d.layers) consider(l.plotStyle);
    for (const Candidates& run : runs)
        for (std::string_view n : run.plot_styles) consider(n);
    return names;
}

void plan_plot_styles(std::vector<std::string> names, W& w, ObjectPlan& o) {
    for (std::string& n : names) {
        std::string h = w.h();
        w.plot_style_handles.emplace(upper(n), h);
        o.plot_styles.emplace_back(std::move(n), std::move(h));
    }
}

}  // namespace

std::vector<Entity> table_block_entities(const Drawing& d, const Entity& table) {
    std::vector<Entity> out;
    const auto* t = table.kind.get_if<Type::Table>();
    if (t == nullptr) return out;
    // The record is a reference to this block at the table's insertion point, so the block holds
    // the graphics of the table as if it stood at the origin, as files of other programs hold them.
    brivok_doc::entity::Table at_origin = *t;
    at_origin.insert = Vec3(0.0, 0.0, 0.0);
    const brivok_render::table::TableGeom g = brivok_render::table::table_geometry(d, at_origin);
    auto at = [](brivok_geom::Vec2 p) { return Vec3(p.x, p.y, 0.0); };
    for (const auto& f : g.fills) {
        brivok_doc::entity::Solid s;
        const auto& p = f.corners;
        s.corners = {at(p[0]), at(p[1]), at(p[3]), at(p[2])};
        out.push_back(Entity{brivok_doc::Handle(), block_common(table.common.layer, f.color), EntityKind::of<Type::Solid>(s)});
    }
    for (const auto& l : g.lines) {
        auto c = block_common(table.common.layer, l.color);
        c.lineweight = l.lineweight;
        brivok_doc::entity::Line line{at(l.from), at(l.to)};
        out.push_back(Entity{brivok_doc::Handle(), std::move(c), EntityKind(line)});
    }
    for (const auto& tx : g.texts) {
        if (tx.text.empty()) continue;
        brivok_doc::entity::MText m;
        m.insert = at(tx.pos);
        m.height = tx.height;
        m.width = 0.0;
        m.rotation = 0.0;
        m.attach = tx.attach;
        m.style = d.text_style(tx.style) != nullptr ? tx.style : std::string("Standard");
        m.contents = tx.text;
        out.push_back(Entity{brivok_doc::Handle(), block_common(table.common.layer, tx.color), EntityKind(std::move(m))});
    }
    return out;
}

ObjectInputs object_inputs(const Drawing& d, const DimBlockPlan& dims) {
    ObjectInputs in;
    Candidates& c = in.found;
    for (const Candidates& run : dims.for_objects) {
        for (auto [to, from] : {std::pair{&c.dims_with_overrides, &run.dims_with_overrides}, std::pair{&c.tables, &run.tables},
                                std::pair{&c.images, &run.images}, std::pair{&c.mlines, &run.mlines},
                                std::pair{&c.associated, &run.associated}, std::pair{&c.annotated, &run.annotated},
                                std::pair{&c.hatches, &run.hatches}})
            to->insert(to->end(), from->begin(), from->end());
    }
    in.constraints = ext::constraint_chunks(d);
    in.layer_states = ext::layer_state_chunks(d);
    in.plot_styles = ext::plot_style_chunks(d);
    in.annotation = ext::anno_chunks(d, c.annotated);
    in.variables = ext::variable_chunks(d);
    in.plot_style_names = plot_style_names(d, dims.for_objects);
    return in;
}

void plan_objects(const Drawing& d, W& w, Ctx& ctx, Plan& plan, ObjectInputs inputs) {
    const Candidates& c = inputs.found;
    plan_arrow_blocks(d, c.dims_with_overrides, w, ctx, plan);
    plan_table_blocks(d, c.tables, w, ctx, plan);
    ctx.image_plan = ext::image_plan(c.images, w);
    ctx.mline_plan = ext::mline_plan(d, c.mlines, w);
    plan_associations(d, c.associated, w, ctx);
    // A boundary object names the associative hatches that follow it, as files keep the tie both
    // ways; a reader that finds only the hatch's side may not keep the hatch following. So does
    // the annotation of a leader that keeps its tie to it.
    ctx.leader_links = dxf_raw::leader_links(d);
    if (!c.hatches.empty() || !ctx.leader_links.empty()) {
        auto followers = std::make_shared<W::Followers>();
        auto follow = [&](brivok_doc::Handle b, std::uint64_t by) {
            auto& list = (*followers)[b.value()];
            if (std::find(list.begin(), list.end(), by) == list.end()) list.push_back(by);
        };
        for (const Entity* e : c.hatches)
            for (const auto& loop : e->kind.get_if<Type::Hatch>()->loops)
                for (brivok_doc::Handle b : loop.sources) follow(b, e->handle.value());
        std::vector<std::pair<std::uint64_t, std::uint64_t>> links(ctx.leader_links.begin(), ctx.leader_links.end());
        std::sort(links.begin(), links.end());
        for (const auto& [leader, annotation] : links) follow(brivok_doc::Handle(annotation), leader);
        w.followers = std::move(followers);
    }

    if (d.table_styles.empty()) ctx.table_style_handles.emplace_back("Standard", w.h());
    for (const auto& s : d.table_styles) ctx.table_style_handles.emplace_back(s.name, w.h());
    if (d.mleader_styles.empty()) ctx.mleader_style_handles.emplace_back("Standard", w.h());
    for (const auto& s : d.mleader_styles) ctx.mleader_style_handles.emplace_back(s.name, w.h());

    ObjectPlan& o = plan.objects;
    o.root = w.h();
    o.group_dict = w.h();
    o.layout_dict = w.h();
    o.table_style_dict = w.h();

    o.xrecords.push_back(XrecordPlan{w.h(), "BRIVOK_HANDSEED", {hex(d.next_handle.next())}});
    auto payload = [&](const char* name, std::optional<ext::Texts> chunks) {
        if (chunks) o.xrecords.push_back(XrecordPlan{w.h(), name, std::move(*chunks)});
    };
    payload("BRIVOK_CONSTRAINTS", std::move(inputs.constraints));
    payload("BRIVOK_LAYERSTATES", std::move(inputs.layer_states));
    payload("BRIVOK_PLOTSTYLES", std::move(inputs.plot_styles));
    payload("BRIVOK_ANNOTATION", std::move(inputs.annotation));
    payload("BRIVOK_VARIABLES", std::move(inputs.variables));

    o.scale_dict = w.h();
    for (const auto& s : d.anno_scales)
        if (valid_scale(s)) o.scales.emplace_back(s, w.h());
    o.plot_style_dict = w.h();
    plan_plot_styles(std::move(inputs.plot_style_names), w, o);

    o.model_layout = w.h();
    for (LayoutEntry& l : plan.layouts) l.object_handle = w.h();

    // Files keep the frame mode only in this settings object; a mode outside 0 to 2 is none. A
    // settings object read with the file goes back as it was read, its class too, with the mode
    // the drawing holds now written into it.
    const bool kept_vars = d.foreign && std::any_of(d.foreign->root_entries.begin(), d.foreign->root_entries.end(),
                                                    [](const auto& e) { return e.first == "ACAD_WIPEOUT_VARS"; });
    if (const auto* frame = d.header.get("WIPEOUTFRAME"); frame != nullptr && !kept_vars)
        if (auto mode = frame->as_i64(); mode && *mode >= 0 && *mode <= 2) o.wipeout_vars.emplace(*mode, w.h());

    // Other programs take the current annotation scale from the drawing's variables only.
    const bool kept_variables =
        d.foreign && std::any_of(d.foreign->root_entries.begin(), d.foreign->root_entries.end(),
                                 [](const auto& e) { return brivok_base::ascii::iequals(e.first, "AcDbVariableDictionary"); });
    if (const auto* c = d.header.get("CANNOSCALE"); c != nullptr && c->if_text() != nullptr && !kept_variables) {
        const std::string& name = *c->if_text();
        if (name != "1:1" && !brivok_dxf::trim(name).empty()) {
            std::string dict = w.h();
            o.anno_scale_var = ObjectPlan::AnnoScaleVar{name, std::move(dict), w.h()};
        }
    }
}

}  // namespace brivok_io::dxf_write
