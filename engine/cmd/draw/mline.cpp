// MLINE: one multiline along the given points, with a style, a scale and a justification. The
// typed face keeps the multiline out of the drawing until it is finished and shows it in the
// preview; its settings go to CMLJUST, CMLSCALE and CMLSTYLE at once, so the next multiline
// starts from them. Also the helpers the multiline commands share and the multiline explosion.
#include "engine/cmd/draw/mline.hpp"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/explode.hpp"
#include "engine/cmd/kit/object_edit.hpp"
#include "engine/command.hpp"
#include "engine/interactive.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::draw2 {

namespace mline {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = draw::msg;
namespace ascii = brivok_base::ascii;
using brivok_geom::Vec2;
using kit::message;

}  // namespace

std::optional<MLineJust> just_of(std::string_view text) {
    const std::string t = ascii::lower(ascii::trim(text));
    if (t == "top" || t == "t") return MLineJust::Top;
    if (t == "zero" || t == "z") return MLineJust::Zero;
    if (t == "bottom" || t == "b") return MLineJust::Bottom;
    return std::nullopt;
}

std::string_view just_name(MLineJust j) {
    switch (j) {
        case MLineJust::Zero: return "Zero";
        case MLineJust::Bottom: return "Bottom";
        default: return "Top";
    }
}

std::pair<MLineJust, double> mline_defaults(const Session& session) {
    auto doc = session.doc();
    if (!doc) return {MLineJust::Top, 1.0};
    const auto& header = (*doc)->header;
    const double fallback = header.is_metric() ? 20.0 : 1.0;
    // A text CMLSCALE reads as a number; points, unreadable texts and non-finite values fall back.
    const double scale = header.f64("CMLSCALE", fallback);
    const std::int64_t code = header.i64("CMLJUST", 0);
    const MLineJust just = code == 1 ? MLineJust::Zero : code == 2 ? MLineJust::Bottom : MLineJust::Top;
    return {just, scale};
}

std::expected<MLineStyle, EngineError> style_named(const Session& session, std::string_view name) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(EngineError::no_document());
    if (const MLineStyle* s = (*doc)->mline_style(name)) return *s;
    const std::string_view trimmed = brivok_base::unicode::trim(name);
    return std::unexpected(message(fmt::format(msg::kNoMlineStyle, brivok_base::quote::text(trimmed))));
}

std::expected<MLine, EngineError> mline_of(const Session& session, Handle handle) {
    auto e = curves::entity(session, handle);
    if (!e) return std::unexpected(e.error());
    const auto* m = e->kind.get_if<ent::EntityKind::Type::MLine>();
    if (m == nullptr) return std::unexpected(message(msg::kSelectMultiline));
    return *m;
}

std::expected<void, EngineError> store(Session& session, Handle handle, MLine record) {
    return kit::set_kind(session, handle, ent::EntityKind(std::move(record)));
}

std::vector<ent::Entity> explode(const ent::Entity& entity, const MLine& record) {
    using brivok_color::Color;
    const auto g = record.geometry();
    const auto& elements = record.def.elements;
    // The pieces stand where the multiline is: at the height of its path.
    const double z = record.vertices.empty() ? 0.0 : record.vertices.front().p.z;
    std::vector<ent::Entity> out;
    out.reserve(g.lines.size() + g.extras.size());
    for (const auto& piece : g.lines) {
        ent::Common common = entity.common;
        if (piece.element < elements.size()) {
            const auto& el = elements[piece.element];
            if (el.color.kind() == Color::Kind::Index || el.color.kind() == Color::Kind::True) common.color = el.color;
            const std::string_view lt = ascii::trim(el.linetype);
            if (!lt.empty() && !ascii::iequals(lt, "ByLayer") && !ascii::iequals(lt, "ByBlock")) {
                common.linetype = el.linetype;
            }
        }
        out.push_back({Handle(0), std::move(common), ent::Line{piece.start.to3(z), piece.end.to3(z)}});
    }
    for (const auto& s : g.extras) {
        if (const auto* l = s.as_line()) {
            out.push_back({Handle(0), entity.common, ent::Line{l->a.to3(z), l->b.to3(z)}});
        } else {
            const auto& a = s.as_arc()->arc;
            out.push_back({Handle(0), entity.common, ent::Arc{a.center.to3(z), a.radius, a.start, a.end}});
        }
    }
    return out;
}

