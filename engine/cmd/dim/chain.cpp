// DIMCONTINUE and DIMBASELINE: linear dimensions that follow on from the last one, by JSON and
// by the machine that asks for one second extension line origin after another.
#include <cmath>
#include <memory>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/assoc/index.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/fields.hpp"
#include "engine/cmd/dim/msg.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/kit/dim_style.hpp"
#include "engine/cmd/kit/in_range.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::annotate {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using DTag = ent::DimKind::Tag;

constexpr std::size_t kMaxChainPoints = 100'000;

const ent::Dimension* as_dim(const brivok_doc::store::EntityPtr& e) {
    return e ? e->kind.get_if<Type::Dimension>() : nullptr;
}

// The spacing between baseline dimension lines: DIMDLI at the scale the new dimension is drawn
// at, which for an annotative style is the annotation scale's.
double baseline_spacing(const Session& session, const ent::Dimension& base) {
    auto doc = session.doc();
    if (!doc) return 0.38;
    const double s = kit::placing_scale(**doc, base, session.space()) * effective_style(**doc, base).baselineSpacing;
    return std::isfinite(s) ? s : 0.38;
}

class ChainM final : public Interactive {
public:
    explicit ChainM(bool baseline) : baseline_(baseline) {}

    std::string name() const override { return baseline_ ? "DIMBASELINE" : "DIMCONTINUE"; }

    Prompt prompt(const Session& session) const override {
        Prompt p = Prompt(std::string(msg::kChainExtOrigin), Accept{.point = true, .enter = true})
                       .kw({"Select", "Undo"})
                       .with_default("Select");
        if (auto base = chain_base(session)) p.base = (baseline_ ? base->p13 : base->p14).xy();
        return p;
    }

    StepResult input(Session& session, const Input& in) override {
        switch (in.kind()) {
            case Input::Kind::Point: {
                auto base = chain_base(session);
                if (!base) return std::unexpected(kit::message(msg::kNoLinearDim));
                // A dimension the drawing can't hold is refused now; the ones placed before it
                // stay, and the chain goes on from the last of them.
                const auto last = last_dim(session);
                auto h = kit::in_range(session, [&] {
                    return add_dim(session, ent::EntityKind(chained(session, *base, in.where(), baseline_)));
                });
                if (!h) {
                    set_last_dim(session, last);
                    return std::unexpected(h.error());
                }
                created_.push_back(*h);
                return Step::Continue;
            }
            case Input::Kind::Keyword:
                if (in.str() == "Undo" && !created_.empty()) {
                    auto doc = session.doc_mut();
                    if (!doc) return std::unexpected(doc.error());
                    (*doc)->remove_entity(created_.back());
                    created_.pop_back();
                    // With every dimension of this run undone, the chain goes on from where it began.
                    set_last_dim(session, created_.empty() ? started_from_ : std::optional(created_.back()));
                }
                return Step::Continue;
            case Input::Kind::Enter: return Step::Done;
            default: return Step::Continue;
        }
    }

    StepResult begin(Session& session) override {
        started_from_ = last_dim(session);
        if (chain_base(session)) return Step::Continue;
        session.echo(std::string(msg::kNoLinearDimEcho));
        return Step::Done;
    }

    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (auto base = chain_base(session)) out.emplace_back(chained(session, *base, cursor, baseline_));
    }

private:
    std::vector<Handle> created_;
    std::optional<Handle> started_from_;
    bool baseline_;
};

}  // namespace

std::vector<Handle> dims_of(const Session& session, const std::vector<Handle>& handles, bool editable) {
    std::vector<Handle> out;
    auto doc = session.doc();
    if (!doc) return out;
    for (const Handle h : handles) {
        const auto e = (*doc)->entity(h);
        if (as_dim(e) == nullptr || (editable && (*doc)->on_locked_layer(*e))) continue;
        out.push_back(h);
    }
    return out;
}

std::optional<ent::Dimension> chain_base(const Session& session) {
    const auto h = last_dim(session);
    auto doc = session.doc();
    if (!h || !doc) return std::nullopt;
    // A dimension of another space is no base: the new one would go into this space at that
    // space's coordinates.
    if ((*doc)->space_of(*h) != session.space()) return std::nullopt;
    const auto e = (*doc)->entity(*h);
    const auto* d = as_dim(e);
    if (d == nullptr || (d->kind.tag != DTag::Linear && d->kind.tag != DTag::Aligned)) return std::nullopt;
    return *d;
}

