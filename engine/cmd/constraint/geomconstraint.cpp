// GEOMCONSTRAINT and the twelve commands of one geometric constraint kind.
#include <memory>
#include <optional>
#include <utility>
#include <vector>


#include "doc/drawing.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/constraint/msg.hpp"
#include "engine/cmd/constraint/refs.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

using Tag = ConstraintKind::Tag;
// Used in the refusals of the fixed kinds as well, since they share gc_run().
constexpr std::string_view kGeomConstraintId = "geomconstraint";
constexpr std::string_view kGeomConstraintName = "GEOMCONSTRAINT";

// Collects picks for one kind until enough() is reached, then resolves them together and adds the
// constraint. A pick is checked only for hitting an object; whether the objects suit the kind
// shows at the end. The command ends after that one attempt, whether or not it succeeded.
class GcM final : public Interactive {
public:
    explicit GcM(ConstraintKind kind) : kind_(kind) {}

    std::string name() const override { return std::string(kGeomConstraintName); }

    Prompt prompt(const Session&) const override {
        const Accept accept{.point = true, .enter = true};
        const std::size_t n = picks_.size();
        // Affects the wording alone. How many picks are taken is decided by enough(), so the two
        // have to be kept in agreement.
        const bool points = kind_.tag == Tag::Coincident || two_points_;
        if (kind_.tag == Tag::Fix) return Prompt("Select point or object", accept);
        if (n == 0) {
            // The keyword is offered before the first pick, as a single pick already completes
            // these kinds without it.
            if ((kind_.tag == Tag::Horizontal || kind_.tag == Tag::Vertical) && !two_points_) {
                Prompt p = Prompt("Select an object", accept).kw({"2Points"});
                p.style = PromptStyle::Or;
                return p;
            }
            return Prompt(points ? "Select first point" : "Select first object", accept);
        }
        // The symmetry line comes last, after the two objects, and this order is passed on to
        // build_refs().
        if (kind_.tag == Tag::Symmetric && n == 2) return Prompt("Select symmetry line", accept);
        return Prompt(points ? "Select second point" : "Select second object", accept);
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (in.is_keyword("2Points")) {
            // For Horizontal and Vertical this raises enough() from 1 to 2 and turns the prompts
            // to points.
            two_points_ = true;
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        if (!session.has_document()) return std::unexpected(EngineError::no_document());
        auto hit = curves::pick_at(session, in.where());
        if (!hit) {
            session.echo(std::string(msg::kInvalidSelection));
            return Step::Continue;
        }
        // The picked point is kept with the object, because it later serves as the hint for which
        // part of the object is meant.
        picks_.emplace_back(*hit, in.where());
        std::vector<Handle> picked;
        for (const auto& [h, p] : picks_) picked.push_back(h);
        // The whole list is passed at each pick, so the selection follows everything picked so
        // far.
        session.mirror_selection(picked);
        if (picks_.size() < enough()) return Step::Continue;

        std::vector<std::pair<Handle, Hint>> refs_in;
        for (const auto& [h, p] : picks_) refs_in.emplace_back(h, Hint{p});
        auto refs = build_refs(session, kind_, refs_in);
        // Takes the text from whichever step failed, resolving the references or adding the
        // constraint, so that both are reported in one place.
        std::optional<std::string> failure;
        if (refs) {
            // The id 0 is a placeholder, and the echo uses the number returned. The name and
            // expression stay empty, as these kinds carry no value.
            auto id = add_constraint(session, Constraint{0, kind_, std::move(*refs), {}, {}});
            session.set_selection({});
            if (id) {
                session.echo(msg::applied(kind_.name(), *id));
                return Step::Done;
            }
            failure = id.error().text();
        } else {
            session.set_selection({});
            failure = refs.error();
        }
        // The failure is echoed and the step is Done, not an error, so the picks are not asked for
        // again within this run.
        session.echo(std::move(*failure));
        return Step::Done;
    }

    StepResult begin(Session&) override { return Step::Continue; }

private:
    // Counts picks, not distinct objects: Fix needs 1, Symmetric 3, Horizontal and Vertical 1 or,
    // with two points, 2, and the remaining kinds 2. A new kind falls under the default of 2.
    std::size_t enough() const {
        switch (kind_.tag) {
            case Tag::Fix: return 1;
            case Tag::Horizontal: case Tag::Vertical: return two_points_ ? 2 : 1;
            case Tag::Symmetric: return 3;
            default: return 2;
        }
    }

    // In the order of the picks, and an object may stand in it more than once.
    std::vector<std::pair<Handle, Vec2>> picks_;
    bool two_points_ = false;
    ConstraintKind kind_;
};

// Asks for the kind and then hands every prompt and input to a GcM of that kind, so from there on
// the dialogue is the same as that of a fixed-kind command.
class GeomM final : public Interactive {
public:
    std::string name() const override { return std::string(kGeomConstraintName); }

