// DIMCONSTRAINT and the seven commands of one dimension type.
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "constraints/edit.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/constraint/msg.hpp"
#include "engine/cmd/constraint/refs.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

using Tag = ConstraintKind::Tag;
using brivok_doc::constraint::DistAxis;
using EType = brivok_doc::entity::EntityKind::Type;
// Refusals of the fixed types carry this id too, since they share run_dc().
constexpr std::string_view kDimConstraintId = "dimconstraint";
// DcM reports this name even when it was started by one of the fixed types.
constexpr std::string_view kDimConstraintName = "DIMCONSTRAINT";

// Defined by exclusion: Linear, Aligned, Horizontal and Vertical pass, and so would a type added
// later unless it is listed here.
bool is_distance(DcType t) { return t != DcType::Angular && t != DcType::Radius && t != DcType::Diameter; }

std::string_view trimmed(std::string_view s) { return brivok_base::unicode::trim(s); }

// The dialogue runs through three stages, told apart by which members are set: no `type_` asks for
// the type, no `measured_` asks for picks, and a set `measured_` asks for the value. input() moves
// from one stage to the next and prompt() only reads the stage, so a new stage has to be added to
// both. A machine built with a type starts at the picks.
class DcM final : public Interactive {
public:
    explicit DcM(std::optional<DcType> type) : type_(type) {}

    std::string name() const override { return std::string(kDimConstraintName); }

    Prompt prompt(const Session&) const override {
        const Accept pick{.point = true, .enter = true};
        if (measured_) {
            // The default shown is formatted from the same number that commit() takes on Enter, so
            // what the user accepts is what gets stored.
            return Prompt("Enter dimension value or [name=expression]", Accept{.text = true, .enter = true})
                .with_default(brivok_constraints::format_value(measured_->second))
                .whole_line();
        }
        if (!type_) {
            Prompt p = Prompt("Select a dimension constraint type", Accept{.text = true, .enter = true})
                           .kw({"LInear", "Horizontal", "Vertical", "ALigned", "ANgular", "Radius", "Diameter"})
                           .with_default("ALigned");
            p.style = PromptStyle::Or;
            return p;
        }
        // Linear, Aligned, Horizontal and Vertical leave this switch and share the prompts below
        // it.
        switch (*type_) {
            case DcType::Radius: case DcType::Diameter: return Prompt("Select arc or circle", pick);
            case DcType::Angular:
                return Prompt(refs_.empty() ? "Select first line or arc" : "Select second line", pick);
            default: break;
        }
        if (!points_) {
            Prompt p = Prompt("Select object", pick).kw({"Points"});
            p.style = PromptStyle::Or;
            return p;
        }
        return Prompt(refs_.empty() ? "Specify first constraint point" : "Specify second constraint point", pick);
    }

