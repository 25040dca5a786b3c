// The typed ZOOM: a window, a centre with a magnification, a scale factor, the realtime stage and
// the dynamic view box. Every zoom ends in the zoom operation, so it acts on the zoom frame.
#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/view/msg.hpp"
#include "engine/cmd/view/outline.hpp"
#include "engine/cmd/view/view.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::view {

namespace ascii = brivok_base::ascii;
using brivok_doc::entity::EntityKind;

namespace {

enum class ZoomStage : std::uint8_t { PlaceBox, SizeBox, Main, CenterPoint, Magnification, ScaleFactor, Realtime };
enum class ZoomStart : std::uint8_t { Plain, Realtime, Dynamic };

Bounds2 around(Vec2 centre, double width, double height) {
    return Bounds2::of(centre - Vec2{width / 2, height / 2}, centre + Vec2{width / 2, height / 2});
}

ZoomRequest scale_by(const ZoomFactor& factor) {
    ZoomRequest r(ZoomMode::Scale);
    r.factor = factor;
    return r;
}

ZoomRequest centred_at(Vec2 centre) {
    ZoomRequest r(ZoomMode::Center);
    r.center = centre;
    return r;
}

// The selection, as ZOOM's Object shows it.
ZoomRequest objects_of(const Session& session) {
    ZoomRequest r(ZoomMode::Object);
    r.objects = session.selection();
    return r;
}

EngineError needs_factor() { return kit::message(msg::kRequiresFactor); }

// The document's view enters the previous views, as the realtime stage begins.
std::expected<void, EngineError> remember_view(Session& session) {
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    (*doc)->push_previous_view((*doc)->view());
    return {};
}

StepResult done_or(const std::expected<bool, EngineError>& r) {
    if (!r) return std::unexpected(r.error());
    return Step::Done;
}

class ZoomM final : public Interactive {
public:
    ZoomM(ZoomStart start, bool window) : window_(window), start_(start) {}

    std::string name() const override { return "ZOOM"; }

    Prompt prompt(const Session& session) const override {
        const Accept point{.point = true, .enter = true};
        const Accept number{.number = true, .enter = true};
        switch (stage_) {
            case ZoomStage::Main:
                if (first_corner_) {
                    Prompt p(std::string(msg::kOppositeCorner), point);
                    p.base = first_corner_;
                    return p;
                }
                if (window_) return Prompt(std::string(msg::kFirstCorner), point);
                return Prompt(std::string(msg::kZoomMain), Accept{.point = true, .number = true, .enter = true})
                    .kw({"All", "Center", "Dynamic", "Extents", "Previous", "Scale", "Window", "Object"})
                    .with_default("real time");
            case ZoomStage::CenterPoint: return Prompt(std::string(msg::kCenterPoint), point);
            case ZoomStage::Magnification: {
                auto doc = session.state();
                const double h = doc ? (*doc)->zoom_frame().height : 1.0;
                return Prompt(std::string(msg::kMagnification), number).with_default(msg::height_default(h));
            }
            case ZoomStage::ScaleFactor: return Prompt(std::string(msg::kScaleFactor), number);
            case ZoomStage::Realtime: return Prompt(std::string(msg::kRealtime), Accept{.enter = true});
            case ZoomStage::PlaceBox: return Prompt(std::string(msg::kPlaceBox), point).with_default("accept");
            case ZoomStage::SizeBox: {
                Prompt p = Prompt(std::string(msg::kSizeBox), point).with_default("accept");
                p.base = Vec2{box_center_.x - box_height_ * box_aspect_ / 2, box_center_.y};
                return p;
            }
        }
        return {};
    }

    StepResult begin(Session& session) override {
        if (start_ == ZoomStart::Realtime) {
            if (auto r = remember_view(session); !r) return std::unexpected(r.error());
            stage_ = ZoomStage::Realtime;
        } else if (start_ == ZoomStart::Dynamic) {
            return dynamic(session);
        }
        return Step::Continue;
    }

