// vpclip: clips an existing viewport by a closed object or a new polygon, or removes its clip,
// keeping the model drawing where it was on the sheet; and its typed face.
#include <algorithm>
#include <cmath>
#include <variant>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/hand_on.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/cmd/layout/viewports/polygon_input.hpp"
#include "engine/cmd/layout/viewports/viewports.hpp"
#include "engine/interactive.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "render/clip.hpp"

namespace brivok_engine::cmd::layout {

namespace ascii = brivok_base::ascii;
namespace unicode = brivok_base::unicode;
using brivok_doc::entity::EntityKind;

namespace {

constexpr std::string_view kVpclipId = "vpclip";

bool nonempty(const Bounds2& b) { return b.min.x <= b.max.x && b.min.y <= b.max.y; }

// The record clipped to the box: the scale stays and every model point keeps its sheet place.
Viewport clipped_to(Viewport vp, const Bounds2& box, Handle boundary) {
    const double k = vp.viewHeight / std::max(vp.height, 1e-12);
    const bool full = nonempty(box);
    const Vec2 c = full ? box.center() : Vec2{0.0, 0.0};
    const Vec2 view{vp.viewCenter.x + k * (c.x - vp.center.x), vp.viewCenter.y + k * (c.y - vp.center.y)};
    const double view_height = full ? k * box.height() : 0.0;
    if (std::isfinite(view_height) && view_height > 0 && std::isfinite(view.x) && std::isfinite(view.y)) {
        vp.viewCenter = view;
        vp.viewHeight = view_height;
    }
    vp.center.x = c.x;
    vp.center.y = c.y;
    vp.width = full ? box.width() : 0.0;
    vp.height = full ? box.height() : 0.0;
    vp.clip = boundary;
    return vp;
}

kit::Answer clip_result(Handle viewport, std::optional<Handle> clip) {
    kit::Answer a = kit::Answer::object();
    a.set("viewport", viewport);
    if (clip) {
        a.set("clip", *clip);
    } else {
        a.set_null("clip");
    }
    return a;
}

constexpr kit::Param kVpclipParams[] = {
    kit::handles(),
    kit::value("object"),
    kit::value("points"),
    kit::value("bulges").unlisted(),  // joined to `points` with "+" in the row's text
    kit::boolean("delete"),
    kit::text("layout"),
};

std::expected<kit::Answer, EngineError> run_vpclip(Session& session, const kit::Params& p) {
    auto layout = target_layout(session, kVpclipId, p);
    if (!layout) return std::unexpected(layout.error());
    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    std::vector<Handle> candidates = viewports_in(**current, *layout, *handles);
    if (candidates.empty()) {
        auto state = session.state();
        if (!p.has("handle") && state && (*state)->viewport) {
            candidates.push_back(*(*state)->viewport);
        } else {
            return std::unexpected(bad(kVpclipId, msg::kNoViewportGiven));
        }
    }
    const Handle target = candidates.front();
    auto e = (*current)->entity(target);
    const auto* record = e ? e->kind.get_if<EntityKind::Type::Viewport>() : nullptr;
    if (record == nullptr) return std::unexpected(bad(kVpclipId, msg::kNotAViewport));
    if (auto ok = kit::refuse_locked(session, target); !ok) return std::unexpected(ok.error());
    const Viewport vp = *record;
    // A clip naming the viewport itself counts as none.
    const bool has_old = vp.clip.has_value() && *vp.clip != target;
    const Handle old = has_old ? *vp.clip : Handle{};

    const auto remove = p.opt_boolean("delete");
    if (!remove) return std::unexpected(remove.error());
    if (remove->value_or(false)) {
        if (!has_old) return std::unexpected(bad(kVpclipId, msg::kNotClipped));
        auto cleared = set_viewports(session, {target}, {ViewportEdit::Field::ClearClip, false});
        if (!cleared) return std::unexpected(cleared.error());
        auto drawing = session.doc_mut();
        if (!drawing) return std::unexpected(drawing.error());
        (*drawing)->remove_entity(old);
        return clip_result(target, std::nullopt);
    }

    Handle boundary;
    std::expected<Bounds2, EngineError> box = Bounds2{};
    auto object = p.opt_value("object");
    if (!object) return std::unexpected(object.error());
    auto points = kit::given_or_null(p, "points");
    if (!points) return std::unexpected(points.error());
    if (*object != nullptr) {
        auto h = curves::handle_value(**object);
        if (!h) return std::unexpected(bad(kVpclipId, msg::kObjectHandle));
        boundary = *h;
        box = check_boundary(kVpclipId, **current, *layout, boundary);
    } else if (*points != nullptr) {
        auto vertices = vertices_param(kVpclipId, p);
        if (!vertices) return std::unexpected(vertices.error());
        brivok_doc::entity::LwPolyline pl;
        pl.vertices = *vertices;
        pl.closed = true;
        if (!boundary_bounds(EntityKind(std::move(pl)))) return std::unexpected(bad(kVpclipId, msg::kPolygonNoArea));
        auto added = add_boundary(session, *layout, *vertices);
        if (!added) return std::unexpected(added.error());
        boundary = *added;
        auto now = session.doc();
        if (!now) return std::unexpected(now.error());
        box = check_boundary(kVpclipId, **now, *layout, boundary);
    } else {
        return std::unexpected(bad(kVpclipId, msg::kClipHow));
    }
    if (!box) return std::unexpected(box.error());

    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    const Viewport changed = clipped_to(vp, *box, boundary);
    auto done = (*drawing)->modify_entity(target, [&](brivok_doc::entity::Entity& ent) {
        if (auto* v = ent.kind.get_if<EntityKind::Type::Viewport>()) *v = changed;
    });
    if (!done) return std::unexpected(EngineError::from(done.error()));
    if (has_old && old != boundary) (*drawing)->remove_entity(old);
    return clip_result(target, boundary);
}

// VPCLIP through its run entry, with the parameters the prompts gave.
std::expected<Json, EngineError> vpclip_call(Session& session, const Json& params) {
    const CommandSpec* c = session.commands().find(kVpclipId);
    if (c == nullptr || c->run == nullptr) return std::unexpected(EngineError::unknown_command(std::string(kVpclipId)));
    return c->run(session, params);
}

class VpclipM final : public Interactive {
public:
    std::string name() const override { return "VPCLIP"; }