ent::Dimension chained(const Session& session, const ent::Dimension& base, Vec2 p, bool baseline) {
    Vec2 dir;
    if (base.kind.tag == DTag::Linear) {
        dir = Vec2::from_angle(base.kind.rotation);
    } else {
        const Vec2 v = base.p14.xy() - base.p13.xy();
        const double len = v.len();
        dir = len > 1e-9 ? v / len : Vec2();
    }
    ent::Dimension d;
    d.kind = base.kind;
    d.textMid = base.textMid;
    d.p15 = base.p15;
    d.p16 = base.p16;
    d.style = base.style;
    d.overrides = base.overrides;
    d.measurement = base.measurement;
    d.textRotation = base.textRotation;
    const Vec2 defpt = base.defpt.xy();
    if (baseline) {
        const Vec2 first = base.p13.xy();
        const double c = dir.x * (defpt.y - first.y) - dir.y * (defpt.x - first.x);
        const double s = c >= 0 ? baseline_spacing(session, base) : -baseline_spacing(session, base);
        d.defpt = (defpt + Vec2(-dir.y, dir.x) * s).to3();
        d.p13 = first.to3();
    } else {
        d.defpt = defpt.to3();
        d.p13 = base.p14.xy().to3();
    }
    d.p14 = p.to3();
    // The line point goes to the foot of the new second extension line, on the same line: left
    // where the base had it, it lay beyond the new dimension and stretched its extents and grip
    // back over the dimensions before it.
    const Vec2 u = d.kind.tag == DTag::Linear ? dir : (p - d.p13.xy()).normalized();
    if (std::isfinite(u.x) && std::isfinite(u.y) && (u.x != 0.0 || u.y != 0.0)) {
        const Vec2 line = d.defpt.xy();
        d.defpt = (line + u * (p - line).dot(u)).to3();
    }
    return d;
}

namespace {

// `points` keeps its own refusals (fields.cpp).
constexpr kit::Param kChainParams[] = {kit::value("points").required().bare_refusal()};

std::expected<kit::Answer, EngineError> chain_run(Session& session, const kit::Params& p, bool baseline) {
    auto list = p.given_value("points");
    if (!list) return std::unexpected(list.error());
    auto points = chain_points(**list, kMaxChainPoints);
    if (!points) return std::unexpected(p.bad(points.error()));
    std::optional<assoc::SnapIndex> index;
    if (assoc_enabled(session)) {
        if (auto doc = session.doc()) index.emplace(**doc, session.space());
    }
    std::vector<Handle> made;
    made.reserve(points->size());
    for (const Vec2 pt : *points) {
        auto base = chain_base(session);
        if (!base) return std::unexpected(p.bad(msg::kNoLinearDimToContinue));
        ent::Dimension d = chained(session, *base, pt, baseline);
        if (index) {
            const assoc::NamedPoint named[] = {{"p13", d.p13.xy()}, {"p14", d.p14.xy()}};
            d.assoc = index->auto_assoc(named);
        }
        if (auto doc = session.doc()) kit::settle_dim_text(**doc, d, kit::placing_scale(**doc, d, session.space()));
        auto h = session.add_entity(ent::EntityKind(std::move(d)));
        if (!h) return std::unexpected(h.error());
        set_last_dim(session, *h);
        made.push_back(*h);
    }
    return kit::Answer::added(made);
}

std::expected<kit::Answer, EngineError> run_dimcontinue(Session& session, const kit::Params& p) {
    return chain_run(session, p, false);
}
std::expected<kit::Answer, EngineError> run_dimbaseline(Session& session, const kit::Params& p) {
    return chain_run(session, p, true);
}

MachineResult continue_machine(Session&) { return std::make_unique<ChainM>(false); }
MachineResult baseline_machine(Session&) { return std::make_unique<ChainM>(true); }

}  // namespace

const kit::Register chain_commands{
    kit::Command("dimcontinue", "Continue", kRowDefaults)
        .menu({"Dimension", "Continue"})
        .aliases({"dco", "dimcont"})
        .params("{points: [[x,y]...]} (continues the last linear dimension)")
        .schema(kChainParams)
        .machine(&continue_machine)
        .run(&run_dimcontinue),
    kit::Command("dimbaseline", "Baseline", kRowDefaults)
        .menu({"Dimension", "Baseline"})
        .aliases({"dba", "dimbase"})
        .params("{points: [[x,y]...]} (baseline from the last linear dimension)")
        .schema(kChainParams)
        .machine(&baseline_machine)
        .run(&run_dimbaseline),
};

}  // namespace brivok_engine::cmd::annotate