    Prompt prompt(const Session& session) const override {
        if (gc_) return gc_->prompt(session);
        Prompt p = Prompt("Enter constraint type", Accept{.text = true, .enter = true})
                       .kw({"Horizontal", "Vertical", "Perpendicular", "PArallel", "Tangent", "SMooth", "Coincident",
                            "CONcentric", "COLlinear", "Symmetric", "Equal", "Fix"})
                       .with_default("Horizontal");
        p.style = PromptStyle::Or;
        return p;
    }

    StepResult input(Session& session, const Input& in) override {
        if (gc_) return gc_->input(session, in);
        std::optional<ConstraintKind> kind;
        if (in.is(Input::Kind::Enter)) {
            // Has to stay the same kind as the default shown by prompt().
            kind = ConstraintKind(Tag::Horizontal);
        } else if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) {
            kind = kind_from_name(in.str());
            // `gc_` is still empty at this point, so the prompt goes on asking for the type.
            if (!kind) return std::unexpected(kit::message(msg::kInvalidKeyword));
        } else {
            return Step::Continue;
        }
        // The inner machine's begin() is not called; it does nothing but continue. If it ever gets
        // work to do, it must be called here.
        gc_ = std::make_unique<GcM>(*kind);
        return Step::Continue;
    }

    StepResult begin(Session&) override { return Step::Continue; }

private:
    // Empty while the kind is being asked for; being set is what switches both methods over to the
    // inner machine.
    std::unique_ptr<GcM> gc_;
};

// The hints are point names or points: their own reader takes them (refs.cpp). Every refusal of
// the fixed-kind rows names GEOMCONSTRAINT, whose kind they fix.
constexpr kit::Param kGcParams[] = {
    kit::object_handle("h1").required().bare_refusal(),
    kit::value("p1"),
    kit::object_handle("h2"),
    kit::value("p2"),
    kit::object_handle("h3"),
    kit::value("p3"),
};
// The same table with `type` in front. gc_run() reads the other six keys for both, so a change to
// them belongs in both tables.
constexpr kit::Param kGeomconstraintParams[] = {
    kit::text("type").required().bare_refusal(),
    kit::object_handle("h1").required().bare_refusal(),
    kit::value("p1"),
    kit::object_handle("h2"),
    kit::value("p2"),
    kit::object_handle("h3"),
    kit::value("p3"),
};

// The object under the key; none when the key is missing (a value that is no handle is refused).
std::expected<std::optional<Handle>, EngineError> gc_object(const kit::Params& p, std::string_view key, bool first) {
    // A missing key is no error here; the caller decides whether it can do without the object.
    if (!p.has(key)) return std::optional<Handle>();
    // The first object is refused with the message that `h1` is required, the others with one that
    // names their key.
    if (first) {
        auto h = p.object_handle(key);
        if (!h) return std::unexpected(bad(kGeomConstraintId, msg::kH1Required));
        return std::optional<Handle>(*h);
    }
    auto h = p.opt_object_handle(key);
    if (!h) return std::unexpected(bad(kGeomConstraintId, msg::not_an_object(key)));
    return *h;
}

