// The dimension block plan. A dimension whose block is still in the drawing is written with it as
// it is: commands clear the block of a dimension they change (and the renderer draws the block,
// not the points, while it is there), so a block that is still named is the geometry of the
// dimension as it was read. Every other dimension of model space and the layouts, and one of a
// block definition that names no block the drawing has, gets an anonymous "*D" block of the
// geometry the renderer draws for it. An old "*D" block that nothing references any more is not
// written again.
#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <set>
#include <unordered_set>

#include "base/parallel.hpp"
#include "doc/anno.hpp"
#include "doc/drawing.hpp"
#include "doc/extents.hpp"
#include "doc/entity/entity.hpp"
#include "doc/foreign.hpp"
#include "doc/tables/block.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_raw/as_read.hpp"
#include "io/dxf_write/ext.hpp"
#include "io/dxf_write/plan.hpp"
#include "io/dxf_write/walk.hpp"
#include "render/dim/dimension.hpp"

namespace brivok_io::dxf_write {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::EntityKind;
using Type = EntityKind::Type;

namespace {

// The block names an entity other than a block reference or a dimension references (the plan's
// walk tells those itself): a multileader's block content, a kept table's block, and the group 2
// of an entity kept as it was read (its record is written back verbatim, so the block it names
// must stay).
void referenced(const Drawing& d, const Entity& e, std::set<std::string>& out) {
    switch (e.kind.type()) {
    case Type::Table:
        if (auto b = kept_table_block(d, e)) out.insert(upper(*b));
        break;
    case Type::MLeader:
        if (const auto& b = e.kind.get_if<Type::MLeader>()->block) out.insert(upper(b->block));
        break;
    case Type::Unknown:
        for (const auto& t : e.kind.get_if<Type::Unknown>()->tags) {
            if (t.code >= gc::kXdataString) break;
            if (t.code == gc::kName) out.insert(upper(t.value));
        }
        break;
    default: break;
    }
}

Entity generated(const brivok_doc::entity::Common& common, EntityKind kind) {
    return Entity{brivok_doc::Handle(), common, std::move(kind)};
}

// What a dimension's geometry is made with besides the dimension itself: the effective style,
// its text settings and the scale. A dimension without overrides has the style it names, as it
// is, so the inputs of the last such one serve the next one naming the same style.
class GeometryInputs {
public:
    explicit GeometryInputs(const Drawing& d) : d_(d), scale_(d.header.f64("DIMSCALE", 1.0)) {}

    struct Inputs {
        brivok_doc::tables::DimStyle style;
        brivok_render::DimTextSettings settings;
        bool text_point = false;  // text_point_inputs of these
    };

    // Valid until the next call.
    const Inputs& of(const brivok_doc::entity::Dimension& dim) {
        if (dim.overrides.empty()) {
            if (!plain_ || plain_name_ != dim.style) {
                plain_.emplace(made(dim));
                plain_name_ = dim.style;
            }
            return *plain_;
        }
        other_.emplace(made(dim));
        return *other_;
    }
    double scale() const { return scale_; }

private:
    Inputs made(const brivok_doc::entity::Dimension& dim) const {
        // The glyphs not laid out: the block holds the text as an MTEXT.
        Inputs in{brivok_render::effective_dim_style(d_, dim), {}, false};
        in.settings = brivok_render::dim_text(d_, in.style);
        in.settings.glyphs = false;
        in.settings.plain = false;
        in.text_point = text_point_inputs(d_, in.settings, scale_);
        return in;
    }