    StepResult input(Session& session, const Input& in) override {
        const bool worded = in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text);
        // Enter takes Aligned, matching the default in the prompt. A word that names no type
        // leaves `type_` empty, so the prompt still asks for it. Other input, such as a point, is
        // ignored.
        if (!type_) {
            if (in.is(Input::Kind::Enter)) {
                type_ = DcType::Aligned;
            } else if (worded) {
                type_ = dc_from_name(in.str());
                if (!type_) return std::unexpected(kit::message(msg::kInvalidKeyword));
            }
            return Step::Continue;
        }
        if (measured_) {
            // No text at all stands for the measured value. Typed text goes on as it is and is
            // split in commit().
            if (in.is(Input::Kind::Enter)) return commit(session, std::nullopt);
            if (worded) return commit(session, in.str());
            return Step::Continue;
        }
        if (in.is_keyword("Points")) {
            // From here on a distance type needs two point references instead of one line, both in
            // what resolve() is asked for and in the completeness test.
            points_ = true;
            return Step::Continue;
        }
        // Enter during the picks ends the command without adding anything, even when a first
        // reference is already held.
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        if (!session.has_document()) return std::unexpected(EngineError::no_document());
        auto hit = curves::pick_at(session, in.where());
        // A pick that hits nothing is reported and changes no state, so the same pick is asked for
        // again.
        if (!hit) {
            session.echo(std::string(msg::kInvalidSelection));
            return Step::Continue;
        }
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        const brivok_doc::Drawing& drawing = **doc;
        Want want = Want::Line;
        bool arc = false;
        if (*type_ == DcType::Radius || *type_ == DcType::Diameter) {
            want = Want::Curve;
        } else if (*type_ == DcType::Angular) {
            auto e = drawing.entity(*hit);
            // An arc counts only as the first pick of an angular constraint, where it is enough
            // alone. After a first line the second pick must resolve to a line.
            arc = refs_.empty() && e && e->kind.type() == EType::Arc;
            want = arc ? Want::Curve : Want::Line;
        } else if (points_) {
            want = Want::Point;
        }
        auto ref = resolve(drawing, *hit, Hint{in.where()}, want, pick_tolerance(session));
        // The refusal comes before push_back, so a reference picked earlier is kept and only this
        // pick has to be repeated.
        if (!ref) return std::unexpected(kit::message(ref.error()));
        refs_.push_back(*ref);
        // One reference completes a radius, a diameter, an arc's angle and a distance along a
        // line. Two are needed for an angle between lines and for a distance between points. For
        // example, Aligned is complete after one pick, but after `Points` it goes on until
        // refs_.size() is 2.
        const bool complete = *type_ == DcType::Radius || *type_ == DcType::Diameter || arc ||
                              (is_distance(*type_) && !points_) || refs_.size() >= 2;
        if (!complete) return Step::Continue;
        return picked(session);
    }

    StepResult begin(Session&) override { return Step::Continue; }

private:
    // Measures the complete references; a failed measurement starts the picking again.
    StepResult picked(Session& session) {
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        // Linear is settled as horizontal or vertical here, from the picked geometry, so the kind
        // measured is also the kind stored later.
        const ConstraintKind kind = dc_kind(**doc, *type_, refs_);
        auto value = brivok_constraints::measure(**doc, kind, refs_);
        if (!value) {
            // Without this the old references would stay in front of the new picks, and the next
            // pick would be measured together with them.
            refs_.clear();
            return std::unexpected(kit::message(value.error()));
        }
        // Setting this ends the picking: prompt() and input() now deal with the value.
        measured_ = std::pair{kind, *value};
        return Step::Continue;
    }

    // Adds the constraint from the typed "value", "expression" or "name=expression"; ends the
    // command whatever the outcome.
    StepResult commit(Session& session, std::optional<std::string_view> typed) {
        std::string name;
        std::string expr;
        const std::string_view text = typed ? trimmed(*typed) : std::string_view();
        // Blank text counts like Enter. The first '=' splits the rest, and both sides are trimmed:
        // "w = 2*h" gives the name "w" and the expression "2*h", while "2*h" alone gives an
        // expression and an empty name.
        if (text.empty()) {
            expr = brivok_constraints::format_value(measured_->second);
        } else if (auto eq = text.find('='); eq != std::string_view::npos) {
            name = trimmed(text.substr(0, eq));
            expr = trimmed(text.substr(eq + 1));
        } else {
            expr = text;
        }
        // The id 0 is a placeholder; the number to use afterwards is the one add_constraint()
        // returns. `refs_`, `name` and `expr` are moved from here, so the machine cannot go on to
        // another pick, and both outcomes end in Step::Done.
        auto id = add_constraint(session, Constraint{0, measured_->first, std::move(refs_), std::move(name), std::move(expr)});
        if (id) {
            auto doc = session.doc();
            // The echo reads the constraint back from the document, because the local name and
            // expression have been moved away.
            auto it = std::ranges::find_if((*doc)->constraints, [&](const auto& c) { return c->id == *id; });
            if (it != (*doc)->constraints.end()) {
                session.echo(msg::dc_set((*it)->name, (*it)->expr));
            }
        } else {
            // Echoed rather than returned as an error, so that the command still reaches the lines
            // below and ends.
            session.echo(id.error().text());
        }
        session.set_selection({});
        return Step::Done;
    }

    // In the order of the picks. It is emptied when a measurement fails and moved into the
    // constraint by commit().
    std::vector<GeomRef> refs_;
    // The settled kind and its measured value. Being set is also the mark that the picking is
    // over, and commit() relies on it without a test of its own.
    std::optional<std::pair<ConstraintKind, double>> measured_;
    bool points_ = false;
    // Empty until the user names a type; a machine for a fixed type has it from the start.
    std::optional<DcType> type_;
};

}  // namespace

