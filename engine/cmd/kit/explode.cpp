#include "engine/cmd/kit/explode.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/ascii.hpp"
#include "doc/anno.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/assoc/copies.hpp"
#include "engine/assoc/update.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/block_refs.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/drawing_access.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "fonts/mtext.hpp"
#include "render/dim/dimension.hpp"
#include "render/text_draw.hpp"

namespace brivok_engine::cmd::kit {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::Mat3;
using brivok_geom::Segment;
using brivok_geom::Vec2;
using brivok_geom::Vec3;
using Type = ent::EntityKind::Type;
using EntityPieces = std::vector<ent::Entity>;
using Exploded = std::expected<std::optional<EntityPieces>, EngineError>;

std::atomic<ArrayPiecesFn> array_slot{nullptr};
std::atomic<PiecesFn> mline_slot{nullptr};
std::atomic<PiecesFn> tolerance_slot{nullptr};

template <class Fn>
void set_once(std::atomic<Fn>& slot, Fn fn) {
    Fn empty = nullptr;
    slot.compare_exchange_strong(empty, fn);
}

std::optional<EntityPieces> through(const std::atomic<PiecesFn>& slot, const brivok_doc::Drawing& drawing,
                              const ent::Entity& e) {
    const PiecesFn fn = slot.load();
    return fn != nullptr ? fn(drawing, e) : std::nullopt;
}

ent::Entity piece(const ent::Common& common, ent::EntityKind kind) { return ent::Entity{Handle(0), common, std::move(kind)}; }

// A line or an arc at height z for each segment, as 2D polylines (at their elevation) and
// regions explode.
EntityPieces segment_pieces(const std::vector<Segment>& segments, const ent::Common& common, double z) {
    EntityPieces out;
    out.reserve(segments.size());
    for (const Segment& s : segments) {
        if (const auto* l = s.as_line()) {
            out.push_back(piece(common, ent::Line{l->a.to3(z), l->b.to3(z)}));
        } else {
            const auto& a = s.as_arc()->arc;
            out.push_back(piece(common, ent::Arc{a.center.to3(z), a.radius, a.start, a.end}));
        }
    }
    return out;
}

EntityPieces polyline3d_pieces(const ent::Polyline3d& p, const ent::Common& common) {
    EntityPieces out;
    for (std::size_t i = 0; i + 1 < p.points.size(); ++i) out.push_back(piece(common, ent::Line{p.points[i], p.points[i + 1]}));
    // The closing segment is part of the drawn shape, so it is part of the pieces.
    if (p.closed && p.points.size() >= 2) out.push_back(piece(common, ent::Line{p.points.back(), p.points.front()}));
    return out;
}

// A single-line text for each line the multiline text is laid out in (wrapped at its width, placed
// by its attachment, spacing and columns), where that line's glyphs are, so the pieces show what
// it showed, but for formatting within a line.
EntityPieces mtext_pieces(const brivok_doc::Drawing& drawing, const ent::MText& m, const ent::Common& common) {
    EntityPieces out;
    for (brivok_fonts::MTextLine& line : brivok_render::mtext_entity_lines(drawing, m)) {
        ent::Text t;
        t.value = std::move(line.text);
        t.insert = line.start.to3();
        t.height = line.height;
        t.rotation = m.rotation;
        t.widthFactor = line.width_factor;
        t.oblique = line.oblique;
        t.style = m.style;
        out.push_back(piece(common, std::move(t)));
    }
    return out;
}

// A piece of a block takes layer "0" and a colour ByBlock from the entity that drew the block,
// and leaves its annotation scales inside.
void take_from(ent::Entity& p, const ent::Common& owner) {
    out_of_block(p.common);
    if (p.common.layer == "0") p.common.layer = owner.layer;
    if (p.common.color.kind() == brivok_color::Color::Kind::ByBlock) p.common.color = owner.color;
}

// Where each repetition of the reference puts the block's objects, row by row.
std::vector<Mat3> cell_places(const ent::Insert& ref, const brivok_doc::tables::Block& block) {
    const std::uint32_t cols = std::max<std::uint32_t>(ref.cols, 1);
    const std::uint32_t rows = std::max<std::uint32_t>(ref.rows, 1);
    const Mat3 one = ref.transform(block.base.xy());
    const double c = std::cos(ref.rotation);
    const double s = std::sin(ref.rotation);
    std::vector<Mat3> out;
    out.reserve(static_cast<std::size_t>(cols) * rows);
    for (std::uint32_t i = 0; i < rows; ++i) {
        for (std::uint32_t j = 0; j < cols; ++j) {
            // The repetition's offsets turn with the reference but are not scaled by it, as the
            // reference is drawn.
            const double ox = static_cast<double>(j) * ref.colSpacing;
            const double oy = static_cast<double>(i) * ref.rowSpacing;
            out.push_back(one.then(Mat3::translation(c * ox - s * oy, s * ox + c * oy)));
        }
    }
    return out;
}

// ---- a block's curves under unequal scales ----
//
// A reference scaled more one way than another draws a block's circles, arcs and ellipses as
// ellipses, and a polyline's arc pieces as elliptical arcs: kept as their kinds and given the
// length factor, the pieces would not lie where the reference drew them.

// The polyline as one exact spline of its straight and arc pieces, which any plane transform
// carries exactly; none when it has no piece.
std::optional<brivok_geom::Spline> polyline_as_spline(const ent::LwPolyline& p) {
    using brivok_geom::Spline;
    std::optional<Spline> out;
    for (const Segment& s : p.polyline().segments()) {
        std::optional<Spline> part;
        if (const auto* l = s.as_line()) {
            if (l->len() > 1e-12) part = Spline::from_line(l->a, l->b, 2);
        } else {
            const auto& [arc, ccw] = *s.as_arc();
            const double sweep = arc.sweep();
            const double r = std::fabs(arc.radius);
            // A clockwise piece runs from its end angle back to its start angle.
            if (r * sweep > 1e-12) {
                part = ccw ? Spline::from_conic_arc(arc.center, {r, 0.0}, {0.0, r}, arc.start, sweep)
                           : Spline::from_conic_arc(arc.center, {r, 0.0}, {0.0, r}, arc.end, -sweep);
            }
        }
        if (!part) continue;
        out = out ? out->joined(*part) : std::move(part);
        if (!out) return std::nullopt;
    }
    if (out) out->closed = p.closed;
    return out;
}

// Places a block's curve by an uneven `m` as the reference draws it, raised by `up`: circles and
// arcs become the ellipses they are drawn as, a polyline with arc pieces a spline; false for
// every kind that the plain transform places as drawn.
bool place_curve_unevenly(ent::EntityKind& kind, const Mat3& m, double up) {
    const auto as_ellipse = [](Vec3 center, double r, double start, double end) {
        ent::Ellipse out;
        out.center = center;
        out.major = {std::fabs(r), 0.0, 0.0};
        out.ratio = 1.0;
        out.start = start;
        out.end = end;
        return ent::EntityKind::of<Type::Ellipse>(out);
    };
    if (const auto* c = kind.get_if<Type::Circle>()) {
        kind = as_ellipse(c->center, c->radius, 0.0, brivok_geom::kTau);
    } else if (const auto* a = kind.get_if<Type::Arc>()) {
        const double s = brivok_geom::norm_angle(a->start);
        const double t = brivok_geom::norm_angle(a->end);
        kind = std::fabs(t - s) <= 1e-9 ? as_ellipse(a->center, a->radius, 0.0, brivok_geom::kTau)
                                        : as_ellipse(a->center, a->radius, s, t);
    } else if (const auto* p = kind.get_if<Type::LwPolyline>()) {
        if (std::ranges::none_of(p->vertices, [](const brivok_geom::PolyVertex& v) { return v.bulge != 0.0; })) return false;
        auto spline = polyline_as_spline(*p);
        if (!spline) return false;
        kind = ent::EntityKind::of<Type::Spline>(std::move(*spline));
    } else {
        return false;
    }
    kind.transform(m, ent::TextMirror::Readable, up);
    return true;
}

Exploded insert_pieces(const brivok_doc::Drawing& drawing, const ent::Entity& e, const ent::Insert& ref,
                       std::size_t limit, std::vector<Mat3>* places) {
    if (const ArrayPiecesFn fn = array_slot.load()) {
        if (auto items = fn(drawing, e, places)) return items;
        if (places != nullptr) places->clear();
    }
    const auto block = drawing.block(ref.block);
    if (!block) return std::nullopt;
    // An xref shows another file: its pieces would be host objects on symbols and blocks that
    // belong to that file and go when it is unloaded, reloaded or saved.
    if (block->xrefPath) return std::nullopt;
    const std::uint64_t cols = std::max<std::uint32_t>(ref.cols, 1);
    const std::uint64_t rows = std::max<std::uint32_t>(ref.rows, 1);
    const std::uint64_t cells = cols * rows;  // each below 2^32: no overflow
    const std::uint64_t inside = block->entities.len();
    if (cells > 1) {
        const std::uint64_t total = inside > UINT64_MAX / cells ? UINT64_MAX : inside * cells;
        if (total > limit) return std::unexpected(message(msg::array_limit(total, limit)));
    }
    // The pieces stand where the reference is: raised to its height (the base point at it).
    const double up = reference_lift(ref, *block);
    EntityPieces out;
    out.reserve(static_cast<std::size_t>(cells * inside));
    for (const Mat3& cell : cell_places(ref, *block)) {
        for (const auto& inner : block->entities) {
            ent::Entity p = *inner;
            place_as_drawn(p.kind, cell, up);
            take_from(p, e.common);
            out.push_back(std::move(p));
            if (places != nullptr) places->push_back(cell);
        }
    }
    return out;
}

// The arc as a polyline of one bulged piece, or two for a sweep beyond a half turn (a bulge
// stays finite below a whole turn).
ent::LwPolyline arc_polyline(const brivok_render::DimArc& a) {
    double sweep = brivok_geom::norm_angle(a.end - a.start);
    if (sweep <= 1e-9) sweep = brivok_geom::kTau;
    const int n = sweep > brivok_geom::kPi ? 2 : 1;
    const double step = sweep / n;
    ent::LwPolyline p;
    for (int i = 0; i <= n; ++i) {
        const double t = a.start + step * i;
        brivok_geom::PolyVertex v{a.center + Vec2::from_angle(t) * a.radius};
        if (i < n) v.bulge = std::tan(step / 4.0);
        p.vertices.push_back(v);
    }
    return p;
}

EntityPieces dimension_pieces(const brivok_doc::Drawing& drawing, const ent::Dimension& dim,
                              const ent::Common& common) {
    // A dimension drawn by its block (as read, and not changed since) gives what it shows: the
    // block's contents, which lie where they are drawn.
    if (dim.block) {
        if (const auto block = drawing.block(*dim.block)) {
            EntityPieces out;
            out.reserve(block->entities.len());
            for (const auto& inner : block->entities) {
                ent::Entity p = *inner;
                take_from(p, common);
                out.push_back(std::move(p));
            }
            return out;
        }
    }
    const brivok_render::DimGeometry g = brivok_render::dimension_in(drawing, dim);
    const brivok_doc::tables::DimStyle style = brivok_render::effective_dim_style(drawing, dim);
    // Each part keeps the colour, linetype and lineweight its style (with the dimension's
    // overrides) draws it in, as the pieces of its written block do; ByBlock ones are the owner's.
    const auto part = [&](const brivok_color::Color& color, const std::string& linetype, std::int16_t lineweight) {
        ent::Common c = common;
        if (color.kind() != brivok_color::Color::Kind::ByBlock) c.color = color;
        if (!linetype.empty() && !brivok_base::ascii::iequals(linetype, "ByBlock")) c.linetype = linetype;
        if (lineweight != -2) c.lineweight = ent::Lineweight::from_dxf(lineweight);
        return c;
    };
    const ent::Common dim_part = part(style.dimLineColor, style.dimLinetype, style.dimLineweight);
    const ent::Common ext1_part = part(style.extLineColor, style.extLinetype1, style.extLineweight);
    const ent::Common ext2_part = part(style.extLineColor, style.extLinetype2, style.extLineweight);
    EntityPieces out;
    for (std::size_t k = 0; k < g.lines.size(); ++k) {
        const auto& line = g.lines[k];
        const bool ext = k < g.roles.size() && g.roles[k] == brivok_render::LineRole::Ext;
        const bool second = ext && std::ranges::find(g.ext2_lines, k) != g.ext2_lines.end();
        const ent::Common& props = !ext ? dim_part : second ? ext2_part : ext1_part;
        if (k < g.arcs.size() && g.arcs[k]) {
            // A dimension arc becomes a polyline of arc pieces on it, not its chords.
            out.push_back(piece(props, arc_polyline(*g.arcs[k])));
            continue;
        }
        if (line.size() == 2) {
            out.push_back(piece(props, ent::Line{line[0].to3(), line[1].to3()}));
            continue;
        }
        ent::LwPolyline p;
        p.vertices.reserve(line.size());
        for (Vec2 v : line) p.vertices.push_back(brivok_geom::PolyVertex{v});
        out.push_back(piece(props, std::move(p)));
    }
    // Arrowheads are parts of the dimension line.
    for (const auto& fill : g.fills) {
        ent::Solid solid;
        solid.corners = {fill[0].to3(), fill[1].to3(), fill[2].to3(), fill[2].to3()};
        out.push_back(piece(dim_part, ent::EntityKind::of<Type::Solid>(solid)));
    }
    if (!g.text.empty()) {
        ent::MText m;
        m.contents = g.text;
        m.style = style.textStyle;
        m.insert = g.text_pos.to3();
        m.height = g.text_height;
        m.width = 0.0;
        m.rotation = g.text_rotation;
        m.lineSpacing = 1.0;
        m.lineSpacingExact = false;
        m.attach = 5;
        out.push_back(piece(part(style.textColor, "", -2), std::move(m)));
    }
    return out;
}

// Pieces made in the plane, put at the height of what they come from.
EntityPieces raised(EntityPieces pieces, double z) {
    if (z != 0.0) {
        for (ent::Entity& p : pieces) p.kind.transform(Mat3::identity(), ent::TextMirror::Readable, z);
    }
    return pieces;
}

Exploded pieces_of(const brivok_doc::Drawing& drawing, const ent::Entity& e, std::size_t limit,
                   std::vector<Mat3>* places) {
    const ent::EntityKind& k = e.kind;
    switch (k.type()) {
        case Type::LwPolyline: {
            const auto& p = *k.get_if<Type::LwPolyline>();
            return segment_pieces(p.polyline().segments(), e.common, p.elevation);
        }
        case Type::Polyline3d: return polyline3d_pieces(*k.get_if<Type::Polyline3d>(), e.common);
        case Type::Helix: return EntityPieces{piece(e.common, k.get_if<Type::Helix>()->spline3().first)};
        case Type::MText: {
            const auto& m = *k.get_if<Type::MText>();
            return raised(mtext_pieces(drawing, m, e.common), m.insert.z);
        }
        case Type::Insert: return insert_pieces(drawing, e, *k.get_if<Type::Insert>(), limit, places);
        case Type::Dimension: {
            const auto& d = *k.get_if<Type::Dimension>();
            return raised(dimension_pieces(drawing, d, e.common), d.defpt.z);
        }
        case Type::MLine: return through(mline_slot, drawing, e);
        case Type::Region: return segment_pieces(k.get_if<Type::Region>()->segments(), e.common, 0.0);
        case Type::Tolerance: return through(tolerance_slot, drawing, e);
        default: return std::nullopt;
    }
}

}  // namespace

