// ZOOM and its variants: the zoom operation every zoom command ends in.
#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "doc/json.hpp"
#include "engine/bounds.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/view/msg.hpp"
#include "engine/cmd/view/view.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::view {

namespace ascii = brivok_base::ascii;

namespace {

constexpr std::string_view kZoom = "zoom";

enum class Mode { Extents, All, Window, Previous, In, Out, Center, Scale, Realtime, Object };

std::optional<Mode> mode_of(std::string_view m) {
    if (m == "extents" || m == "e") return Mode::Extents;
    if (m == "all" || m == "a") return Mode::All;
    if (m == "window" || m == "w") return Mode::Window;
    if (m == "previous" || m == "p") return Mode::Previous;
    if (m == "in") return Mode::In;
    if (m == "out") return Mode::Out;
    if (m == "center" || m == "c" || m == "dynamic" || m == "d") return Mode::Center;
    if (m == "scale" || m == "s") return Mode::Scale;
    if (m == "realtime") return Mode::Realtime;
    if (m == "object" || m == "o") return Mode::Object;
    return std::nullopt;
}

using kit::number;
using kit::point;

// The box of the entities of these handles in model space or a layout; unknown handles and
// entities without a box add nothing.
Bounds2 object_bounds(const brivok_doc::Drawing& drawing, const std::vector<Handle>& handles) {
    Bounds2 out;
    // One measurer for the whole list, so that each block is measured once however many
    // references are being shown.
    brivok_doc::extents::Measurer measure(drawing);
    for (Handle h : handles) {
        auto e = drawing.entity(h);
        if (!e) continue;
        const Bounds2 b = measure.entity_bounds(*e);
        if (!b.is_empty()) out = out.is_empty() ? b : out.union_with(b);
    }
    return out;
}

bool flag(const Json& params, std::string_view key) {
    if (!params.is_object()) return false;
    auto it = params.find(key);
    return it != params.end() && it->is_boolean() && it->get<bool>();
}

std::expected<DocState*, EngineError> need_doc(Session& session) { return session.state(); }

// Runs one mode: true when it changed (or may have changed) the view, false for previous with
// nothing to go back to.
std::expected<bool, EngineError> run_mode(Session& session, Mode mode, const Json& params) {
    switch (mode) {
        case Mode::Extents: {
            if (auto r = session.zoom_extents(); !r) return std::unexpected(r.error());
            return true;
        }
        case Mode::All: {
            auto ext = ext_bounds(session);
            if (!ext) return std::unexpected(ext.error());
            auto limits = session.zoom_limits();
            if (!limits) return std::unexpected(limits.error());
            Bounds2 box = *ext;
            if (!limits->is_empty()) box = ext->is_empty() ? *limits : ext->union_with(*limits);
            if (auto r = fit(session, widened(box, 0.02)); !r) return std::unexpected(r.error());
            return true;
        }
        case Mode::Window: {
            auto p1 = point_req(kZoom, params, "p1");
            if (!p1) return std::unexpected(p1.error());
            auto p2 = point_req(kZoom, params, "p2");
            if (!p2) return std::unexpected(p2.error());
            const Bounds2 box = Bounds2::of(Vec2{std::min(p1->x, p2->x), std::min(p1->y, p2->y)},
                                            Vec2{std::max(p1->x, p2->x), std::max(p1->y, p2->y)});
            if (auto r = fit(session, box); !r) return std::unexpected(r.error());
            return true;
        }
        case Mode::Previous: {
            auto doc = need_doc(session);
            if (!doc) return std::unexpected(doc.error());
            auto back = (*doc)->pop_previous_view();
            if (!back) return false;
            (*doc)->set_view_quiet(*back);
            return true;
        }
        case Mode::In:
        case Mode::Out: {
            auto doc = need_doc(session);
            if (!doc) return std::unexpected(doc.error());
            View frame = (*doc)->zoom_frame();
            frame.height /= mode == Mode::In ? 2.0 : 0.5;
            if (auto in = view_height_in_range(kZoom, frame.height); !in) return std::unexpected(in.error());
            (*doc)->set_zoom_frame(frame);
            return true;
        }
        case Mode::Center: {
            auto centre = point_req(kZoom, params, "center");
            if (!centre) return std::unexpected(centre.error());
            auto doc = need_doc(session);
            if (!doc) return std::unexpected(doc.error());
            const View frame = (*doc)->zoom_frame();
            double height = 0;
            if (params.is_object() && params.contains("factor")) {
                auto h = factor_height(session, params, frame.height);
                if (!h) return std::unexpected(h.error());
                height = *h;
            } else {
                height = f64_or(params, "height", frame.height);
            }
            // A height of 0 or less makes no view: refused, as view.set and the typed face refuse it.
            if (!(height > 0)) return std::unexpected(bad(kZoom, msg::kHeightPositive));
            if (auto in = view_height_in_range(kZoom, height); !in) return std::unexpected(in.error());
            (*doc)->set_zoom_frame(View{*centre, height});
            return true;
        }
        case Mode::Scale: {
            auto doc = need_doc(session);
            if (!doc) return std::unexpected(doc.error());
            const View frame = (*doc)->zoom_frame();
            auto h = factor_height(session, params, frame.height);
            if (!h) return std::unexpected(h.error());
            if (auto in = view_height_in_range(kZoom, *h); !in) return std::unexpected(in.error());
            (*doc)->set_zoom_frame(View{frame.center, *h});
            return true;
        }
        case Mode::Realtime: {
            auto doc = need_doc(session);
            if (!doc) return std::unexpected(doc.error());
            const View frame = (*doc)->zoom_frame();
            auto factor = f64_req(kZoom, params, "factor");
            if (!factor) return std::unexpected(factor.error());
            if (!(*factor > 0)) return std::unexpected(bad(kZoom, msg::kFactorPositive));
            (*doc)->set_zoom_frame(View{frame.center, std::clamp(frame.height / *factor, 1e-9, 1e12)});
            return true;
        }
        case Mode::Object: {
            // Without a document there is nothing to show; the selection fallback of the
            // targets would otherwise make this a silent success.
            auto doc = need_doc(session);
            if (!doc) return std::unexpected(doc.error());
            auto handles = targets(session, params);
            if (!handles) return std::unexpected(handles.error());
            if (auto r = show_objects(session, *handles); !r) return std::unexpected(r.error());
            return true;
        }
    }
    return true;
}

}  // namespace

