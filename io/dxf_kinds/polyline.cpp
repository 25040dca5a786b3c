// POLYLINE: a record heading a run of VERTEX records up to SEQEND, read together. The record's
// flags say what the run is: a 3D polyline, a 2D polyline (read as a lightweight one), or a
// polyface or polygon mesh (read as 3D faces, the first the entity, the others further
// entities of the same record). Only 3D polylines are written as such, with their run.
#include <algorithm>
#include <array>
#include <cmath>

#include "dxf/group_code.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "io/dxf_read/sequence.hpp"

namespace brivok_io::dxf_kinds {

namespace {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::EntityKind;
using brivok_geom::Vec3;
using dxf_read::Pick;

// Caps just the storage polygon_mesh reserves up front, not the faces made: a mesh with more of
// them still gets them all, the vector growing as it goes.
constexpr std::size_t kMaxMeshFaces = 10'000'000;

// What read_polyline keeps of one VERTEX: the position, the bulge (42) and the start and end
// widths (40, 41). Meshes and 3D polylines use the position and drop the rest.
struct VertexRec {
    Vec3 p;
    double bulge = 0.0, w0 = 0.0, w1 = 0.0;
};

// The grid of a polygon mesh: (M, N) from groups 71/72, else 73/74, else 71/72 again with the
// product at most the vertex count; none without a usable pair.
std::optional<std::pair<std::uint64_t, std::uint64_t>> mesh_grid(const dxf_read::T& g, std::uint64_t n) {
    // With `exact` the product must equal the vertex count, which lets the second pair correct the
    // first: for 8 vertices, 71/72 of 2 and 3 give 6 and fail, then 73/74 of 2 and 4 give 8 and
    // are taken.
    auto pair_of = [&](std::int32_t a, std::int32_t b, bool exact) -> std::optional<std::pair<std::uint64_t, std::uint64_t>> {
        const auto m = g.i(a), k = g.i(b);
        // Both sides must be at least 2, so polygon_mesh can subtract 1 from each in unsigned
        // arithmetic and still have a face to make.
        if (!m || !k || *m < 2 || *k < 2) return std::nullopt;
        const auto um = static_cast<std::uint64_t>(*m), uk = static_cast<std::uint64_t>(*k);
        // Divides before multiplying: a product past 64 bits would wrap round and could pass the
        // comparison below as a small number.
        if (uk != 0 && um > ~std::uint64_t{0} / uk) return std::nullopt;
        const std::uint64_t prod = um * uk;
        if (exact ? prod != n : prod > n) return std::nullopt;
        return std::pair{um, uk};
    };
    if (auto r = pair_of(71, 72, true)) return r;
    if (auto r = pair_of(73, 74, true)) return r;
    // The last resort leaves surplus vertices unused: 71/72 of 2 and 3 with 7 vertices give a 2 by
    // 3 grid, and the seventh vertex is in no face.
    return pair_of(71, 72, false);
}

// Turns index records into faces. An index counts vertices from 1, 0 means no corner, and a
// negative one hides the edge that starts at its corner.
std::vector<brivok_doc::entity::Face3d> polyface(const std::vector<VertexRec>& verts,
                                                 const std::vector<std::array<std::int64_t, 4>>& faces) {
    std::vector<brivok_doc::entity::Face3d> out;
    const auto n = static_cast<std::uint64_t>(verts.size());
    for (const auto& f : faces) {
        Vec3 corners[4];
        int count = 0;
        std::uint32_t mask = 0;
        bool dropped = false;
        for (std::int64_t idx : f) {
            if (idx == 0) continue;
            // The magnitude is taken in unsigned arithmetic because negating the lowest 64-bit
            // integer as a signed number would overflow.
            const std::uint64_t mag = idx < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(idx) : static_cast<std::uint64_t>(idx);
            // Zero was skipped above, so mag - 1 cannot wrap. One index past the vertices drops
            // the whole face, not just that corner.
            if (mag - 1 >= n) {
                dropped = true;
                break;
            }
            if (count < 4) corners[count] = verts[mag - 1].p;
            // The bit follows the corners kept, not the slot in the record: {1, -2, 0, 3} has
            // three corners and the mask 2.
            if (idx < 0) mask |= 1u << (count % 8);
            ++count;
        }
        if (dropped) continue;
        // Records with fewer than three corners give no face.
        if (count == 3) {
            // A triangle repeats its third corner as the fourth, so the edge from third to fourth
            // has no length and the one back to the first is the fourth edge. A hidden third edge
            // must hide that one too: {1, 2, -3, 0} gives 4, then 12.
            if ((mask & 4) != 0) mask |= 8;
            out.push_back(brivok_doc::entity::Face3d{{corners[0], corners[1], corners[2], corners[2]}, static_cast<std::uint8_t>(mask)});
        } else if (count == 4) {
            out.push_back(brivok_doc::entity::Face3d{{corners[0], corners[1], corners[2], corners[3]}, static_cast<std::uint8_t>(mask)});
        }
    }
    return out;
}

std::vector<brivok_doc::entity::Face3d> polygon_mesh(const dxf_read::T& g, std::int64_t flags, const std::vector<VertexRec>& verts) {
    std::vector<brivok_doc::entity::Face3d> out;
    const auto n = static_cast<std::uint64_t>(verts.size());
    const auto grid = mesh_grid(g, n);
    if (!grid) return out;
    const auto [M, N] = *grid;
    // An open direction has one strip of faces fewer than its vertices; a closed one has a further
    // strip back to the start. With M = 4, N = 3 and flags 17 there are 4 rows of 2 columns, 8
    // faces.
    const std::uint64_t rows = M - 1 + ((flags & 1) != 0 ? 1 : 0);
    const std::uint64_t cols = N - 1 + ((flags & 32) != 0 ? 1 : 0);
    // M x N is at most the vertex count, so the faces are as many as the vertices read.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(rows * cols, kMaxMeshFaces)));
    for (std::uint64_t i = 0; i < rows; ++i)
        for (std::uint64_t j = 0; j < cols; ++j) {
            // Vertices lie N to a row, and the remainders lead the closing strip back to the
            // start. In a 4 by 3 mesh closed in M, i = 3 and j = 0 give the corners 9, 10, 1 and
            // 0.
            const std::uint64_t a = (i % M) * N + (j % N), b = (i % M) * N + ((j + 1) % N),
                                c = ((i + 1) % M) * N + ((j + 1) % N), d = ((i + 1) % M) * N + (j % N);
            if (a < n && b < n && c < n && d < n)
                out.push_back(brivok_doc::entity::Face3d{{verts[a].p, verts[b].p, verts[c].p, verts[d].p}, 0});
        }
    return out;
}

// `tags` are those of the heading record, while `cur` walks the records after it and is left
// behind the run. A mesh that yields no face returns nothing; otherwise its further faces are
// added to `extras`.
std::optional<EntityKind> read_polyline(Tags tags, const brivok_doc::entity::Common& c, dxf_read::RecordCursor& cur,
                                        std::vector<EntityKind>& extras) {
    const dxf_read::T g(tags);
    const std::int64_t flags = g.i(70).value_or(0);
    std::vector<VertexRec> verts;
    std::vector<std::array<std::int64_t, 4>> faces;
    // VERTEX and SEQEND both have six letters, so a type of another length ends the run without a
    // comparison.
    while (!cur.done() && cur.current().type.size() == 6) {
        const dxf_read::RecordView& r = cur.current();
        if (r.type == "SEQEND") {
            cur.advance();
            break;
        }
        // A run without its SEQEND ends here, and the foreign record stays current for the caller
        // to read.
        if (r.type != "VERTEX") break;
        Pick f70, x, y, z, b, w0, w1, i71, i72, i73, i74;
        for (const brivok_dxf::Tag& t : r.tags) {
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
        // The cursor moves on before the values are used, so from here on they come from the picks
        // and not from `r`.
        cur.advance();
        const std::int64_t vf = f70.i();
        // A face record has 128 without 64. A polyface's corner vertex has both, 192, and so goes
        // on to the vertices below.
        if (f70 && (vf & 192) == 128) {
            faces.push_back({i71.i(), i72.i(), i73.i(), i74.i()});
        } else if (f70 && (vf & 16) != 0) {
            // a spline frame control point
        } else {
            verts.push_back(VertexRec{Vec3(x.f(), y.f(), z.f()), b.f(), w0.f(), w1.f()});
        }
    }
    // Meshes are tested before the 3D flag, and a record flagged both 64 and 16 is read as a
    // polyface.
    if ((flags & (16 | 64)) != 0) {
        std::vector<brivok_doc::entity::Face3d> out = (flags & 64) != 0 ? polyface(verts, faces) : polygon_mesh(g, flags, verts);
        if (out.empty()) return std::nullopt;
        for (std::size_t i = 1; i < out.size(); ++i) extras.emplace_back(std::move(out[i]));
        return EntityKind(std::move(out.front()));
    }
    if ((flags & 8) != 0) {
        brivok_doc::entity::Polyline3d p;
        p.points.reserve(verts.size());
        for (const VertexRec& v : verts) p.points.push_back(v.p);
        p.closed = (flags & 1) != 0;
        return EntityKind(std::move(p));
    }
    brivok_doc::entity::LwPolyline pl;
    // Under a downward extrusion the plane's X axis runs the other way. Mirroring also turns the
    // arcs round, so x = 3 with bulge 0.5 becomes x = -3 with bulge -0.5.
    const double s = c.extrusion.z < 0.0 ? -1.0 : 1.0;
    pl.vertices.reserve(verts.size());
    // A zero bulge is passed on as it is, since multiplying it by -1 would give a negative zero;
    // the elevation below is treated likewise.
    for (const VertexRec& v : verts)
        pl.vertices.push_back(brivok_geom::PolyVertex{brivok_geom::Vec2(s * v.p.x, v.p.y),
                                                      v.bulge != 0.0 ? s * v.bulge : v.bulge, v.w0, v.w1});
    pl.closed = (flags & 1) != 0;
    pl.plinegen = (flags & 128) != 0;
    // Of two different default widths the smaller is taken, and a negative one becomes 0: 0.5 and
    // 0.2 give 0.2.
    pl.const_width = std::max(0.0, std::min(g.f(40), g.f(41)));
    // The plane seen from below (a downward extrusion) lies at the elevation turned round.
    pl.elevation = g.f(30);
    if (pl.elevation != 0.0) pl.elevation *= s;
    return EntityKind(std::move(pl));
}

// The entity must hold a Polyline3d, as the pointer is not tested. The heading, the vertices and
// the SEQEND have to follow one another in this order for read_polyline to gather them again.
void write_polyline(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    const auto& r = *e.kind.get_if<EntityKind::Type::Polyline3d>();
    dxf_write::head(w, e, owner, paper);
    w.i(66, 1);
    w.p(10, 0.0, 0.0, 0.0);
    if (e.common.thickness != 0.0) w.f(39, e.common.thickness);
    w.i(70, 8 + (r.closed ? 1 : 0));
    for (const auto& pt : r.points) {
        w.s(gc::kType, "VERTEX");
        // Each vertex is a record with a handle of its own, owned by the polyline and not by the
        // polyline's owner.
        w.handle(gc::kHandle, w.h_value());
        w.handle(gc::kOwner, e.handle.value());
        w.s(gc::kSubclass, "AcDbEntity");
        w.s(8, e.common.layer);
        w.s(gc::kSubclass, "AcDbVertex");
        w.s(gc::kSubclass, "AcDb3dPolylineVertex");
        w.p(10, pt);
        // 32 has neither the face bit nor the frame bit, so read_polyline takes the vertex as a
        // point.
        w.i(70, 32);
    }
    // Written even when there are no points, since group 66 above has announced a run.
    w.s(gc::kType, "SEQEND");
    w.handle(gc::kHandle, w.h_value());
    w.handle(gc::kOwner, e.handle.value());
    w.s(gc::kSubclass, "AcDbEntity");
    w.s(8, e.common.layer);
}

}  // namespace

// Registered with read_run instead of read because the points lie in the records after this one.
extern const KindIo kPolyline3dIo{.type = Type::Polyline3d, .write = write_polyline, .read_run = read_polyline};

}  // namespace brivok_io::dxf_kinds
