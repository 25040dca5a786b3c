// The session operations that look inside drawings: documents, spaces, views, current
// properties and new entities.
#include <algorithm>
#include <cmath>

#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/bounds.hpp"
#include "engine/hooks.hpp"
#include "engine/range.hpp"
#include "engine/session.hpp"
#include "render/paper.hpp"

namespace brivok_engine {

using brivok_doc::Drawing;
using brivok_doc::Space;
using brivok_geom::Bounds2;

namespace {

Vec2 header_point(const Drawing& drawing, std::string_view name, Vec2 fallback) {
    if (auto p = drawing.header.point(name)) return Vec2{p->x, p->y};
    return fallback;
}

// The view of the first tile of the tiled configuration in effect, when it can be shown (a view
// beyond the range of a drawing, as a file may hold, gives way to the extents).
std::optional<View> first_tile_view(const Drawing& drawing) {
    for (const auto& c : drawing.vport_configs) {
        if (!c.is_active() || c.tiles.size() < 2) continue;
        const View v{c.tiles.front().viewCenter, c.tiles.front().viewHeight};
        if (range::within(v.center) && v.height > 1e-12 && v.height <= range::kMaxCoordinate) return v;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

Session Session::create() {
    Session s = empty();
    s.new_drawing(false);
    return s;
}

std::expected<Drawing*, EngineError> Session::doc_mut() {
    auto s = state();
    if (!s) return std::unexpected(s.error());
    return brivok_doc::cow::make_mut((*s)->current);
}

std::size_t Session::new_drawing(bool metric) {
    auto drawing = std::make_shared<Drawing>(metric ? Drawing::new_metric() : Drawing::new_imperial());
    // The sheets a metric drawing starts with are on the paper a new layout of it takes.
    for (auto& layout : drawing->layouts) layout.pageSetup = brivok_render::paper::default_page(*drawing);
    const std::uint32_t n = next_drawing_number();
    return open_drawing(std::move(drawing), "Drawing" + std::to_string(n), std::nullopt);
}

std::size_t Session::open_drawing(DrawingPtr drawing, std::string name, std::optional<std::string> path) {
    // A typed command works on the active document: left running, it would go on in the new one,
    // its step recorded in the old one. It ends as switching documents ends it. (A command that
    // opens a drawing itself finds none running.)
    if (running_) cancel();
    docs_.push_back(std::make_unique<DocState>(std::move(name), std::move(drawing), std::move(path)));
    docs_.back()->adopt_paper_views();
    fit_model_view(docs_.size() - 1);
    active_ = docs_.size() - 1;
    return active_;
}

void Session::fit_model_view(std::size_t index) {
    if (index >= docs_.size()) return;
    DocState& doc = *docs_[index];
    // A drawing shown in tiles opens on its current tile, which the file holds first.
    if (auto tile = first_tile_view(*doc.current)) {
        doc.set_view_quiet(*tile);
        return;
    }
    const Bounds2 ext = bounds::model_space(doc);
    if (!ext.is_empty() && std::isfinite(ext.min.x) && std::isfinite(ext.min.y) && std::isfinite(ext.max.x) &&
        std::isfinite(ext.max.y)) {
        const double aspect = viewport_.x / std::max(viewport_.y, 1.0);
        double height = 1.1 * std::max(ext.height(), ext.width() / std::max(aspect, 1e-6));
        doc.set_view_quiet(View{ext.center(), std::max(height, 1e-6)});
    }
}

void Session::close_document(std::size_t index) {
    if (index >= docs_.size()) return;
    end_command();
    docs_.erase(docs_.begin() + static_cast<std::ptrdiff_t>(index));
    if (index < active_) --active_;
    if (active_ >= docs_.size()) active_ = docs_.empty() ? 0 : docs_.size() - 1;
}

void Session::close_all() {
    cancel();
    docs_.clear();
    active_ = 0;
}

void Session::activate(std::size_t index) {
    if (index < docs_.size()) active_ = index;
}

Settings Session::drafting_settings() const {
    Settings s = settings_;
    if (has_document()) {
        const auto& header = docs_[active_]->current->header;
        s.snapunit = header.snap_unit();
        s.gridunit = header.grid_unit();
    } else {
        s.snapunit = Vec2{0.5, 0.5};
        s.gridunit = Vec2{0.5, 0.5};
    }
    return s;
}

double Session::pixel_size() const {
    const double height = has_document() ? docs_[active_]->view().height : 10.0;
    return height / std::max(viewport_.y, 1.0);
}

Space Session::space() const {
    if (!has_document()) return Space::model();
    const DocState& doc = *docs_[active_];
    if (!doc.layout || doc.active_viewport()) return Space::model();
    return Space::paper(*doc.layout);
}

Space Session::layout_space() const {
    if (!has_document() || !docs_[active_]->layout) return Space::model();
    return Space::paper(*docs_[active_]->layout);
}

AngleSettings Session::angle_settings() const {
    if (!has_document()) return AngleSettings{};
    return AngleSettings::from_header(docs_[active_]->current->header);
}

brivok_doc::entity::Common Session::current_common() const {
    brivok_doc::entity::Common c;
    if (!has_document()) return c;
    const auto& h = docs_[active_]->current->header;
    c.layer = h.str("CLAYER", "0");
    if (const auto* v = h.get("CECOLOR")) {
        if (auto n = v->as_i64(); n && v->kind() != brivok_doc::header::HVal::Kind::Str) {
            if (*n == 0) {
                c.color = brivok_color::Color::by_block();
            } else if (*n >= 1 && *n <= 255) {
                c.color = brivok_color::Color::index(static_cast<std::uint8_t>(*n));
            }
        } else if (const auto* t = v->if_text()) {
            if (auto parsed = brivok_color::Color::parse(*t)) c.color = *parsed;
        }
    }
    if (const auto* rgb = h.get("CECOLOR_RGB")) {
        if (const auto* n = rgb->if_int(); n && *n >= 0 && *n <= 0xFFFFFF) {
            c.color = brivok_color::Color::true_color(brivok_color::Rgb{static_cast<std::uint8_t>(*n >> 16),
                                                                        static_cast<std::uint8_t>(*n >> 8),
                                                                        static_cast<std::uint8_t>(*n)});
        }
    }
    c.linetype = h.str("CELTYPE", "ByLayer");
    const std::int64_t lw = h.i64("CELWEIGHT", -1);
    using brivok_doc::entity::Lineweight;
    if (lw == -2) {
        c.lineweight = Lineweight::by_block();
    } else if (lw == -3) {
        c.lineweight = Lineweight::default_weight();
    } else if (lw >= 0) {
        c.lineweight = Lineweight::mm100(static_cast<std::uint16_t>(std::min<std::int64_t>(lw, 65535)));
    }
    const double lts = h.f64("CELTSCALE", 1.0);
    c.ltscale = lts;
    c.plotStyle = h.str("CPLOTSTYLE", "ByLayer");
    return c;
}

std::expected<void, EngineError> Session::zoom_extents() {
    auto s = state();
    if (!s) return std::unexpected(s.error());
    DocState& doc = **s;
    // Measured in the frame's own axes, so that a twisted viewport is filled by what it shows.
    const brivok_doc::entity::ViewTurn turn = doc.zoom_turn();
    Bounds2 box = bounds::space_shown(doc, space(), turn);
    if (box.is_empty()) {
        auto limits = zoom_limits();
        if (!limits) return std::unexpected(limits.error());
        box = turn.sheet_box(*limits);
    }
    const double fallback = viewport_.x / std::max(viewport_.y, 1.0);
    const double aspect = std::max(doc.zoom_aspect(fallback), 1e-6);
    const double height = std::max(std::max(box.height(), box.width() / aspect), 1e-6) * 1.05;
    doc.set_zoom_frame(View{turn.none() ? box.center() : turn.to_model(box.center()), height});
    return {};
}

std::expected<Bounds2, EngineError> Session::zoom_limits() const {
    auto s = state();
    if (!s) return std::unexpected(s.error());
    const DocState& doc = **s;
    const Drawing& drawing = *doc.current;
    if (doc.layout && !doc.active_viewport()) {
        if (auto sheet = brivok_render::paper::sheet(drawing, *doc.layout)) return Bounds2::of(Vec2{0, 0}, sheet->size);
    }
    const Vec2 lo = header_point(drawing, "LIMMIN", Vec2{0, 0});
    const Vec2 hi = header_point(drawing, "LIMMAX", Vec2{12, 9});
    return Bounds2::of(Vec2{std::min(lo.x, hi.x), std::min(lo.y, hi.y)},
                       Vec2{std::max(lo.x, hi.x), std::max(lo.y, hi.y)});
}

std::expected<void, EngineError> Session::activate_tile(std::size_t index) {
    auto s = state();
    if (!s) return std::unexpected(s.error());
    DocState& doc = **s;
    ModelTiles live = hooks::live_tiles() ? hooks::live_tiles()(*this, viewport_) : doc.tiles;
    if (live.rects.size() < 2 || index >= live.rects.size()) {
        return std::unexpected(EngineError::message(std::string(msg::kNoSuchViewport)));
    }
    // The tile shown current, which after an undo or a file read is tile 1 whatever the record
    // kept.
    if (index == live.current) return {};
    live.current = index;
    doc.tiles = std::move(live);
    // The tiles show model space: from a layout the tile's view is model space's, not the sheet's.
    if (index < doc.tiles.views.size()) doc.store_model_view(doc.tiles.views[index]);
    ++doc.changes;
    return {};
}

std::expected<Handle, EngineError> Session::add_entity(brivok_doc::entity::EntityKind kind) {
    if (!has_document()) return std::unexpected(EngineError::no_document());
    const Space target = space();
    brivok_doc::entity::Common common = current_common();
    auto drawing = doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    // A kind whose style is annotative starts with the current annotation scale.
    if ((*drawing)->annotative_by_style(kind)) common.annoScales = {(*drawing)->current_anno_scale()};
    auto h = (*drawing)->add(target, std::move(common), std::move(kind));
    if (!h) return std::unexpected(EngineError::from(h.error()));
    return *h;
}

std::expected<std::vector<Vec2>, EngineError> Session::grips_of(Handle handle) const {
    auto d = doc();
    if (!d) return std::unexpected(d.error());
    auto e = (*d)->entity(handle);
    if (!e) return std::unexpected(EngineError::message(std::string(msg::kNoSuchObject)));
    return e->kind.grips();
}

}  // namespace brivok_engine
