// GEOMCONSTRAINT and the twelve commands of one geometric constraint kind.
#include <memory>
#include <optional>
#include <utility>
#include <vector>


#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/constraint/msg.hpp"
#include "engine/cmd/constraint/refs.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

using Tag = ConstraintKind::Tag;
constexpr std::string_view kGeomConstraintId = "geomconstraint";
constexpr std::string_view kGeomConstraintName = "GEOMCONSTRAINT";

class GcM final : public Interactive {
public:
    explicit GcM(ConstraintKind kind) : kind_(kind) {}

    std::string name() const override { return std::string(kGeomConstraintName); }

    Prompt prompt(const Session&) const override {
        const Accept accept{.point = true, .enter = true};
        const std::size_t n = picks_.size();
        const bool points = kind_.tag == Tag::Coincident || two_points_;
        if (kind_.tag == Tag::Fix) return Prompt("Select point or object", accept);
        if (n == 0) {
            if ((kind_.tag == Tag::Horizontal || kind_.tag == Tag::Vertical) && !two_points_) {
                Prompt p = Prompt("Select an object", accept).kw({"2Points"});
                p.style = PromptStyle::Or;
                return p;
            }
            return Prompt(points ? "Select first point" : "Select first object", accept);
        }
        if (kind_.tag == Tag::Symmetric && n == 2) return Prompt("Select symmetry line", accept);
        return Prompt(points ? "Select second point" : "Select second object", accept);
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (in.is_keyword("2Points")) {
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
        picks_.emplace_back(*hit, in.where());
        std::vector<Handle> picked;
        for (const auto& [h, p] : picks_) picked.push_back(h);
        session.set_selection(picked);
        if (picks_.size() < enough()) return Step::Continue;

        std::vector<std::pair<Handle, Hint>> refs_in;
        for (const auto& [h, p] : picks_) refs_in.emplace_back(h, Hint{p});
        auto refs = build_refs(session, kind_, refs_in);
        std::optional<std::string> failure;
        if (refs) {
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
        session.echo(std::move(*failure));
        return Step::Done;
    }

    StepResult begin(Session&) override { return Step::Continue; }

private:
    std::size_t enough() const {
        switch (kind_.tag) {
            case Tag::Fix: return 1;
            case Tag::Horizontal: case Tag::Vertical: return two_points_ ? 2 : 1;
            case Tag::Symmetric: return 3;
            default: return 2;
        }
    }

    std::vector<std::pair<Handle, Vec2>> picks_;
    bool two_points_ = false;
    ConstraintKind kind_;
};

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
            kind = ConstraintKind(Tag::Horizontal);
        } else if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) {
            kind = kind_from_name(in.str());
            if (!kind) return std::unexpected(kit::message(msg::kInvalidKeyword));
        } else {
            return Step::Continue;
        }
        gc_ = std::make_unique<GcM>(*kind);
        return Step::Continue;
    }

    StepResult begin(Session&) override { return Step::Continue; }

private:
    std::unique_ptr<GcM> gc_;
};

// The handle of "h1" (a hexadecimal text or a non-negative integer), else none.
std::optional<Handle> object_param(const Json& params, std::string_view key) {
    return curves::handle_param(params, key);
}

}  // namespace

std::expected<Json, EngineError> run_gc(Session& session, const Json& params, ConstraintKind kind) {
    std::vector<std::pair<Handle, Hint>> picks;
    static constexpr std::string_view kHints[] = {"p1", "p2", "p3"};
    static constexpr std::string_view kObjects[] = {"h1", "h2", "h3"};
    for (std::size_t i = 0; i < 3; ++i) {
        auto hint = hint_param(kGeomConstraintId, params, kHints[i]);
        if (!hint) return std::unexpected(hint.error());
        if (auto h = object_param(params, kObjects[i])) {
            picks.emplace_back(*h, *hint);
        } else if (!std::holds_alternative<std::monostate>(*hint) && !picks.empty()) {
            picks.emplace_back(picks.front().first, *hint);
        }
    }
    if (picks.empty()) return std::unexpected(bad(kGeomConstraintId, msg::kH1Required));
    auto refs = build_refs(session, kind, picks);
    if (!refs) {
        if (refs.error() == msg::kNoActiveDocument) return std::unexpected(EngineError::no_document());
        return std::unexpected(bad(kGeomConstraintId, refs.error()));
    }
    auto id = add_constraint(session, Constraint{0, kind, std::move(*refs), {}, {}});
    if (!id) return std::unexpected(id.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    return constraint_json(**doc, *id);
}

std::expected<Json, EngineError> run_geomconstraint(Session& session, const Json& params) {
    const Json* type = nullptr;
    if (params.is_object()) {
        if (auto it = params.find("type"); it != params.end() && it->is_string()) type = &*it;
    }
    if (type == nullptr) return std::unexpected(bad(kGeomConstraintId, msg::kTypeRequired));
    const auto& text = type->get_ref<const std::string&>();
    auto kind = kind_from_name(text);
    if (!kind) return std::unexpected(bad(kGeomConstraintId, msg::unknown_type(text)));
    return run_gc(session, params, *kind);
}

MachineResult geom_machine(Session&) { return std::make_unique<GeomM>(); }

MachineResult gc_machine(Session&, ConstraintKind kind) { return std::make_unique<GcM>(kind); }

}  // namespace brivok_engine::cmd::constraints