    StepResult input(Session& session, const Input& in) override {
        switch (stage_) {
            case ZoomStage::Main: return main(session, in);
            case ZoomStage::CenterPoint:
                if (in.is(Input::Kind::Enter)) return Step::Done;
                if (!in.is(Input::Kind::Point)) return std::unexpected(kit::message(msg::kRequiresPoint));
                saved_.center = in.where();
                stage_ = ZoomStage::Magnification;
                return Step::Continue;
            case ZoomStage::Magnification: return magnification(session, in);
            case ZoomStage::ScaleFactor: {
                if (in.is(Input::Kind::Enter)) return Step::Done;
                const auto factor = in.is(Input::Kind::Text) ? typed_factor(in.str()) : std::nullopt;
                if (!factor) return std::unexpected(needs_factor());
                return done_or(zoom_apply(session, scale_by(*factor)));
            }
            case ZoomStage::Realtime: return in.is(Input::Kind::Enter) ? Step::Done : Step::Continue;
            case ZoomStage::PlaceBox:
            case ZoomStage::SizeBox: return view_box(session, in);
        }
        return Step::Continue;
    }

    void preview(const Session&, Vec2 q, std::vector<EntityKind>& out) const override {
        if (stage_ != ZoomStage::PlaceBox && stage_ != ZoomStage::SizeBox) {
            if (first_corner_) add_outline(out, Bounds2::from_points({*first_corner_, q}));
            return;
        }
        add_outline(out, overview_);
        add_outline(out, around(start_frame_.center, start_frame_.height * box_aspect_, start_frame_.height));
        add_outline(out, around(box_center_, box_height_ * box_aspect_, box_height_));
        if (stage_ == ZoomStage::SizeBox) {
            const auto [c, h] = resized(q);
            add_outline(out, around(c, h * box_aspect_, h));
            return;
        }
        const Bounds2 candidate = around(q, box_height_ * box_aspect_, box_height_);
        add_outline(out, candidate);
        out.emplace_back(brivok_doc::entity::Line{{candidate.min.x, candidate.min.y, 0}, {candidate.max.x, candidate.max.y, 0}});
        out.emplace_back(brivok_doc::entity::Line{{candidate.min.x, candidate.max.y, 0}, {candidate.max.x, candidate.min.y, 0}});
    }

private:
    StepResult main(Session& session, const Input& in) {
        if (in.is(Input::Kind::Point)) {
            if (!first_corner_) {
                first_corner_ = in.where();
                return Step::Continue;
            }
            if (auto r = fit_window(session, *first_corner_, in.where()); !r) return std::unexpected(r.error());
            return Step::Done;
        }
        if (in.is(Input::Kind::Enter)) {
            if (window_ || first_corner_) return Step::Done;
            if (auto r = remember_view(session); !r) return std::unexpected(r.error());
            stage_ = ZoomStage::Realtime;
            return Step::Continue;
        }
        if (in.is(Input::Kind::Keyword)) {
            const std::string& k = in.str();
            if (k == "All") return done_or(zoom_apply(session, ZoomRequest(ZoomMode::All)));
            if (k == "Extents") return done_or(zoom_apply(session, ZoomRequest(ZoomMode::Extents)));
            if (k == "Previous") return done_or(zoom_apply(session, ZoomRequest(ZoomMode::Previous)));
            if (k == "Object") {
                return done_or(zoom_apply(session, objects_of(session)));
            }
            if (k == "Window") {
                window_ = true;
            } else if (k == "Center") {
                stage_ = ZoomStage::CenterPoint;
            } else if (k == "Scale") {
                stage_ = ZoomStage::ScaleFactor;
            } else if (k == "Dynamic") {
                return dynamic(session);
            } else {
                return std::unexpected(kit::message(msg::kInvalidOption));
            }
            return Step::Continue;
        }
        if (in.is(Input::Kind::Text)) {
            const auto factor = typed_factor(in.str());
            if (!factor) return std::unexpected(kit::message(msg::kRequiresPointFactorOrKeyword));
            return done_or(zoom_apply(session, scale_by(*factor)));
        }
        return Step::Continue;
    }