void out_of_block(ent::Common& common) { common.annoScales.clear(); }

void place_as_drawn(ent::EntityKind& kind, const Mat3& m, double up) {
    if (m.conformal(1e-12) || !place_curve_unevenly(kind, m, up)) kind.transform(m, ent::TextMirror::Readable, up);
    // A mirrored reference draws its hatches' patterns mirrored, where the transform keeps a
    // pattern running as it ran (as a mirrored hatch keeps it).
    auto* h = kind.get_if<Type::Hatch>();
    if (h != nullptr && !h->solid && m.det() < 0.0) {
        h->angle = brivok_geom::norm_angle(2.0 * m.rotation() - h->angle);
        ent::reflect_pattern(*h);
    }
}

void set_array_explode(ArrayPiecesFn fn) { set_once(array_slot, fn); }
void set_mline_explode(PiecesFn fn) { set_once(mline_slot, fn); }
void set_tolerance_explode(PiecesFn fn) { set_once(tolerance_slot, fn); }

Exploded explode_kind(const brivok_doc::Drawing& drawing, const ent::Entity& entity, std::size_t limit,
                      std::vector<Mat3>* places) {
    if (entity.common.annoScales.empty() || !brivok_doc::anno::is_annotation_capable(entity.kind)) {
        return pieces_of(drawing, entity, limit, places);
    }
    // An annotative entity comes apart as it is drawn now: its copy at the current factor, whose
    // pieces are no longer annotative.
    const brivok_doc::anno::AnnoDraw drawn = drawing.anno_draw(entity);
    ent::Entity copy = drawn.kind == brivok_doc::anno::AnnoDraw::Kind::Scaled
                           ? brivok_doc::anno::anno_scaled(entity, drawn.factor)
                           : entity;
    copy.common.annoScales.clear();
    return pieces_of(drawing, copy, limit, places);
}

