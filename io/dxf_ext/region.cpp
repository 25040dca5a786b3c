#include "io/dxf_ext/region.hpp"

#include <cmath>
#include <string>

#include "base/ascii.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_ext/framing.hpp"

namespace brivok_io::dxf_region {

namespace gc = brivok_dxf::gc;

namespace entity = brivok_doc::entity;
using brivok_geom::PolyVertex;

namespace {

double finite(double v) { return std::isfinite(v) ? v : 0.0; }

bool is_word(const Tag& t, std::string_view word) {
    return t.code == gc::kXdataString && brivok_base::ascii::trim(t.value.text()) == word;
}

bool vertex_ok(const PolyVertex& v) {
    return std::isfinite(v.p.x) && std::isfinite(v.p.y) && std::isfinite(v.bulge);
}

}  // namespace

TagList polyline_tags(std::span<const PolyVertex> vertices) {
    TagList out;
    out.reserve(2 + vertices.size() * 3);
    out.push_back(Tag::integer(90, static_cast<std::int64_t>(vertices.size())));
    out.push_back(Tag::integer(70, 1));
    for (const PolyVertex& v : vertices) {
        out.push_back(Tag::real(10, finite(v.p.x)));
        out.push_back(Tag::real(20, finite(v.p.y)));
        if (std::isfinite(v.bulge) && v.bulge != 0.0) out.push_back(Tag::real(42, v.bulge));
    }
    return out;
}

std::vector<TagList> polylines(const entity::Region& region) {
    std::vector<TagList> out;
    if (region.loops.empty()) return out;
    TagList first = polyline_tags(region.loops.front().vertices);
    first.push_back(Tag::text(gc::kXdataApp, dxf_ext::kApp));
    dxf_ext::keyword_list(first, "REGION", [&] {
        first.push_back(Tag::integer(gc::kXdataInt16, region.loops.front().outer ? 1 : 0));
        for (std::size_t i = 1; i < region.loops.size(); ++i) {
            const entity::HatchLoop& loop = region.loops[i];
            first.push_back(Tag::text(gc::kXdataString, "LOOP"));
            first.push_back(Tag::integer(gc::kXdataInt16, loop.outer ? 1 : 0));
            first.push_back(Tag::integer(gc::kXdataInt32, static_cast<std::int64_t>(loop.vertices.size())));
            for (const PolyVertex& v : loop.vertices) {
                first.push_back(Tag::real(gc::kXdataPoint, finite(v.p.x)));
                first.push_back(Tag::real(gc::kXdataPoint + 10, finite(v.p.y)));
                first.push_back(Tag::real(gc::kXdataPoint + 20, 0.0));
                first.push_back(Tag::real(gc::kXdataReal, finite(v.bulge)));
            }
        }
    });
    out.push_back(std::move(first));
    for (std::size_t i = 1; i < region.loops.size(); ++i) {
        TagList part = polyline_tags(region.loops[i].vertices);
        part.push_back(Tag::text(gc::kXdataApp, dxf_ext::kApp));
        part.push_back(Tag::text(gc::kXdataString, "REGIONPART"));
        out.push_back(std::move(part));
    }
    return out;
}

std::optional<entity::EntityKind> from_polyline(std::span<const Tag> tags, entity::LwPolyline poly) {
    const dxf_ext::Tags app = dxf_ext::xdata(tags, dxf_ext::kApp);
    bool region = false;
    for (const Tag& t : app) {
        if (is_word(t, "REGIONPART")) return std::nullopt;
        if (is_word(t, "REGION")) region = true;
    }
    if (!region) return entity::EntityKind(std::move(poly));

    const dxf_ext::Tags list = dxf_ext::xdata_list(app, "REGION");
    entity::Region out;
    entity::HatchLoop first;
    first.vertices = std::move(poly.vertices);
    first.outer = true;
    for (const Tag& t : list) {
        if (t.code == gc::kXdataInt16) {
            first.outer = t.i64() != 0;
            break;
        }
    }
    out.loops.push_back(std::move(first));

    std::optional<entity::HatchLoop> loop;
    bool expect_flag = false;
    std::size_t taken = 0;
    for (const Tag& t : list) {
        if (is_word(t, "LOOP")) {
            if (loop) {
                out.loops.push_back(std::move(*loop));
                loop.reset();
                if (out.loops.size() > kMaxLoops - 1) break;
            }
            loop.emplace();
            loop->outer = false;
            expect_flag = true;
        } else if (t.code == gc::kXdataInt16) {
            if (expect_flag && loop) loop->outer = t.i64() != 0;
            expect_flag = false;
        } else if (t.code == gc::kXdataPoint) {
            if (loop && taken < kMaxXdataVertices) {
                PolyVertex v;
                v.p.x = t.f64();
                loop->vertices.push_back(v);
                ++taken;
            }
        } else if (t.code == gc::kXdataPoint + 10) {
            if (loop && !loop->vertices.empty()) loop->vertices.back().p.y = t.f64();
        } else if (t.code == gc::kXdataReal) {
            if (loop && !loop->vertices.empty()) loop->vertices.back().bulge = t.f64();
        }
    }
    if (loop) out.loops.push_back(std::move(*loop));

    std::erase_if(out.loops, [](entity::HatchLoop& l) {
        std::erase_if(l.vertices, [](const PolyVertex& v) { return !vertex_ok(v); });
        return l.vertices.size() < 2;
    });
    return entity::EntityKind(std::move(out));
}

}  // namespace brivok_io::dxf_region