    StepResult magnification(Session& session, const Input& in) {
        if (in.is(Input::Kind::Enter)) {
            return done_or(zoom_apply(session, centred_at(saved_.center)));
        }
        if (!in.is(Input::Kind::Text)) return std::unexpected(needs_factor());
        const std::string t = ascii::lower(ascii::trim(in.str()));
        ZoomRequest request = centred_at(saved_.center);
        if (t.ends_with("x") || (t.size() > 1 && t.ends_with("xp"))) {
            auto factor = typed_factor(t);
            if (!factor) return std::unexpected(needs_factor());
            request.factor = *factor;
        } else {
            const auto height = units::parse_distance(t);
            if (!height || !(*height > 0)) return std::unexpected(needs_factor());
            request.height = *height;
        }
        return done_or(zoom_apply(session, request));
    }

    // The box from a point in the sizing stage: the left edge and the centre height stay.
    std::pair<Vec2, double> resized(Vec2 q) const {
        const double old_width = box_height_ * box_aspect_;
        const double left = box_center_.x - old_width / 2;
        const double width = std::max({q.x - left, 0.001 * old_width, 1e-9});
        return {Vec2{left + width / 2, box_center_.y}, width / box_aspect_};
    }

    StepResult view_box(Session& session, const Input& in) {
        if (in.is(Input::Kind::Point)) {
            if (stage_ == ZoomStage::PlaceBox) {
                box_center_ = in.where();
                stage_ = ZoomStage::SizeBox;
            } else {
                std::tie(box_center_, box_height_) = resized(in.where());
                stage_ = ZoomStage::PlaceBox;
            }
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Enter)) return std::unexpected(kit::message(msg::kRequiresPointOrAccept));
        auto doc = session.state();
        if (!doc) return std::unexpected(doc.error());
        // The overview never becomes a previous view: the view from before it does, once.
        (*doc)->set_view_quiet(saved_);
        if ((*doc)->last_previous_view_is(saved_)) (*doc)->pop_previous_view();
        (*doc)->set_zoom_frame(View{box_center_, box_height_});
        session.touch();
        return Step::Done;
    }

    // Shows the drawing around the current view and starts the view box on it.
    StepResult dynamic(Session& session) {
        auto doc = session.state();
        if (!doc) return std::unexpected(doc.error());
        const View shown = (*doc)->view();
        const View frame = (*doc)->zoom_frame();
        const double aspect = frame_aspect(session);
        auto overview = ext_bounds(session);
        if (!overview) return std::unexpected(overview.error());
        if (overview->is_empty()) {
            overview = session.zoom_limits();
            if (!overview) return std::unexpected(overview.error());
        }
        const Bounds2 frame_box = around(frame.center, aspect * frame.height, frame.height);
        Bounds2 box = *overview;
        if (frame_box.min.x < frame_box.max.x && frame_box.min.y < frame_box.max.y) {
            box = overview->is_empty() ? frame_box : overview->union_with(frame_box);
        }
        if (auto r = fit(session, widened(box, 0.05)); !r) return std::unexpected(r.error());
        session.touch();
        saved_ = shown;
        start_frame_ = frame;
        overview_ = *overview;
        box_center_ = frame.center;
        box_height_ = frame.height;
        box_aspect_ = aspect;
        stage_ = ZoomStage::PlaceBox;
        return Step::Continue;
    }

    std::optional<Vec2> first_corner_;
    View saved_;
    View start_frame_;
    Bounds2 overview_;
    Vec2 box_center_;
    double box_height_ = 1;
    double box_aspect_ = 1;
    ZoomStage stage_ = ZoomStage::Main;
    bool window_ = false;
    ZoomStart start_ = ZoomStart::Plain;
};

}  // namespace

MachineResult zoom_machine(Session&) { return std::make_unique<ZoomM>(ZoomStart::Plain, false); }
MachineResult zoom_realtime_machine(Session&) { return std::make_unique<ZoomM>(ZoomStart::Realtime, false); }
MachineResult zoom_dynamic_machine(Session&) { return std::make_unique<ZoomM>(ZoomStart::Dynamic, false); }
MachineResult zoom_window_machine(Session&) { return std::make_unique<ZoomM>(ZoomStart::Plain, true); }

}  // namespace brivok_engine::cmd::view
