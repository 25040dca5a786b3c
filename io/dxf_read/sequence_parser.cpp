// Records of an entity sequence read into entities: the kinds read from one record or from a
// run of records (io/dxf_kinds/), INSERT with its ATTRIB records, and the references noted for
// the steps after the walk.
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

// The plot style name of an entity: the first group 390 after the AcDbEntity marker and before
// the next subclass marker, by handle; or ByBlock, which a plot style kind (380) of 1 gives.
void plot_style(Tags tags, const Rx& rx, entity::Common& c) {
    std::string buf;
    bool marker = false;
    for (const Tag& t : tags) {
        if (t.code == gc::kSubclass) {
            if (marker) return;
            marker = text_view(t, buf) == "AcDbEntity";
        } else if (t.code == 380 && marker) {
            if (t.i64() == 1) {
                c.plotStyle = "ByBlock";
                return;
            }
        } else if (t.code == 390 && marker) {
            auto it = rx.plot_styles_by_handle.find(handle_key(text_view(t, buf)));
            if (it != rx.plot_styles_by_handle.end()) c.plotStyle = it->second;
            return;
        }
    }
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


}  // namespace

std::shared_ptr<Entity> Parser::fresh(const Scan& s) {
    std::shared_ptr<Entity> e = room_ != nullptr
                                    ? brivok_base::make_shared_in<Entity>(*room_, Handle(), entity::Common(), EntityKind(entity::Line{}))
                                    : std::make_shared<Entity>(Handle(), entity::Common(), EntityKind(entity::Line{}));
    common_into(s, e->common);
    return e;
}

Parsed Parser::one(std::string_view type, std::optional<Type> kind, Tags rec, const Scan& s, RecordCursor* run, RunReader read_run,
                   const RunRecord* walked) {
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
    if (s.g5 != nullptr && walked != nullptr && walked->head == s.g5) {
        // The same group read the same way by the walk.
        if (walked->head_number) {
            p.file_handle = *walked->head_number;
            p.has_file_handle = true;
        }
    } else if (s.g5 != nullptr) {
        if (auto h = parse_handle(text_view(*s.g5, handle_buf_))) {
            p.file_handle = h->value();
            p.has_file_handle = true;
        }
    }

    extras_.clear();
    // Built where it will stay: a record that yields nothing drops it.
    std::shared_ptr<Entity> e = fresh(s);
    if (read_run != nullptr) {
        std::optional<EntityKind> k = read_run(rec, e->common, *run, extras_);
        if (!k) return p;
        e->kind = std::move(*k);
        plot_style(rec, rx_, e->common);
    } else {
        const bool read = kind_into(type, kind, rec, *e);
        if (read) plot_style(rec, rx_, e->common);
        if (run != nullptr) attributes(*run, read ? e.get() : nullptr);
        if (!read) return p;
    }
    references(rec, *e, p);
    // The handle it will most likely keep, set here rather than by the one thread that gives
    // handles out.
    if (p.has_file_handle && brivok_doc::Handle::from_file(p.file_handle)) e->handle = Handle(p.file_handle);
    p.e = std::move(e);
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
        if (auto* dim = e.kind.get_if<Type::Dimension>()) dimension_steps(tags, *dim, p);
    } else if (e.kind.type() == Type::MLeader) {
        if (auto* m = e.kind.get_if<Type::MLeader>()) {
            p.refs = std::make_unique<Refs>();
            p.refs->mleader = ext::mleader_pending(tags, *m, rx_);
        }
    }
}

void Parser::dimension_steps(Tags tags, entity::Dimension& dim, Parsed& p) const {
    // Its measurement then takes the style's length factor once the styles are known.
    if (!T(tags).has(42)) {
        p.refs = std::make_unique<Refs>();
        p.refs->bare_measure = true;
    }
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
    // Exact where the file's degrees and the base make a multiple of 30° or 45°: the sum
    // rounds, and an oblique of 30 on an aligned dimension at 150° read back 5 ulps short.
    dim.marks.oblique = brivok_geom::exact_turn(brivok_geom::norm_angle(brivok_geom::exact_turn(dir) + v * kDeg));
}

// ---- INSERT with its ATTRIB records ----
void Parser::attributes(RecordCursor& cur, Entity* read) {
    std::vector<entity::Attrib> list;
    while (!cur.done() && cur.current().type.size() == 6) {
        const RecordView& r = cur.current();
        if (r.type == "SEQEND") {
            cur.advance();
            break;
        }
        if (r.type != "ATTRIB") break;
        list.push_back(dxf_kinds::read_attrib(r.tags));
        cur.advance();
    }
    if (read) {
        if (auto* ins = read->kind.get_if<Type::Insert>()) ins->attribs = std::move(list);
    }
}

}  // namespace brivok_io::dxf_read::internal