    Prompt prompt(const Session& session) const override {
        const Accept accept{.point = true, .enter = true};
        Prompt p;
        if (polygon_) {
            p = polygon_->prompt();
        } else if (!viewport_) {
            p = Prompt(std::string(msg::kSelectViewportToClip), accept);
        } else {
            std::vector<std::string> keywords{"Polygonal"};
            auto drawing = session.doc();
            auto e = drawing ? (*drawing)->entity(*viewport_) : nullptr;
            const auto* vp = e ? e->kind.get_if<EntityKind::Type::Viewport>() : nullptr;
            if (vp != nullptr && vp->clip) keywords.emplace_back("Delete");
            p = Prompt(std::string(msg::kSelectClippingObject), accept).kw(std::move(keywords)).with_default("Polygonal");
        }
        p.style = PromptStyle::OrColon;
        return p;
    }

    StepResult begin(Session& session) override {
        if (prompts::refuse_model_tab(session)) return Step::Done;
        auto state = session.state();
        auto drawing = session.doc();
        if (!drawing) return Step::Done;
        auto found = viewports_in(**drawing, *(*state)->layout, session.selection());
        if (!found.empty()) {
            viewport_ = found.front();
        } else if ((*state)->viewport) {
            viewport_ = (*state)->viewport;
        }
        if (viewport_) (*state)->viewport.reset();
        return Step::Continue;
    }

    StepResult input(Session& session, const Input& in) override {
        if (polygon_) return polygon_input(session, in);
        if (!viewport_) return choose_viewport(session, in);
        return choose_object(session, in);
    }

    void preview(const Session&, Vec2 cursor, std::vector<EntityKind>& out) const override {
        if (polygon_) polygon_->preview(cursor, out);
    }

private:
    StepResult choose_viewport(Session& session, const Input& in) {
        std::optional<Handle> found;
        if (in.is(Input::Kind::Point)) {
            found = viewport_at(session, in.where());
        } else if (in.is(Input::Kind::Handles)) {
            auto drawing = session.doc();
            auto state = session.state();
            if (drawing && state && (*state)->layout) {
                auto list = viewports_in(**drawing, *(*state)->layout, in.handle_list());
                if (!list.empty()) found = list.front();
            }
        } else if (in.is(Input::Kind::Enter)) {
            return Step::Done;
        } else {
            return Step::Continue;
        }
        if (!found) {
            session.echo(std::string(msg::kNoViewportThere));
            return Step::Continue;
        }
        viewport_ = found;
        return Step::Continue;
    }

    StepResult clip_by(Session& session, Handle object) {
        auto done = vpclip_call(session, Json{{"handle", viewport_->hex()}, {"object", object.hex()}});
        if (!done) return std::unexpected(done.error());
        return Step::Done;
    }

    StepResult choose_object(Session& session, const Input& in) {
        if (in.is(Input::Kind::Point)) {
            auto object = curves::pick_at(session, in.where());
            if (!object) {
                session.echo(std::string(msg::kNoObjectFound));
                return Step::Continue;
            }
            return clip_by(session, *object);
        }
        if (in.is(Input::Kind::Handles)) {
            if (in.handle_list().size() != 1) return Step::Continue;
            return clip_by(session, in.handle_list().front());
        }
        if (in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword)) {
            const std::string word = ascii::lower(unicode::trim(in.str()));
            if (word == "d" || word == "delete") {
                auto done = vpclip_call(session, Json{{"handle", viewport_->hex()}, {"delete", true}});
                if (!done) {
                    viewport_.reset();
                    return std::unexpected(done.error());
                }
                session.echo(std::string(msg::kClipDeleted));
                return Step::Done;
            }
            if (word == "p" || word == "polygonal") {
                polygon_.emplace();
                return Step::Continue;
            }
            return std::unexpected(kit::message(msg::kPointOrKeyword));
        }
        if (in.is(Input::Kind::Enter)) polygon_.emplace();
        return Step::Continue;
    }

    StepResult polygon_input(Session& session, const Input& in) {
        auto got = polygon_->input(in);
        if (!got) return std::unexpected(got.error());
        if (!*got) return Step::Continue;
        Json params = with(points_json(**got), "handle", Json(viewport_->hex()));
        polygon_.reset();
        auto done = vpclip_call(session, params);
        if (!done) {
            viewport_.reset();
            return std::unexpected(done.error());
        }
        return Step::Done;
    }

    std::optional<Handle> viewport_;
    std::optional<PolygonInput> polygon_;
};

}  // namespace

MachineResult vpclip_machine(Session&) { return std::make_unique<VpclipM>(); }

const kit::Register vpclip_commands{
    kit::Command("vpclip", "Clip Viewport", {.enabled = &has_doc, .undo = true})
        .menu({"Modify", "Clip", "Viewport"})
        .params(
            "{handle?: viewport (default: selected or active), object?: closed object | points?: [[x,y]…] + "
            "bulges?, delete?: bool, layout?}")
        .schema(kVpclipParams)
        .machine(&vpclip_machine)
        .run(&run_vpclip),
};

}  // namespace brivok_engine::cmd::layout