std::expected<Json, EngineError> zoom(Session& session, const Json& params) {
    const std::string mode_text = ascii::lower(str_param(params, "mode").value_or("extents"));
    const auto mode = mode_of(mode_text);
    if (!mode) return std::unexpected(bad(kZoom, msg::kUnknownMode));
    auto changed = run_mode(session, *mode, params);
    if (!changed) return std::unexpected(changed.error());
    if (!*changed) return Json{{"message", std::string(msg::kNoPreviousView)}};
    session.touch();
    return Json();
}

std::expected<Json, EngineError> run_zoom(Session& session, const Json& params) { return zoom(session, params); }

std::expected<void, EngineError> show_objects(Session& session, const std::vector<Handle>& handles) {
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    return fit(session, widened(object_bounds(*(*doc)->current, handles), 0.05));
}

std::expected<void, EngineError> fit(Session& session, const Bounds2& box) {
    if (box.is_empty()) return {};
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    const double aspect = frame_aspect(session);
    const double height = std::max({box.height(), box.width() / aspect, 1e-9});
    (*doc)->set_zoom_frame(View{box.center(), height});
    return {};
}

double window_aspect(const Session& session) {
    const Vec2 px = session.viewport_size();
    return px.x / std::max(px.y, 1.0);
}

double frame_aspect(const Session& session) {
    auto doc = session.state();
    const double fallback = window_aspect(session);
    return std::max(doc ? (*doc)->zoom_aspect(fallback) : fallback, 1e-6);
}

Bounds2 widened(const Bounds2& box, double fraction) {
    if (box.is_empty()) return box;
    const double m = fraction * std::max(box.width(), box.height());
    return Bounds2::of(box.min - Vec2{m, m}, box.max + Vec2{m, m});
}

std::expected<Bounds2, EngineError> ext_bounds(const Session& session) {
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    return bounds::space(*(*doc)->current, session.space());
}

std::optional<Json> typed_factor(std::string_view text) {
    const std::string t = ascii::lower(ascii::trim(text));
    std::string_view num = t;
    bool xp = false;
    bool limits = false;
    if (t.size() > 1 && t.ends_with("xp")) {
        num.remove_suffix(2);
        xp = true;
    } else if (t.ends_with("x")) {
        num.remove_suffix(1);
    } else {
        limits = true;
    }
    const auto factor = units::parse_distance(ascii::trim(num));
    if (!factor || !(*factor > 0)) return std::nullopt;
    return Json{{"factor", number(*factor)}, {"limits", limits}, {"xp", xp}};
}

std::expected<double, EngineError> factor_height(const Session& session, const Json& params, double current) {
    auto factor = f64_req(kZoom, params, "factor");
    if (!factor) return std::unexpected(factor.error());
    if (!(*factor > 0)) return std::unexpected(bad(kZoom, msg::kFactorPositive));
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    if (flag(params, "xp")) {
        // Paper units per model unit: 1/48 shows model space at 1:48 in the viewport.
        auto vp = (*doc)->active_viewport();
        if (vp && !vp->locked && vp->width > 1e-12) return vp->height / *factor;
    }
    if (flag(params, "limits")) {
        auto limits = session.zoom_limits();
        if (!limits) return std::unexpected(limits.error());
        const double aspect = frame_aspect(session);
        double fitted = limits->is_empty() ? 0.0 : std::max(limits->height(), limits->width() / aspect);
        fitted = std::max(fitted, 1e-9);
        return fitted / *factor;
    }
    return current / *factor;
}

Json with_mode(const Json& params, std::string_view mode, std::optional<Vec2> center) {
    if (!params.is_object()) return params;
    Json out = params;
    out["mode"] = std::string(mode);
    if (center) out["center"] = point(*center);
    return out;
}

// The variants: each fixes the mode of the zoom operation.

std::expected<Json, EngineError> run_zoom_realtime(Session& session, const Json& params) {
    return zoom(session, with_mode(params, "realtime"));
}

std::expected<Json, EngineError> run_zoom_dynamic(Session& session, const Json& params) {
    return zoom(session, with_mode(params, "dynamic"));
}

// Its parameters are the window's corners, so the mode is always window (given none, the plain
// zoom would fall back to the extents).
std::expected<Json, EngineError> run_zoom_window(Session& session, const Json& params) {
    return zoom(session, with_mode(params.is_object() ? params : Json::object(), "window"));
}

std::expected<bool, EngineError> zoom_fixed(Session& session, FixedZoom zoom) {
    constexpr Mode kModes[] = {Mode::Previous, Mode::In, Mode::Out, Mode::All, Mode::Extents};
    auto changed = run_mode(session, kModes[static_cast<std::size_t>(zoom)], Json());
    if (!changed) return std::unexpected(changed.error());
    if (*changed) session.touch();
    return *changed;
}

}  // namespace brivok_engine::cmd::view