// Command names work as well as plain type names: "dcradius" loses its "dc" and matches "radius".
// No entry of the table begins with "dc", so the stripping cannot damage a plain name.
std::optional<DcType> dc_from_name(std::string_view text) {
    std::string_view t = trimmed(text);
    while (t.starts_with("dc")) t.remove_prefix(2);
    // Several words may lead to one type: "distance" gives Aligned, "angle" gives Angular and
    // "radial" gives Radius.
    static constexpr std::pair<std::string_view, DcType> kNames[] = {
        {"linear", DcType::Linear},     {"aligned", DcType::Aligned}, {"distance", DcType::Aligned},
        {"horizontal", DcType::Horizontal}, {"vertical", DcType::Vertical}, {"angle", DcType::Angular},
        {"angular", DcType::Angular},   {"radius", DcType::Radius},   {"radial", DcType::Radius},
        {"diameter", DcType::Diameter},
    };
    for (const auto& [name, type] : kNames) {
        if (brivok_base::ascii::iequals(t, name)) return type;
    }
    return std::nullopt;
}

// Linear alone depends on the drawing and the references; the other types map straight to their
// kind. Callers therefore resolve the references first. The kind returned for Linear is an
// ordinary horizontal or vertical distance, so nothing later can tell that Linear was asked for.
ConstraintKind dc_kind(const brivok_doc::Drawing& drawing, DcType type, std::span<const GeomRef> refs) {
    switch (type) {
        case DcType::Aligned: return ConstraintKind::distance(DistAxis::Aligned);
        case DcType::Horizontal: return ConstraintKind::distance(DistAxis::Horizontal);
        case DcType::Vertical: return ConstraintKind::distance(DistAxis::Vertical);
        case DcType::Angular: return ConstraintKind(Tag::Angular);
        case DcType::Radius: return ConstraintKind(Tag::Radius);
        case DcType::Diameter: return ConstraintKind(Tag::Diameter);
        case DcType::Linear: break;
    }
    // Magnitudes are compared, so the direction between the references does not matter. An axis
    // that cannot be measured counts as 0 and loses to one that has an extent.
    auto extent = [&](DistAxis axis) {
        auto v = brivok_constraints::measure(drawing, ConstraintKind::distance(axis), refs);
        return v ? std::abs(*v) : 0.0;
    };
    const double h = extent(DistAxis::Horizontal);
    const double v = extent(DistAxis::Vertical);
    // The longer extent wins and a tie goes to horizontal: 30 across and -40 up compare as 30 and
    // 40 and give Vertical, while 5 and 5 give Horizontal. If neither axis can be measured, 0
    // against 0 gives Horizontal too.
    return ConstraintKind::distance(h >= v ? DistAxis::Horizontal : DistAxis::Vertical);
}