std::expected<kit::Answer, EngineError> gc_run(Session& session, const kit::Params& p, ConstraintKind kind) {
    std::vector<std::pair<Handle, Hint>> picks;
    // Runs parallel to kObjects: entry i of one is the hint for entry i of the other.
    static constexpr std::string_view kHints[] = {"p1", "p2", "p3"};
    static constexpr std::string_view kObjects[] = {"h1", "h2", "h3"};
    for (std::size_t i = 0; i < 3; ++i) {
        // The hint is read before its object, so when both are wrong the refusal is about the
        // hint.
        auto value = p.opt_value(kHints[i]);
        if (!value) return std::unexpected(value.error());
        auto hint = hint_value(kGeomConstraintId, kHints[i], *value);
        if (!hint) return std::unexpected(hint.error());
        auto h = gc_object(p, kObjects[i], i == 0);
        if (!h) return std::unexpected(h.error());
        // A hint without an object of its own refers to the first object collected: `h1` = A, `p1`
        // = "start", `p2` = "end" gives the picks (A, start) and (A, end). With neither object nor
        // hint the position is skipped.
        if (*h) {
            picks.emplace_back(**h, *hint);
        } else if (!std::holds_alternative<std::monostate>(*hint) && !picks.empty()) {
            picks.emplace_back(picks.front().first, *hint);
        }
    }
    if (picks.empty()) return std::unexpected(bad(kGeomConstraintId, msg::kH1Required));
    auto refs = build_refs(session, kind, picks);
    if (!refs) {
        // build_refs() reports failures as text, so a missing document is recognised by its
        // message and turned into the general error. Changing how that message is made would turn
        // it into an ordinary refusal.
        if (refs.error() == msg::kNoActiveDocument) return std::unexpected(EngineError::no_document());
        return std::unexpected(bad(kGeomConstraintId, refs.error()));
    }
    auto id = add_constraint(session, Constraint{0, kind, std::move(*refs), {}, {}});
    if (!id) return std::unexpected(id.error());
    // Fetched after the addition, as the answer describes the constraint just added.
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    kit::Answer a = kit::Answer::object();
    set_constraint(a, **doc, *id);
    return a;
}

// Settles the kind by name and then takes the same path as the fixed kinds. An unknown name is
// refused with the text as given.
std::expected<kit::Answer, EngineError> run_geomconstraint(Session& session, const kit::Params& p) {
    auto text = p.text("type");
    if (!text) return std::unexpected(bad(kGeomConstraintId, msg::kTypeRequired));
    auto kind = kind_from_name(*text);
    if (!kind) return std::unexpected(bad(kGeomConstraintId, msg::unknown_type(*text)));
    return gc_run(session, p, *kind);
}

MachineResult geom_machine(Session&) { return std::make_unique<GeomM>(); }

// One run function and machine factory per fixed kind.
template <Tag T>
std::expected<kit::Answer, EngineError> run_gc_of(Session& session, const kit::Params& p) {
    return gc_run(session, p, ConstraintKind(T));
}
template <Tag T>
MachineResult gc_machine_of(Session&) {
    return std::make_unique<GcM>(ConstraintKind(T));
}

constexpr std::string_view kGcRowParams =
    "{h1, p1?, h2?, p2?, h3?, p3?} (h = handle; p = \"start\"/\"end\"/\"mid\"/\"center\"/\"v<i>\"/\"seg<i>\"/\"object\" "
    "or a pick point [x, y])";

// The kind is a template argument, so the machine and the run function of a row cannot end up with
// different kinds. The label serves as both the command's label and the last step of its menu
// path.
template <Tag T>
kit::Command gc_row(std::string_view id, std::string_view label) {
    return kit::Command(id, label, kRowDefaults)
        .menu({"Tools", "Parametric", "Geometric Constraints", label})
        .params(kGcRowParams)
        .schema(kGcParams)
        .machine(&gc_machine_of<T>)
        .run(&run_gc_of<T>);
}

}  // namespace

const kit::Register geomconstraint_commands{
    kit::Command("geomconstraint", "Geometric Constraint", kRowDefaults)
        .aliases({"gcon"})
        .params(
            "{type: coincident|collinear|concentric|fix|parallel|perpendicular|horizontal|vertical|tangent|smooth|"
            "symmetric|equal, h1, p1?, h2?, p2?, h3?, p3?}")
        .schema(kGeomconstraintParams)
        .machine(&geom_machine)
        .run(&run_geomconstraint),
    gc_row<Tag::Coincident>("gccoincident", "Coincident"),
    gc_row<Tag::Perpendicular>("gcperpendicular", "Perpendicular"),
    gc_row<Tag::Parallel>("gcparallel", "Parallel"),
    gc_row<Tag::Tangent>("gctangent", "Tangent"),
    gc_row<Tag::Horizontal>("gchorizontal", "Horizontal"),
    gc_row<Tag::Vertical>("gcvertical", "Vertical"),
    gc_row<Tag::Collinear>("gccollinear", "Collinear"),
    gc_row<Tag::Concentric>("gcconcentric", "Concentric"),
    gc_row<Tag::Smooth>("gcsmooth", "Smooth"),
    gc_row<Tag::Symmetric>("gcsymmetric", "Symmetric"),
    gc_row<Tag::Equal>("gcequal", "Equal"),
    gc_row<Tag::Fix>("gcfix", "Fix"),
};

}  // namespace brivok_engine::cmd::constraints