namespace {

// The pieces of a block reference take what is kept of the block's objects, its places put
// where each piece was; `at`: each pair's place among the pieces. Runs of one transform at once.
void carry_placed(brivok_doc::Drawing& out, std::span<const assoc::CopyPair> carried,
                  std::span<const std::size_t> at, std::span<const Mat3> places, std::size_t pieces) {
    if (places.size() != pieces) {
        out.carry_kept(carried);
        return;
    }
    std::size_t from = 0;
    for (std::size_t i = 1; i <= carried.size(); ++i) {
        if (i < carried.size() && places[at[i]] == places[at[from]]) continue;
        out.carry_kept(carried.subspan(from, i - from), places[at[from]]);
        from = i;
    }
}

bool has_ties(const ent::Entity& e) {
    if (const auto* d = e.kind.get_if<Type::Dimension>()) return !d->assoc.empty();
    if (const auto* h = e.kind.get_if<Type::Hatch>()) return h->associative;
    return false;
}

}  // namespace

std::expected<std::vector<Handle>, EngineError> explode(Session& session, std::span<const Handle> handles,
                                                        OnLocked locked) {
    auto access = DrawingAccess::of(session);
    if (!access) return std::unexpected(access.error());
    LockTest locks;
    const std::size_t limit = session.settings().maxarray;
    std::vector<Handle> made;
    std::vector<assoc::Replaced> replaced;
    // What was exploded and where its pieces stand in `made`: taken out once all are made.
    struct Gone {
        Handle was;
        std::size_t first = 0;
        std::size_t count = 0;
    };
    std::vector<Gone> gone;
    std::unordered_set<Handle> exploded;
    for (Handle h : handles) {
        if (!exploded.insert(h).second) continue;  // named twice: once
        const brivok_doc::Drawing& drawing = access->read();
        auto space = drawing.space_of(h);
        if (!space) continue;
        const auto e = drawing.space(*space)->get(h);
        if (locked == OnLocked::PassOver && locks.locked(drawing, e->common.layer)) continue;
        std::vector<Mat3> places;
        auto pieces = explode_kind(drawing, *e, limit, &places);
        if (!pieces) return std::unexpected(pieces.error());
        if (!*pieces) continue;
        brivok_doc::Drawing& out = access->write();
        // A block's pieces keep their ties among themselves, each repetition its own: a dimension
        // or hatch of the block follows the piece its object became.
        const bool ties = e->kind.type() == Type::Insert && std::ranges::any_of(**pieces, has_ties);
        std::vector<assoc::CopyPair> copies;
        std::unordered_set<Handle> seen;
        auto tie = [&] {
            if (!copies.empty()) assoc::repoint_copies(out, copies);
            copies.clear();
            seen.clear();
        };
        // A block's pieces are copies of its objects, and take what is kept of them.
        std::vector<assoc::CopyPair> carried;
        std::vector<std::size_t> carried_at;
        const std::size_t first = made.size();
        // The pieces stay in the space of what they came from, whatever the current space is.
        for (ent::Entity& p : **pieces) {
            const Handle source = p.handle;
            auto added = out.add_as_is(*space, std::move(p.common), std::move(p.kind));
            if (!added) return std::unexpected(EngineError::from(added.error()));
            made.push_back(*added);
            if (e->kind.type() == Type::Insert && source != Handle(0)) {
                carried.emplace_back(source, *added);
                carried_at.push_back(made.size() - 1 - first);
            }
            if (!ties) continue;
            // A source met again begins the next repetition.
            if (!seen.insert(source).second) {
                tie();
                seen.insert(source);
            }
            copies.emplace_back(source, *added);
        }
        tie();
        carry_placed(out, carried, carried_at, places, made.size() - first);
        // A hatch placed by an uneven scale takes the outline of the pieces it is tied to: its own
        // loops, mapped point by point, no longer run along its boundary's curves.
        if (ties && places.size() == made.size() - first) {
            if (const auto refit = assoc::hatch_refit()) {
                for (std::size_t k = 0; k < places.size(); ++k) {
                    // Only an uneven placement parts them: a circle of the block stays round while the
                    // loop's arcs follow their end points.
                    if (places[k].conformal(1e-12)) continue;
                    const auto p = out.entity(made[first + k]);
                    if (p && p->kind.type() == Type::Hatch) refit(out, made[first + k]);
                }
            }
        }
        gone.push_back({h, first, made.size() - first});
        // Dimensions on a polyline follow its points onto the lines and arcs it became; a hatch
        // bounded by a polyline or a block reference is bounded by what it became.
        replaced.push_back({e, std::vector<Handle>(made.begin() + static_cast<std::ptrdiff_t>(first), made.end())});
    }
    if (!gone.empty()) {
        // The pieces are drawn and grouped where their objects were, all in one pass.
        brivok_doc::Drawing& out = access->write();
        std::vector<brivok_doc::Drawing::Heirs> heirs;
        heirs.reserve(gone.size());
        for (const Gone& g : gone) heirs.push_back({g.was, std::span<const Handle>(made).subspan(g.first, g.count)});
        out.replace_by_heirs(heirs);
    }
    if (!replaced.empty()) assoc::follow_pieces(access->write(), replaced);
    session.set_selection({});
    return made;
}

}  // namespace brivok_engine::cmd::kit