namespace {

// EXPLODE's slot. A multiline that gives no pieces at all (fewer than two vertices) stays as it
// is rather than vanish.
std::optional<std::vector<ent::Entity>> explode_slot(const brivok_doc::Drawing&, const ent::Entity& e) {
    const auto* m = e.kind.get_if<ent::EntityKind::Type::MLine>();
    if (m == nullptr) return std::nullopt;
    auto pieces = explode(e, *m);
    if (pieces.empty()) return std::nullopt;
    return pieces;
}

std::expected<Handle, EngineError> add(Session& session, const MLineStyle& style, const std::vector<Vec2>& points,
                                       bool closed, MLineJust just, double scale) {
    return session.add_entity(MLine::make(style, points, closed && points.size() > 2, just, scale));
}

}  // namespace

}  // namespace mline

namespace {

constexpr kit::Param kMlineParams[] = {
    kit::points("points").required().refused_as(draw::msg::kMlinePoints),
    kit::number("scale"),
    kit::text("justification").refused_as(draw::msg::kMlineJustification),
    kit::text("style"),
    kit::boolean("closed"),
};

// {points, scale?, justification?, style?, closed?} -> {"handle"}
std::expected<kit::Answer, EngineError> run_mline(Session& session, const kit::Params& p) {
    namespace msg = draw::msg;
    using namespace mline;
    const auto given = p.points("points");
    if (!given) return std::unexpected(given.error());
    const std::vector<Vec2> points = distinct_points(*given);
    if (points.size() < 2 || points.size() > kMaxVertices) return std::unexpected(p.bad(msg::kMlineDistinct));
    auto [just, scale] = mline_defaults(session);
    auto j = p.opt_text("justification");
    if (!j) return std::unexpected(j.error());
    if (*j) {
        const auto parsed = just_of(**j);
        if (!parsed) return std::unexpected(p.refuse("justification"));
        just = *parsed;
    }
    auto s = p.opt_number("scale");
    if (!s) return std::unexpected(s.error());
    if (*s) scale = **s;
    if (!(std::fabs(scale) <= 1e12)) return std::unexpected(p.bad(msg::kMlineScaleRange));
    auto name = p.opt_text("style");
    if (!name) return std::unexpected(name.error());
    MLineStyle style;
    if (*name) {
        auto found = style_named(session, **name);
        if (!found) return std::unexpected(found.error());
        style = std::move(*found);
    } else {
        auto doc = session.doc();
        if (!doc) return std::unexpected(EngineError::no_document());
        style = (*doc)->current_mline_style();
    }
    auto closed = p.opt_boolean("closed");
    if (!closed) return std::unexpected(closed.error());
    auto h = mline::add(session, style, points, closed->value_or(false), just, scale);
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}

}  // namespace

namespace {

namespace ent = brivok_doc::entity;
namespace msg = draw::msg;
using kit::message;
using mline::MLine;
using mline::MLineJust;
using mline::MLineStyle;

class MlineM final : public Interactive {
public:
    explicit MlineM(const Session& session) {
        std::tie(just_, scale_) = mline::mline_defaults(session);
        if (auto doc = session.doc()) style_ = (*doc)->current_mline_style();
    }

