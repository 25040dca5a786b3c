// DIMSPACE: linear dimensions lined up at equal steps behind a base dimension.
#include <algorithm>
#include <compare>
#include <cmath>
#include <memory>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/msg.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/kit/dim_style.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::annotate {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using DTag = ent::DimKind::Tag;

constexpr std::string_view kDimSpaceId = "dimspace";

// Spaces the linear and aligned dimensions among the targets (the base left out) behind the
// base, `spacing` apart (none: twice the base's baseline spacing). The count moved.
std::expected<std::size_t, EngineError> space_dims(Session& session, Handle base_h, const std::vector<Handle>& targets,
                                                   std::optional<double> spacing);

const ent::Dimension* dim_at(const brivok_doc::Drawing& drawing, Handle h, brivok_doc::store::EntityPtr& hold) {
    hold = drawing.entity(h);
    return hold ? hold->kind.get_if<Type::Dimension>() : nullptr;
}

class DimSpaceM final : public Interactive {
public:
    std::string name() const override { return "DIMSPACE"; }

    Prompt prompt(const Session&) const override {
        if (asking_value_) {
            return Prompt(std::string(msg::kEnterValue), Accept{.number = true, .enter = true})
                .kw({"Auto"})
                .with_default("Auto");
        }
        const Accept pick{.point = true, .select = true, .enter = true};
        return Prompt(std::string(base_ ? msg::kDimsToSpace : msg::kBaseDimension), pick);
    }

    StepResult input(Session& session, const Input& in) override {
        if (asking_value_) {
            if (in.is(Input::Kind::Enter)) return apply(session, std::nullopt);
            if (!in.is(Input::Kind::Keyword) && !in.is(Input::Kind::Text)) return Step::Continue;
            const std::string word = brivok_base::ascii::lower(brivok_base::ascii::trim(in.str()));
            if (word == "a" || word == "auto") return apply(session, std::nullopt);
            if (in.is(Input::Kind::Keyword)) return Step::Continue;
            const auto v = units::parse_distance(in.str());
            if (!v || !(*v >= 0.0)) {
                session.echo(std::string(msg::kNonNegativeOrAuto));
                return Step::Continue;
            }
            return apply(session, *v);
        }
        auto fed = select_.feed(session, in);
        if (!fed) return std::unexpected(fed.error());
        switch (fed->outcome) {
            case kit::SelectPhase::Outcome::Selecting: return Step::Continue;
            case kit::SelectPhase::Outcome::Nothing: return Step::Done;
            case kit::SelectPhase::Outcome::Finished: break;
        }
        if (!base_) {
            const auto dims = fed->handles.empty() ? std::vector<Handle>{} : dims_of(session, {fed->handles.front()}, false);
            if (dims.empty()) {
                session.echo(std::string(msg::kSelectADimension));
                select_.reset(true);
                return Step::Continue;
            }
            base_ = dims.front();
            select_.reset();
            return Step::Continue;
        }
        targets_ = fed->handles;
        asking_value_ = true;
        return Step::Continue;
    }

    StepResult begin(Session&) override {
        select_.reset(true);
        return Step::Continue;
    }

private:
    StepResult apply(Session& session, std::optional<double> spacing) {
        auto n = space_dims(session, *base_, unique_handles(targets_), spacing);
        if (!n) return std::unexpected(n.error());
        session.set_selection({});
        session.echo(msg::spaced(*n));
        return Step::Done;
    }

    std::optional<Handle> base_;
    kit::SelectPhase select_;
    std::vector<Handle> targets_;
    bool asking_value_ = false;
};

std::expected<std::size_t, EngineError> space_dims(Session& session, Handle base_h, const std::vector<Handle>& targets,
                                                   std::optional<double> given) {
    auto dims = dims_of(session, targets);
    std::erase(dims, base_h);
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& drawing = **doc;
    brivok_doc::store::EntityPtr base_hold;
    const ent::Dimension* base = dim_at(drawing, base_h, base_hold);
    if (base == nullptr) return std::unexpected(bad(kDimSpaceId, msg::kBaseNotDimension));
    const auto style = effective_style(drawing, *base);
    const double scale = kit::drawn_scale(drawing, *base_hold);
    const double spacing = given.value_or(2.0 * style.baselineSpacing * scale);
    Vec2 d;
    if (base->kind.tag == DTag::Linear) {
        d = Vec2::from_angle(base->kind.rotation);
    } else if (base->kind.tag == DTag::Aligned) {
        const Vec2 v = base->p14.xy() - base->p13.xy();
        d = v.len() > 1e-9 ? v / v.len() : Vec2();
    } else {
        return std::unexpected(bad(kDimSpaceId, msg::kBaseNotLinear));
    }
    const Vec2 n(-d.y, d.x);
    const Vec2 origin = base->defpt.xy();
    const double c = (origin.y - base->p13.y) * d.x - (origin.x - base->p13.x) * d.y;
    const double side = c < 0 ? -1.0 : 1.0;
    std::vector<std::pair<Handle, double>> offsets;
    for (const Handle h : dims) {
        brivok_doc::store::EntityPtr hold;
        const ent::Dimension* t = dim_at(drawing, h, hold);
        if (t == nullptr || (t->kind.tag != DTag::Linear && t->kind.tag != DTag::Aligned)) continue;
        offsets.emplace_back(h, (t->defpt.xy() - origin).dot(n) * side);
    }
    std::ranges::stable_sort(offsets, [](const auto& a, const auto& b) {
        return std::strong_order(a.second, b.second) < 0;
    });
    auto out = session.doc_mut();
    if (!out) return std::unexpected(out.error());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const Vec2 target = origin + n * (double(i + 1) * side * spacing);
        auto done = (*out)->modify_entity(offsets[i].first, [&](ent::Entity& e) {
            auto* t = e.kind.get_if<Type::Dimension>();
            if (t == nullptr) return;
            const ent::Dimension was = *t;
            const Vec2 p = t->defpt.xy();
            t->defpt = (p + n * (target - p).dot(n)).to3();
            t->userTextPos = false;
            kit::redrawn(**out, e, *t, was);
        });
        if (!done) return std::unexpected(EngineError::from(done.error()));
    }
    return offsets.size();
}

constexpr kit::Param kDimspaceParams[] = {
    kit::object_handle("base").required(),
    kit::handles(),
    kit::number("spacing").zero_or_positive(),
};

std::expected<kit::Answer, EngineError> run_dimspace(Session& session, const kit::Params& p) {
    auto base = p.object_handle("base");
    if (!base) return std::unexpected(p.bad(msg::kBaseRequired));
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    auto spacing = p.opt_number("spacing");
    if (!spacing) return std::unexpected(spacing.error());
    auto n = space_dims(session, *base, *targets, *spacing);
    if (!n) return std::unexpected(n.error());
    kit::Answer a = kit::Answer::object();
    a.set("spaced", *n);
    return a;
}

MachineResult dimspace_machine(Session&) { return std::make_unique<DimSpaceM>(); }

}  // namespace

const kit::Register space_commands{
    kit::Command("dimspace", "Dimension Space", kRowDefaults)
        .menu({"Dimension", "Dimension Space"})
        .params("{base: hex, handles: [hex], spacing?: number (default 2 \u00d7 DIMDLI)}")
        .schema(kDimspaceParams)
        .machine(&dimspace_machine)
        .run(&run_dimspace),
};

}  // namespace brivok_engine::cmd::annotate