    const Drawing& d_;
    double scale_;
    std::optional<Inputs> plain_, other_;
    std::string plain_name_;
};

// The entities of one dimension's block, handle-less, in the order lines, solids, text; with
// the dimension's text point when the same geometry gives it.
std::vector<Entity> block_entities(GeometryInputs& inputs, const Drawing& d, const Entity& e, bool in_space,
                                   std::optional<brivok_geom::Vec3>& point) {
    using brivok_geom::Vec3;
    const auto& stored = *e.kind.get_if<Type::Dimension>();
    // An annotative dimension of a space is drawn as its copy at the annotation scale it is
    // shown at: its block holds that geometry, or a reader would draw it at another size.
    std::optional<Entity> scaled;
    if (in_space && brivok_doc::anno::is_annotative(e)) {
        const brivok_doc::anno::AnnoDraw how = d.anno_draw(e);
        if (how.kind == brivok_doc::anno::AnnoDraw::Kind::Scaled) scaled = brivok_doc::anno::anno_scaled(e, how.factor);
    }
    const brivok_doc::entity::Dimension& dim = scaled ? *scaled->kind.get_if<Type::Dimension>() : stored;
    // The geometry dimension_in gives.
    const GeometryInputs::Inputs& in = inputs.of(dim);
    const brivok_doc::tables::DimStyle& style = in.style;
    const brivok_render::DimGeometry g = brivok_render::dim::dimension_geometry_with(dim, style, inputs.scale(), in.settings);
    // Measuring its text is most of a dimension's geometry: not done a second time for the point.
    // The text point of a scaled copy can only come from its own geometry.
    if (scaled ? !dim.userTextPos : text_point_from(dim, in.text_point)) point = Vec3(g.text_pos.x, g.text_pos.y, 0.0);
    const std::string& text_style = style.textStyle;
    brivok_doc::entity::Common common;
    common.layer = e.common.layer;
    common.color = brivok_color::Color::by_block();
    // Each part takes the colour, linetype and lineweight its style gives it, as it is drawn:
    // a reader draws the dimension from this block.
    const auto part = [&](const brivok_color::Color& color, const std::string& linetype, std::int16_t lineweight) {
        brivok_doc::entity::Common c = common;
        c.color = color;
        if (!linetype.empty()) c.linetype = linetype;
        if (lineweight != -2) c.lineweight = brivok_doc::entity::Lineweight::from_dxf(lineweight);
        return c;
    };
    const auto dim_part = part(style.dimLineColor, style.dimLinetype, style.dimLineweight);
    const auto ext1_part = part(style.extLineColor, style.extLinetype1, style.extLineweight);
    const auto ext2_part = part(style.extLineColor, style.extLinetype2, style.extLineweight);
    const auto text_part = part(style.textColor, "", -2);
    std::vector<Entity> out;
    std::size_t count = g.fills.size() + (g.text.empty() ? 0 : 1);
    for (const auto& path : g.lines) count += path.size() > 1 ? path.size() - 1 : 0;
    out.reserve(count);
    for (std::size_t k = 0; k < g.lines.size(); ++k) {
        const auto& path = g.lines[k];
        const bool ext = k < g.roles.size() && g.roles[k] == brivok_render::LineRole::Ext;
        const bool second = ext && std::find(g.ext2_lines.begin(), g.ext2_lines.end(), k) != g.ext2_lines.end();
        const brivok_doc::entity::Common& props = !ext ? dim_part : second ? ext2_part : ext1_part;
        // A dimension arc is stored as the arc it is, not as the chords that draw it here.
        if (k < g.arcs.size() && g.arcs[k]) {
            const brivok_render::DimArc& a = *g.arcs[k];
            const Vec3 c(a.center.x, a.center.y, 0.0);
            if (brivok_geom::norm_angle(a.end - a.start) <= 1e-9) {
                out.push_back(generated(props, EntityKind(brivok_doc::entity::Circle{c, a.radius})));
            } else {
                out.push_back(generated(props, EntityKind(brivok_doc::entity::Arc{c, a.radius, a.start, a.end})));
            }
            continue;
        }
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            brivok_doc::entity::Line l{Vec3(path[i].x, path[i].y, 0.0), Vec3(path[i + 1].x, path[i + 1].y, 0.0)};
            out.push_back(generated(props, EntityKind(l)));
        }
    }
    // Arrowheads are parts of the dimension line.
    for (const auto& f : g.fills) {
        brivok_doc::entity::Solid s;
        s.corners = {Vec3(f[0].x, f[0].y, 0.0), Vec3(f[1].x, f[1].y, 0.0), Vec3(f[2].x, f[2].y, 0.0),
                     Vec3(f[2].x, f[2].y, 0.0)};
        out.push_back(generated(dim_part, EntityKind::of<Type::Solid>(s)));
    }
    if (!g.text.empty()) {
        brivok_doc::entity::MText m;
        m.insert = Vec3(g.text_pos.x, g.text_pos.y, 0.0);
        m.height = g.text_height;
        m.width = 0.0;
        m.rotation = g.text_rotation;
        m.attach = 5;
        m.style = text_style;
        m.contents = g.text;
        out.push_back(generated(text_part, EntityKind(std::move(m))));
    }
    return out;
}

// A dimension's box by its points and the entities of the block written for it: the block it
// names is not the one written.
brivok_geom::Bounds2 dimension_box(brivok_doc::extents::Measurer& m, const Entity& e, const std::vector<Entity>& block) {
    brivok_geom::Bounds2 b = m.entity_bounds_without_block(e);
    for (const Entity& part : block) b = b.union_with(m.entity_bounds(part));
    return b;
}

// The numbers n of the blocks the drawing holds named "*Dn" (n as std::to_string spells it),
// in order.
std::vector<std::uint64_t> held_dim_numbers(const Drawing& d) {
    std::vector<std::uint64_t> out;
    for (const auto& [name, block] : d.blocks) {
        if (!block) continue;
        const std::string u = upper(name);
        if (u.size() < 3 || u[0] != '*' || u[1] != 'D' || (u[2] == '0' && u.size() > 3)) continue;
        std::uint64_t v = 0;
        const char* end = u.data() + u.size();
        if (auto [p, ec] = std::from_chars(u.data() + 2, end, v); ec == std::errc() && p == end) out.push_back(v);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The (i+1)-th number from 1 on that is not in `taken` (sorted): the least k with
// k = i + 1 + (numbers taken up to k), reached from below.
std::uint64_t nth_free_number(const std::vector<std::uint64_t>& taken, std::size_t i) {
    std::uint64_t k = i + 1;
    for (;;) {
        const auto below = static_cast<std::uint64_t>(std::upper_bound(taken.begin(), taken.end(), k) - taken.begin());
        if (i + 1 + below == k) return k;
        k = i + 1 + below;
    }
}

}  // namespace

std::unordered_set<std::string> held_block_names(const Drawing& d) {
    std::unordered_set<std::string> held;
    held.reserve(d.blocks.size());
    for (const auto& [name, block] : d.blocks)
        if (block) held.insert(upper(name));
    return held;
}

bool keeps_block(const Drawing& d, const brivok_doc::entity::Dimension& dim) {
    return dim.block && d.block(*dim.block) != nullptr;
}

std::optional<std::string> kept_table_block(const Drawing& d, const Entity& table) { return d.kept_table_block(table); }

DimBlockPlan dim_block_plan(const Drawing& d, const Plan& entities) {
    // The names referenced, looked for side by side: a set of them per run of entities, joined,
    // with the dimensions that need a block made, the dimensions of model space, those whose text
    // point is made, the kinds that need a class and what the objects' plan looks at (the
    // entities lie all over memory: read once).
    const std::vector<const Entity*>& all = entities.all_entities;
    const std::size_t space = entities.space_entities;
    // The all-entities list starts with model space.
    const std::size_t model = std::min<std::size_t>(d.model.len(), space);
    const std::size_t runs = all.empty() ? 0 : std::min<std::size_t>(all.size() / 4096 + 1, brivok_base::hardware_threads());
    std::vector<std::set<std::string>> found(runs);
    std::vector<std::size_t> model_planned(runs, 0);
    std::vector<std::array<bool, 3>> kinds(runs, {false, false, false});
    // Names the drawing holds without a block: a dimension naming one keeps no block, but the
    // name is referenced.
    std::unordered_set<std::string> unheld;
    for (const auto& [name, block] : d.blocks)
        if (!block) unheld.insert(upper(name));
    DimBlockPlan plan;
    plan.space_dims.resize(runs);
    plan.block_dims.resize(runs);
    plan.model_dims.resize(runs);
    plan.text_dims.resize(runs);
    plan.for_objects.resize(runs);
    plan.unknown.resize(runs);
    brivok_base::parallel_tasks(runs, [&](std::size_t k) {
        // Filled here and handed over once: the runs' lists share cache lines.
        std::set<std::string> names;
        std::vector<const Entity*> in_space, in_blocks, in_model;
        std::vector<const brivok_doc::entity::Dimension*> text;
        std::array<bool, 3> classes{false, false, false};
        Candidates objects;
        std::vector<std::uint64_t> unknown;
        std::unordered_set<std::string> styles_seen;
        // References name a handful of blocks, mostly the one named just before; neighbours
        // mostly name the same plot style, or none.
        const std::string* last_insert = nullptr;
        std::optional<std::string_view> last_style;
        const std::size_t to = all.size() * (k + 1) / runs;
        for (std::size_t i = all.size() * k / runs; i < to; ++i) {
            if (i + kEntitiesAhead < to) prefetch_entity(all[i + kEntitiesAhead]);
            const Entity& e = *all[i];
            if (const std::string_view n = e.common.plotStyle; n != last_style) {
                last_style = n;
                const std::string_view t = brivok_dxf::trim(n);
                if (!t.empty() && styles_seen.insert(upper(t)).second) objects.plot_styles.push_back(n);
            }
            if (!e.common.annoScales.empty() && ext::has_anno_scales(e)) objects.annotated.push_back(&e);
            switch (e.kind.type()) {
            case Type::Insert: {
                const std::string& block = e.kind.get_if<Type::Insert>()->block;
                if (last_insert == nullptr || *last_insert != block) {
                    names.insert(upper(block));
                    last_insert = &block;
                }
                continue;
            }
            case Type::Helix: classes[0] = true; break;
            case Type::MLeader: classes[1] = true; break;
            case Type::Wipeout: classes[2] = true; break;
            case Type::Table: objects.tables.push_back(&e); break;
            case Type::Image: objects.images.push_back(&e); break;
            case Type::MLine: objects.mlines.push_back(&e); break;
            case Type::Hatch:
                if (e.kind.get_if<Type::Hatch>()->associative) objects.hatches.push_back(&e);
                break;
            case Type::Unknown: unknown.push_back(e.handle.value()); break;
            default: break;
            }
            const auto* dim = e.kind.get_if<Type::Dimension>();
            if (dim == nullptr) {
                referenced(d, e, names);
                continue;
            }
            if (!dim->overrides.empty()) objects.dims_with_overrides.push_back(&e);
            if (i < space && !dim->assoc.empty()) objects.associated.push_back(&e);
            if (i < model) in_model.push_back(&e);
            const bool kept = keeps_block(d, *dim);
            // The name of a block the drawing lacks decides nothing below: most dimensions that
            // lost their blocks name a block of their own, each a name apart.
            if (dim->block && (kept || (!unheld.empty() && unheld.contains(upper(*dim->block))))) names.insert(upper(*dim->block));
            if (kept) continue;
            (i < space ? in_space : in_blocks).push_back(&e);
            if (i < model) ++model_planned[k];
            if (!dim->userTextPos) text.push_back(dim);
        }
        found[k] = std::move(names);
        kinds[k] = classes;
        plan.space_dims[k] = std::move(in_space);
        plan.block_dims[k] = std::move(in_blocks);
        plan.model_dims[k] = std::move(in_model);
        plan.text_dims[k] = std::move(text);
        plan.for_objects[k] = std::move(objects);
        plan.unknown[k] = std::move(unknown);
    });
    std::set<std::string> refs;
    for (auto& run : found) refs.merge(run);
    for (std::size_t k = 0; k < runs; ++k) {
        plan.model_planned += model_planned[k];
        plan.any_helix = plan.any_helix || kinds[k][0];
        plan.any_mleader = plan.any_mleader || kinds[k][1];
        plan.any_wipeout = plan.any_wipeout || kinds[k][2];
    }

    for (const auto& [name, block] : d.blocks) {
        std::string u = upper(name);
        if (is_dim_block(name) && !refs.contains(u)) plan.dropped.insert(std::move(u));
    }
    if (d.foreign)
        for (const auto& [table, name] : d.foreign->table_blocks)
            if (auto block = d.block(name); block && !refs.contains(upper(block->name))) plan.dropped.insert(upper(block->name));
    return plan;
}

void plan_dim_blocks(const Drawing& d, const DimBlockPlan& dims, W& w, Plan& plan, MadeTextPoints& points) {
    // The dimensions of model space and the layouts first, then those of block definitions, in
    // the order the plan found them (block definitions follow the spaces in the all-entities
    // list). Only a dimension of a block definition can be found twice (a block listed under
    // two names shares its entities).
    std::vector<const Entity*> todo;
    for (const auto& run : dims.space_dims) todo.insert(todo.end(), run.begin(), run.end());
    const std::size_t in_spaces = todo.size();
    std::unordered_set<std::uint64_t> planned;
    for (const auto& run : dims.block_dims)
        for (const Entity* e : run) {
            if (planned.empty())
                for (const Entity* p : todo) planned.insert(p->handle.value());
            if (e->handle.value() == 0 || !planned.insert(e->handle.value()).second) continue;
            todo.push_back(e);
        }

    // The geometry of each depends on that dimension alone: measured on all cores at once.
    // Dimensions differ much in cost: each thread takes the next few left when done.
    std::vector<std::vector<Entity>> made(todo.size());
    std::vector<std::optional<brivok_geom::Vec3>> text_at(todo.size());
    const std::size_t at = plan.dim_blocks.size();
    plan.dim_handles.resize(at + todo.size());
    // The model-space ones (the first) are boxed for the extents while their entities are at hand.
    const std::size_t boxed = at == 0 ? std::min(dims.model_planned, todo.size()) : 0;
    plan.dim_boxes.resize(boxed);
    constexpr std::size_t kBatch = 64;
    const std::size_t batches = (todo.size() + kBatch - 1) / kBatch;
    brivok_base::parallel_each(batches, [&](std::size_t b) {
        std::optional<brivok_doc::extents::Measurer> m;
        GeometryInputs inputs(d);
        for (std::size_t i = b * kBatch; i < std::min(todo.size(), (b + 1) * kBatch); ++i) {
            made[i] = block_entities(inputs, d, *todo[i], i < in_spaces, text_at[i]);
            plan.dim_handles[at + i] = todo[i]->handle.value();
            if (i >= boxed) continue;
            if (!m) m.emplace(d);
            plan.dim_boxes[i] = {todo[i], dimension_box(*m, *todo[i], made[i])};
        }
    });
    points.reserve(points.size() + todo.size());
    for (std::size_t i = 0; i < todo.size(); ++i)
        if (text_at[i]) points.emplace_back(todo[i]->kind.get_if<Type::Dimension>(), *text_at[i]);

    // The blocks are named "*D1", "*D2" and on, passing over the names of blocks the drawing
    // holds, dropped ones included (a drawing whose dimensions all lost their blocks holds as
    // many old ones as it has new names to find), and take record handles from the counter in
    // order. With the numbers held known first, each block's name and handle follow from its
    // place alone: the blocks are made side by side.
    const std::vector<std::uint64_t> taken = held_dim_numbers(d);
    const std::size_t n = todo.size();
    plan.dim_blocks.resize(at + n);
    const std::size_t parts = std::clamp<std::size_t>(n / 4096, 1, brivok_base::hardware_threads());
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        const std::size_t from = n * k / parts, to = n * (k + 1) / parts;
        if (from == to) return;
        std::uint64_t number = nth_free_number(taken, from);
        auto next_taken = std::upper_bound(taken.begin(), taken.end(), number);
        for (std::size_t i = from; i < to; ++i) {
            if (i > from) {
                ++number;
                for (; next_taken != taken.end() && *next_taken == number; ++next_taken) ++number;
            }
            GeneratedBlock& b = plan.dim_blocks[at + i];
            b.entities = std::move(made[i]);
            b.name = "*D" + std::to_string(number);
            b.record_handle = hex(w.h_ahead(i));
        }
    });
    w.skip_handles(n);
}

void name_dim_blocks(const Plan& plan, Ctx& ctx) {
    ctx.dim_block_of.reserve(ctx.dim_block_of.size() + plan.dim_blocks.size());
    ctx.dim_block_names.reserve(ctx.dim_block_names.size() + plan.dim_blocks.size());
    for (std::size_t i = 0; i < plan.dim_blocks.size(); ++i)
        if (ctx.dim_block_of.add(plan.dim_handles[i], ctx.dim_block_names.size())) ctx.dim_block_names.push_back(plan.dim_blocks[i].name);
}

}  // namespace brivok_io::dxf_write