    std::string name() const override { return "MLINE"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    StepResult begin(Session& session) override {
        echo_settings(session);
        return Step::Continue;
    }
    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override;

private:
    enum class Ask : std::uint8_t { Points, Justification, Scale, Style };

    void echo_settings(Session& session) const {
        session.echo(fmt::format(msg::kMlineSettings, mline::just_name(just_), scale_, style_.name));
    }
    StepResult back_to_points(Session& session) {
        ask_ = Ask::Points;
        echo_settings(session);
        return Step::Continue;
    }
    StepResult finish(Session& session, bool closed);
    StepResult points_input(Session& session, const Input& in);
    StepResult justification_input(Session& session, const Input& in);
    StepResult scale_input(Session& session, const Input& in);
    StepResult style_input(Session& session, const Input& in);

    std::vector<Vec2> points_;
    MLineStyle style_;
    double scale_ = 1.0;
    MLineJust just_ = MLineJust::Top;
    Ask ask_ = Ask::Points;
};

Prompt MlineM::prompt(const Session&) const {
    Prompt p;
    switch (ask_) {
        case Ask::Points:
            if (points_.empty()) {
                p = Prompt("Specify start point", Accept{.point = true, .enter = true});
                p.keywords = {"Justification", "Scale", "STyle"};
            } else {
                p = Prompt("Specify next point", Accept{.point = true, .enter = true});
                p.keywords = points_.size() >= 3 ? std::vector<std::string>{"Close", "Undo"}
                                                 : std::vector<std::string>{"Undo"};
                p.base = points_.back();
            }
            break;
        case Ask::Justification:
            p = Prompt("Enter justification type", Accept{.enter = true});
            p.keywords = {"Top", "Zero", "Bottom"};
            p.default_answer = brivok_base::ascii::lower(mline::just_name(just_));
            break;
        case Ask::Scale:
            p = Prompt("Enter mline scale", Accept{.number = true, .enter = true});
            p.default_answer = fmt::format("{:.2f}", scale_);
            break;
        case Ask::Style:
            p = Prompt("Enter mline style name or [?]", Accept{.text = true, .enter = true});
            p.default_answer = style_.name;
            break;
    }
    p.style = PromptStyle::Or;
    return p;
}

StepResult MlineM::finish(Session& session, bool closed) {
    if (points_.size() < 2) return Step::Done;
    auto h = mline::add(session, style_, points_, closed, just_, scale_);
    if (!h) return std::unexpected(h.error());
    return Step::Done;
}

StepResult MlineM::points_input(Session& session, const Input& in) {
    switch (in.kind()) {
        case Input::Kind::Point: {
            const Vec2 p = in.where();
            if ((!points_.empty() && points_.back().dist(p) <= 1e-12) || points_.size() >= mline::kMaxVertices) {
                return Step::Continue;
            }
            points_.push_back(p);
            return Step::Continue;
        }
        case Input::Kind::Keyword:
            if (in.str() == "Undo") {
                if (!points_.empty()) points_.pop_back();
                if (!points_.empty()) session.set_last_point(points_.back());
            } else if (in.str() == "Justification") {
                ask_ = Ask::Justification;
            } else if (in.str() == "Scale") {
                ask_ = Ask::Scale;
            } else if (in.str() == "STyle") {
                ask_ = Ask::Style;
            } else if (in.str() == "Close" && points_.size() >= 3) {
                return finish(session, true);
            }
            return Step::Continue;
        case Input::Kind::Enter:
            if (points_.size() < 2) return Step::Cancel;
            return finish(session, false);
        default: return Step::Continue;
    }
}

StepResult MlineM::justification_input(Session& session, const Input& in) {
    if (!in.is(Input::Kind::Keyword) && !in.is(Input::Kind::Text)) return back_to_points(session);
    const auto j = mline::just_of(in.str());
    if (!j) return std::unexpected(message(msg::kEnterJustification));
    just_ = *j;
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    (*drawing)->header.set_i64("CMLJUST", static_cast<std::int64_t>(*j));
    return back_to_points(session);
}

StepResult MlineM::scale_input(Session& session, const Input& in) {
    if (!in.is(Input::Kind::Text)) return back_to_points(session);
    const auto v = units::parse_distance(in.str());
    if (!v || !(std::fabs(*v) <= 1e12)) return std::unexpected(message(msg::kRequiresNumber));
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    (*drawing)->header.set_f64("CMLSCALE", *v);
    scale_ = *v;
    return back_to_points(session);
}

StepResult MlineM::style_input(Session& session, const Input& in) {
    if (!in.is(Input::Kind::Keyword) && !in.is(Input::Kind::Text)) return back_to_points(session);
    const std::string_view name = brivok_base::ascii::trim(in.str());
    if (name.empty()) return back_to_points(session);
    if (name == "?") {
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        std::string names;
        for (const auto& s : (*doc)->mline_styles) {
            if (!names.empty()) names += ", ";
            names += s.name;
        }
        session.echo(fmt::format(msg::kLoadedMlineStyles, names));
        return Step::Continue;
    }
    auto found = mline::style_named(session, name);
    if (!found) return std::unexpected(found.error());
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    (*drawing)->header.set_str("CMLSTYLE", found->name);
    style_ = std::move(*found);
    return back_to_points(session);
}

StepResult MlineM::input(Session& session, const Input& in) {
    switch (ask_) {
        case Ask::Justification: return justification_input(session, in);
        case Ask::Scale: return scale_input(session, in);
        case Ask::Style: return style_input(session, in);
        default: return points_input(session, in);
    }
}

void MlineM::preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    if (ask_ != Ask::Points || points_.empty()) return;
    std::vector<Vec2> band = points_;
    if (band.back().dist(cursor) > 1e-12) band.push_back(cursor);
    if (band.size() < 2) return;
    out.push_back(MLine::make(style_, band, false, just_, scale_));
}

}  // namespace

MachineResult mline_machine(Session& session) { return std::make_unique<MlineM>(session); }

const kit::Register mline_commands{
    kit::Command("mline", "Multiline", draw::kRowDefaults)
        .menu({"Draw", "Multiline"})
        .aliases({"ml"})
        .params("{points, scale?, justification?: top|zero|bottom, style?, closed?} \u2192 {handle}")
        .schema(kMlineParams)
        .machine(&mline_machine)
        .run(&run_mline),
};

void install() { kit::set_mline_explode(&mline::explode_slot); }

}  // namespace brivok_engine::cmd::draw2