namespace {

// One schema for DIMCONSTRAINT and the fixed types (which have no `type`).
constexpr kit::Param kDimconstraintParams[] = {
    // The row shows `type` as required; a call without it makes an aligned constraint.
    kit::text("type").unlisted(),
    kit::object_handle("h1").required().bare_refusal(),
    kit::value("p1"),
    kit::object_handle("h2"),
    kit::value("p2"),
    kit::text("expr"),
    // The row joins it to `expr` as `expr? | value?`.
    kit::number("value").unlisted(),
    kit::text("name"),
};
// Drops the first entry, so `type` must stay at the head of the table above.
constexpr std::span<const kit::Param> kDcParams = std::span(kDimconstraintParams).subspan(1);

// Runs in three steps: read the objects and hints, turn them into references of the sort the type
// needs, then read the value and name and add the constraint. The document is changed only by
// add_constraint(), so a refusal before that leaves it alone.
std::expected<kit::Answer, EngineError> run_dc(Session& session, const kit::Params& p, DcType type) {
    if (!p.has("h1")) return std::unexpected(bad(kDimConstraintId, msg::kH1Required));
    auto h1 = p.object_handle("h1");
    if (!h1) return std::unexpected(bad(kDimConstraintId, msg::kH1Required));
    auto p1_value = p.opt_value("p1");
    if (!p1_value) return std::unexpected(p1_value.error());
    auto p1 = hint_value(kDimConstraintId, "p1", *p1_value);
    if (!p1) return std::unexpected(p1.error());
    auto p2_value = p.opt_value("p2");
    if (!p2_value) return std::unexpected(p2_value.error());
    auto p2 = hint_value(kDimConstraintId, "p2", *p2_value);
    if (!p2) return std::unexpected(p2.error());
    auto h2_read = p.opt_object_handle("h2");
    if (!h2_read) return std::unexpected(bad(kDimConstraintId, msg::not_an_object("h2")));
    const std::optional<Handle> h2 = *h2_read;
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& drawing = **doc;
    const double tol = pick_tolerance(session);

    // Monostate is the hint of a missing `p2`. It has to be told from a given one, because `p2`
    // without `h2` asks for a second point on the first object.
    const bool no_p2 = std::holds_alternative<std::monostate>(*p2);
    // For each reference to be made: the object, the hint where on it, and the sort of geometry
    // wanted. The order here becomes the order of `refs`.
    std::vector<std::pair<Handle, std::pair<Hint, Want>>> wanted;
    // One curve is enough, and a given `h2` is not used for a radius or diameter. An angle with
    // `h1` alone is taken as the angle of an arc.
    if (type == DcType::Radius || type == DcType::Diameter || (type == DcType::Angular && !h2)) {
        wanted = {{*h1, {*p1, Want::Curve}}};
    } else if (type == DcType::Angular) {
        wanted = {{*h1, {*p1, Want::Line}}, {*h2, {*p2, Want::Line}}};
    } else if (!h2 && no_p2) {
        // With neither `h2` nor `p2` the distance is that of a line of the first object, like a
        // single pick in the dialogue.
        wanted = {{*h1, {*p1, Want::Line}}};
    } else {
        Hint second = *p2;
        // When both handles name one object and `p2` is missing, the second reference goes to the
        // object's end, as otherwise it would have no hint to set it apart from the first.
        if (h2 && *h2 == *h1 && no_p2) second = Sub::of(Sub::Kind::End);
        const Sub* sub = std::get_if<Sub>(&second);
        // An aligned distance may run from a point to a line, which is asked for by a `p2` naming
        // the whole object or a segment. Horizontal, Vertical and Linear take a point there
        // whatever the hint says.
        const bool to_line =
            type == DcType::Aligned && sub != nullptr && (sub->kind == Sub::Kind::Whole || sub->kind == Sub::Kind::Segment);
        // `p2` without `h2` falls back to the first object: `h1` = A, `p1` = "start", `p2` = "end"
        // measures between the two ends of A.
        wanted = {{*h1, {*p1, Want::Point}}, {h2.value_or(*h1), {second, to_line ? Want::Line : Want::Point}}};
    }
    std::vector<GeomRef> refs;
    for (const auto& [h, how] : wanted) {
        auto r = resolve(drawing, h, how.first, how.second, tol);
        // The first reference that cannot be resolved refuses the whole call; nothing has been
        // added yet.
        if (!r) return std::unexpected(bad(kDimConstraintId, r.error()));
        refs.push_back(*r);
    }
    const ConstraintKind kind = dc_kind(drawing, type, refs);

    // `expr` wins over `value`; each is refused when present and not of its type.
    auto expr_read = p.opt_text("expr");
    if (!expr_read) return std::unexpected(expr_read.error());
    auto value = p.opt_number("value");
    if (!value) return std::unexpected(value.error());
    auto name_read = p.opt_text("name");
    if (!name_read) return std::unexpected(name_read.error());
    std::string expr;
    // The test is for presence, so an `expr` that is blank after trimming still wins over `value`.
    // With neither given, the expression goes to add_constraint() empty.
    if (*expr_read) {
        expr = trimmed(**expr_read);
    } else if (*value) {
        expr = brivok_constraints::format_value(**value);
    }
    std::string name = *name_read ? std::string(trimmed(**name_read)) : std::string();
    auto id = add_constraint(session, Constraint{0, kind, std::move(refs), std::move(name), std::move(expr)});
    if (!id) return std::unexpected(id.error());
    // The session is asked again because `doc` was obtained before the constraint was added, and
    // the answer has to describe the new one.
    auto after = session.doc();
    if (!after) return std::unexpected(after.error());
    kit::Answer a = kit::Answer::object();
    set_constraint(a, **after, *id);
    return a;
}

// A missing `type` means aligned, the same default as in the dialogue. The names go through
// dc_from_name() like typed ones, so "radial" or "dcradius" is accepted here too, and a refusal
// quotes the text as it was given.
std::expected<kit::Answer, EngineError> run_dimconstraint(Session& session, const kit::Params& p) {
    auto given = p.opt_text("type");
    if (!given) return std::unexpected(given.error());
    const std::string text = given->value_or("aligned");
    auto type = dc_from_name(text);
    if (!type) return std::unexpected(bad(kDimConstraintId, msg::unknown_dc_type(text)));
    return run_dc(session, p, *type);
}

}  // namespace

