// The typed VPCLIP: a viewport, then a closed object, a polygon or Delete; each ends in VPCLIP
// run with the parameters the prompts gave.
#include <optional>
#include <string>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/cmd/layout/viewports/polygon_input.hpp"
#include "engine/cmd/layout/viewports/viewports.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layout {

namespace {

namespace vpclip_ascii = brivok_base::ascii;
namespace vpclip_unicode = brivok_base::unicode;

// VPCLIP through its run entry, with the parameters the prompts gave.
std::expected<Json, EngineError> vpclip_call(Session& session, const Json& params) {
    // `run_vpclip` is local to its own source file, so it is reached through the command table by
    // its id. A missing entry and an entry without a run function give the same error.
    const CommandSpec* c = session.commands().find("vpclip");
    if (c == nullptr || c->run == nullptr) return std::unexpected(EngineError::unknown_command("vpclip"));
    return c->run(session, params);
}

// The two optionals are the whole state. With `polygon_` set, input draws the boundary; otherwise
// an empty `viewport_` means a viewport is still to be chosen, and a set one means the clipping
// object is. `prompt` and `input` test them in the same order, which keeps the question shown and
// the handler that answers it in step.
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
            // Delete is offered when the viewport's record carries a clip. The record is looked up
            // at each prompt, so the keywords follow the drawing as it is now.
            if (vp != nullptr && vp->clip) keywords.emplace_back("Delete");
            // The default shown has to match `choose_object`, where Enter starts a polygon.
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
        // A selected viewport takes precedence over the active one, and the first is used if
        // several are selected. With neither, `viewport_` stays empty and the first prompt asks
        // for one.
        auto found = viewports_in(**drawing, *(*state)->layout, session.selection());
        if (!found.empty()) {
            viewport_ = found.front();
        } else if ((*state)->viewport) {
            viewport_ = (*state)->viewport;
        }
        // The active viewport is cleared once its handle is held in `viewport_`, so the picks that
        // follow are not made through it. The order matters: resetting first would lose the
        // handle.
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
    // Accepts a pick or handed-over handles, of which the first viewport of the layout counts. A
    // miss is echoed and the question stays, Enter ends the command without a change, and other
    // input is ignored.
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

    // Needs `viewport_` to be set. A refused object leaves it set, so another object can be tried
    // for the same viewport, whereas a failed Delete or polygon clears it.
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
            // A boundary is a single object, so an empty list or one with several handles is
            // passed over and the question stays.
            if (in.handle_list().size() != 1) return Step::Continue;
            return clip_by(session, in.handle_list().front());
        }
        if (in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword)) {
            // Keywords and typed text share this path, so " D " becomes "d" and matches in the
            // same way as the Delete keyword.
            const std::string word = vpclip_ascii::lower(vpclip_unicode::trim(in.str()));
            // The word is taken even if the prompt did not offer Delete; for a viewport without a
            // clip the run entry then returns its error.
            if (word == "d" || word == "delete") {
                auto done = vpclip_call(session, Json{{"handle", viewport_->hex()}, {"delete", true}});
                if (!done) {
                    // Without a viewport, the next input goes back to choosing one.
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
        // Enter takes the default, Polygonal. Input of a kind not handled above leaves the
        // question as it is.
        if (in.is(Input::Kind::Enter)) polygon_.emplace();
        return Step::Continue;
    }

    // The polygon input has three outcomes: an error, which is passed on with the polygon kept; no
    // result yet, which asks for more; or finished points, which go to the run entry.
    StepResult polygon_input(Session& session, const Input& in) {
        auto got = polygon_->input(in);
        if (!got) return std::unexpected(got.error());
        if (!*got) {
            // Input other than a point, such as a keyword, can also move the polygon's end, so the
            // session's last point is set to it here.
            if (auto end = polygon_->end(); end && !in.is(Input::Kind::Point)) session.set_last_point(*end);
            return Step::Continue;
        }
        Json params = with(points_json(**got), "handle", Json(viewport_->hex()));
        // Drawing is over whether or not the call succeeds. After a failure the viewport is
        // dropped too, so the command starts again from its first question instead of continuing a
        // used-up polygon.
        polygon_.reset();
        auto done = vpclip_call(session, params);
        if (!done) {
            viewport_.reset();
            return std::unexpected(done.error());
        }
        return Step::Done;
    }

    // Set by `begin` or `choose_viewport`, and cleared when a Delete or polygon call fails.
    std::optional<Handle> viewport_;
    // Holds a value just while a polygon is being drawn, and that alone sends input and preview to
    // it.
    std::optional<PolygonInput> polygon_;
};

}  // namespace

MachineResult vpclip_machine(Session&) { return std::make_unique<VpclipM>(); }

}  // namespace brivok_engine::cmd::layout
