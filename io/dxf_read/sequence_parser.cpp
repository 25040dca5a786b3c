// Records of an entity sequence read into entities: the kinds read from one record, POLYLINE
// with its VERTEX records, INSERT with its ATTRIB records, and the references noted for the
// steps after the walk.
#include "io/dxf_read/sequence_parser.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "doc/json_object.hpp"
#include "dxf/number.hpp"
#include "dxf/tag_reader.hpp"
#include "io/dxf_kinds/text.hpp"

namespace brivok_io::dxf_read::internal {

namespace gc = brivok_dxf::gc;

using brivok_doc::Handle;
using brivok_geom::Vec3;
using entity::describe;
using entity::Entity;
using entity::EntityKind;
using Type = EntityKind::Type;

namespace {

// A viewport's frozen-layer groups read, as many as the names its extended data may give.
constexpr std::size_t kMaxFrozenRefs = 4096;

constexpr std::size_t kMaxMeshFaces = 10'000'000;

struct VertexRec {
    Vec3 p;
    double bulge = 0.0, w0 = 0.0, w1 = 0.0;
};

// The plot style name of an entity: the first group 390 after the AcDbEntity marker and before
// the next subclass marker, by handle.
void plot_style(Tags tags, const Rx& rx, entity::Common& c) {
    if (rx.plot_styles_by_handle.empty()) return;
    std::string buf;
    bool marker = false;
    for (const Tag& t : tags) {
        if (t.code == gc::kSubclass) {
            if (marker) return;
            marker = text_view(t, buf) == "AcDbEntity";
        } else if (t.code == 390 && marker) {
            auto it = rx.plot_styles_by_handle.find(handle_key(text_view(t, buf)));
            if (it != rx.plot_styles_by_handle.end()) c.plotStyle = it->second;
            return;
        }
    }
}

// The grid of a polygon mesh: (M, N) from groups 71/72, else 73/74, else 71/72 again with the
// product at most the vertex count; none without a usable pair.
std::optional<std::pair<std::uint64_t, std::uint64_t>> mesh_grid(const T& g, std::uint64_t n) {
    auto pair_of = [&](std::int32_t a, std::int32_t b, bool exact) -> std::optional<std::pair<std::uint64_t, std::uint64_t>> {
        const auto m = g.i(a), k = g.i(b);
        if (!m || !k || *m < 2 || *k < 2) return std::nullopt;
        const auto um = static_cast<std::uint64_t>(*m), uk = static_cast<std::uint64_t>(*k);
        if (uk != 0 && um > ~std::uint64_t{0} / uk) return std::nullopt;
        const std::uint64_t prod = um * uk;
        if (exact ? prod != n : prod > n) return std::nullopt;
        return std::pair{um, uk};
    };
    if (auto r = pair_of(71, 72, true)) return r;
    if (auto r = pair_of(73, 74, true)) return r;
    return pair_of(71, 72, false);
}

// The handle texts of the 331 groups before the extended data, at most 4096 of them: the
// layers frozen in the viewport, named once the layer table is known.
std::vector<std::string> frozen_layer_handles(Tags tags) {
    std::vector<std::string> out;
    std::string buf;
    for (const Tag& t : tags) {
        if (t.code >= gc::kXdataString) break;
        if (t.code != 331) continue;
        if (out.size() >= kMaxFrozenRefs) break;
        out.push_back(handle_key(text_view(t, buf)));
    }
    return out;
}

bool xdata_keyword_present(Tags xd, std::string_view word) {
    std::string buf;
    for (const Tag& t : xd)
        if (t.code == gc::kXdataString && text_view(t, buf) == word) return true;
    return false;
}

std::vector<entity::Face3d> polyface(const std::vector<VertexRec>& verts,
                                     const std::vector<std::array<std::int64_t, 4>>& faces) {
    std::vector<entity::Face3d> out;
    const auto n = static_cast<std::uint64_t>(verts.size());
    for (const auto& f : faces) {
        Vec3 corners[4];
        int count = 0;
        std::uint32_t mask = 0;
        bool dropped = false;
        for (std::int64_t idx : f) {
            if (idx == 0) continue;
            const std::uint64_t mag = idx < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(idx) : static_cast<std::uint64_t>(idx);
            if (mag - 1 >= n) {
                dropped = true;
                break;
            }
            if (count < 4) corners[count] = verts[mag - 1].p;
            if (idx < 0) mask |= 1u << (count % 8);
            ++count;
        }
        if (dropped) continue;
        if (count == 3) {
            if ((mask & 4) != 0) mask |= 8;
            out.push_back(entity::Face3d{{corners[0], corners[1], corners[2], corners[2]}, static_cast<std::uint8_t>(mask)});
        } else if (count == 4) {
            out.push_back(entity::Face3d{{corners[0], corners[1], corners[2], corners[3]}, static_cast<std::uint8_t>(mask)});
        }
    }
    return out;
}

std::vector<entity::Face3d> polygon_mesh(const T& g, std::int64_t flags, const std::vector<VertexRec>& verts) {
    std::vector<entity::Face3d> out;
    const auto n = static_cast<std::uint64_t>(verts.size());
    const auto grid = mesh_grid(g, n);
    if (!grid) return out;
    const auto [M, N] = *grid;
    const std::uint64_t rows = M - 1 + ((flags & 1) != 0 ? 1 : 0);
    const std::uint64_t cols = N - 1 + ((flags & 32) != 0 ? 1 : 0);
    // M x N is at most the vertex count, so the faces are as many as the vertices read.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(rows * cols, kMaxMeshFaces)));
    for (std::uint64_t i = 0; i < rows; ++i)
        for (std::uint64_t j = 0; j < cols; ++j) {
            const std::uint64_t a = (i % M) * N + (j % N), b = (i % M) * N + ((j + 1) % N),
                                c = ((i + 1) % M) * N + ((j + 1) % N), d = ((i + 1) % M) * N + (j % N);
            if (a < n && b < n && c < n && d < n)
                out.push_back(entity::Face3d{{verts[a].p, verts[b].p, verts[c].p, verts[d].p}, 0});
        }
    return out;
}

}  // namespace

Parsed Parser::one(std::string_view type, Tags rec, const Scan& s, RecordCursor* run) {
    Parsed p;
    if (s.owner != nullptr) {
        p.has_owner = true;
        // Runs of records share their owner: the same text gets the same view, which the sink
        // can tell without reading it again.
        const std::string_view text = text_view(*s.owner, owner_buf_);
        if (owners_.empty() || owners_.back() != text) owners_.emplace_back(text);
        p.owner = owners_.back();
    }
    p.paper = s.g67 != nullptr && s.g67->i64() == 1;
    if (s.g5 != nullptr) {
        if (auto h = parse_handle(text_view(*s.g5, handle_buf_))) {
            p.file_handle = h->value();
            p.has_file_handle = true;
        }
    }

    extras_.clear();
    const bool poly = type == describe(Type::Polyline3d).dxf_name;
    std::optional<Entity> e = poly ? polyline(rec, *run) : entity_of(type, rec, s);
    if (!poly) {
        if (e) plot_style(rec, rx_, e->common);
        if (run != nullptr) attributes(*run, e);
    }
    if (!e) return p;
    references(rec, *e, p);
    // The handle it will most likely keep, set here rather than by the one thread that gives
    // handles out.
    if (p.has_file_handle && brivok_doc::Handle::from_file(p.file_handle)) e->handle = Handle(p.file_handle);
    p.e = std::make_shared<Entity>(std::move(*e));
    p.extras = static_cast<std::uint32_t>(extras_.size());
    return p;
}

// ---- References for later steps ----
// By kind: each of these kinds is read from its own record name only.
void Parser::references(Tags tags, Entity& e, Parsed& p) const {
    if (e.kind.type() == Type::Table) {
        const T g(tags);
        p.refs = std::make_unique<Refs>();
        if (xdata_keyword_present(xdata(tags, "BRIVOK"), "TABLE")) return;
        if (const Tag* st = g.find(342)) {
            std::string buf;
            p.refs->table_style = handle_key(text_view(*st, buf));
        }
    } else if (e.kind.type() == Type::Viewport) {
        std::vector<std::string> frozen = frozen_layer_handles(tags);
        if (frozen.empty()) return;
        p.refs = std::make_unique<Refs>();
        p.refs->frozen_layers = std::move(frozen);
    } else if (e.kind.type() == Type::Dimension) {
        if (auto* dim = e.kind.get_if<Type::Dimension>()) dimension_steps(tags, *dim);
    } else if (e.kind.type() == Type::MLeader) {
        if (auto* m = e.kind.get_if<Type::MLeader>()) {
            p.refs = std::make_unique<Refs>();
            p.refs->mleader = ext::mleader_pending(tags, *m, rx_);
        }
    }
}

void Parser::dimension_steps(Tags tags, entity::Dimension& dim) const {
    brivok_doc::json::Object overrides;
    ext::dimension_overrides(tags, rx_, overrides);
    dim.overrides = std::move(overrides);
    dim.assoc = ext::dimension_assoc(tags);
    if (auto p = ext::dimension_arclen(tags)) {
        dim.kind = entity::DimKind::of(entity::DimKind::Tag::ArcLength);
        dim.p15 = *p;
    }
    entity::DimMarks marks;
    ext::dimension_marks(tags, marks);
    dim.marks = std::move(marks);
    const auto tag = dim.kind.tag;
    if (tag != entity::DimKind::Tag::Linear && tag != entity::DimKind::Tag::Aligned) return;
    double dir = tag == entity::DimKind::Tag::Linear ? dim.kind.rotation
                                                     : brivok_geom::norm_angle(std::atan2(dim.p14.y - dim.p13.y, dim.p14.x - dim.p13.x));
    if (!std::isfinite(dir)) dir = 0.0;
    const double v = T(tags).f(52);
    if (!std::isfinite(v)) return;
    double m = std::fmod(v, 180.0);
    if (m < 0.0) m += 180.0;
    if (m == 0.0 || m >= 180.0) return;
    dim.marks.oblique = brivok_geom::norm_angle(dir + v * kDeg);
}

// ---- INSERT with its ATTRIB records ----
void Parser::attributes(RecordCursor& cur, std::optional<Entity>& read) {
    const std::string insert_layer = read ? read->common.layer : std::string();
    std::vector<entity::Attrib> list;
    while (!cur.done() && cur.current().type.size() == 6) {
        const RecordView& r = cur.current();
        if (r.type == "SEQEND") {
            cur.advance();
            break;
        }
        if (r.type != "ATTRIB") break;
        list.push_back(dxf_kinds::read_attrib(r.tags, insert_layer));
        cur.advance();
    }
    if (read) {
        if (auto* ins = read->kind.get_if<Type::Insert>()) ins->attribs = std::move(list);
    }
}

// ---- POLYLINE with its VERTEX records ----
std::optional<Entity> Parser::polyline(Tags tags, RecordCursor& cur) {
    const T g(tags);
    const std::int64_t flags = g.i(70).value_or(0);
    std::vector<VertexRec> verts;
    std::vector<std::array<std::int64_t, 4>> faces;
    while (!cur.done() && cur.current().type.size() == 6) {
        const RecordView& r = cur.current();
        if (r.type == "SEQEND") {
            cur.advance();
            break;
        }
        if (r.type != "VERTEX") break;
        Pick f70, x, y, z, b, w0, w1, i71, i72, i73, i74;
        for (const Tag& t : r.tags) {
            switch (t.code) {
            case 70: f70.take(t); break;
            case 10: x.take(t); break;
            case 20: y.take(t); break;
            case 30: z.take(t); break;
            case 42: b.take(t); break;
            case 40: w0.take(t); break;
            case 41: w1.take(t); break;
            case 71: i71.take(t); break;
            case 72: i72.take(t); break;
            case 73: i73.take(t); break;
            case 74: i74.take(t); break;
            default: break;
            }
        }
        cur.advance();
        const std::int64_t vf = f70.i();
        if (f70 && (vf & 192) == 128) {
            faces.push_back({i71.i(), i72.i(), i73.i(), i74.i()});
        } else if (f70 && (vf & 16) != 0) {
            // a spline frame control point
        } else {
            verts.push_back(VertexRec{Vec3(x.f(), y.f(), z.f()), b.f(), w0.f(), w1.f()});
        }
    }
    entity::Common c = common(tags);
    if ((flags & (16 | 64)) != 0) {
        std::vector<entity::Face3d> out = (flags & 64) != 0 ? polyface(verts, faces) : polygon_mesh(g, flags, verts);
        if (out.empty()) return std::nullopt;
        for (std::size_t i = 1; i < out.size(); ++i) extras_.emplace_back(std::move(out[i]));
        return Entity{Handle(), std::move(c), EntityKind(std::move(out.front()))};
    }
    if ((flags & 8) != 0) {
        entity::Polyline3d p;
        p.points.reserve(verts.size());
        for (const VertexRec& v : verts) p.points.push_back(v.p);
        p.closed = (flags & 1) != 0;
        return Entity{Handle(), std::move(c), EntityKind(std::move(p))};
    }
    entity::LwPolyline pl;
    const double s = c.extrusion.z < 0.0 ? -1.0 : 1.0;
    pl.vertices.reserve(verts.size());
    for (const VertexRec& v : verts)
        pl.vertices.push_back(brivok_geom::PolyVertex{brivok_geom::Vec2(s * v.p.x, v.p.y), s * v.bulge, v.w0, v.w1});
    pl.closed = (flags & 1) != 0;
    pl.plinegen = (flags & 128) != 0;
    pl.const_width = std::max(0.0, std::min(g.f(40), g.f(41)));
    pl.elevation = g.f(30);
    return Entity{Handle(), std::move(c), EntityKind(std::move(pl))};
}

}  // namespace brivok_io::dxf_read::internal