// An empty type makes the machine ask for one first; this is how DIMCONSTRAINT differs from the
// fixed types.
MachineResult dc_machine(Session&, std::optional<DcType> type) { return std::make_unique<DcM>(type); }

namespace {

// The type is a template argument because the row takes a plain function with no room for it. Each
// instance is a separate function that passes its type on to run_dc().
template <DcType T>
std::expected<kit::Answer, EngineError> run_dc_of(Session& session, const kit::Params& p) {
    return run_dc(session, p, T);
}
template <DcType T>
MachineResult dc_machine_of(Session& session) {
    return dc_machine(session, T);
}
MachineResult dimconstraint_machine(Session& session) { return dc_machine(session, std::nullopt); }

constexpr std::string_view kDcRowParams = "{h1, p1?, h2?, p2?, expr? | value?, name?}";

// Builds a row for a fixed type. Its schema is the one without `type`, since T already settles
// that, and the same T goes to both the machine and the run function so that the dialogue and the
// direct call agree.
template <DcType T>
kit::Command dc_row(std::string_view id, std::string_view label, bool in_menu) {
    kit::Command row(id, label, kRowDefaults);
    if (in_menu) row.menu({"Tools", "Parametric", "Dimensional Constraints", label});
    row.params(kDcRowParams).schema(kDcParams).machine(&dc_machine_of<T>).run(&run_dc_of<T>);
    return row;
}

}  // namespace

const kit::Register dimconstraint_commands{
    kit::Command("dimconstraint", "Dimensional Constraint", kRowDefaults)
        .aliases({"dcon"})
        .params(
            "{type: linear|aligned|horizontal|vertical|angular|radius|diameter, h1, p1?, h2?, p2?, expr? | value?, "
            "name?}")
        .schema(kDimconstraintParams)
        .machine(&dimconstraint_machine)
        .run(&run_dimconstraint),
    dc_row<DcType::Aligned>("dcaligned", "Aligned", true),
    dc_row<DcType::Horizontal>("dchorizontal", "Horizontal", true),
    dc_row<DcType::Vertical>("dcvertical", "Vertical", true),
    dc_row<DcType::Angular>("dcangular", "Angular", true),
    dc_row<DcType::Radius>("dcradius", "Radius", true),
    dc_row<DcType::Diameter>("dcdiameter", "Diameter", true),
    dc_row<DcType::Linear>("dclinear", "Linear", false),
};

}  // namespace brivok_engine::cmd::constraints
