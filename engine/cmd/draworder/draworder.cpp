// DRAWORDER and its fixed-direction variants draworder.front, .back, .above and .under, and the
// reordering all the draw order commands share.
#include "engine/cmd/draworder/draworder.hpp"

#include <memory>
#include <optional>
#include <unordered_set>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draworder/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::draworder {

std::expected<std::size_t, EngineError> reorder(Session& session, std::span<const Handle> targets, DrawOrderKind kind,
                                                std::span<const Handle> references) {
    auto read = session.doc();
    if (!read) return std::unexpected(read.error());
    const brivok_doc::Space space = session.space();
    const auto* store = (*read)->space(space);
    if (store == nullptr) return std::size_t{0};
    const std::vector<Handle> moving = store->in_order(targets);
    std::optional<Handle> anchor;
    if (kind == DrawOrderKind::Above || kind == DrawOrderKind::Under) {
        const std::unordered_set<Handle> listed(targets.begin(), targets.end());
        std::vector<Handle> refs;
        for (Handle h : references) {
            if (!listed.contains(h)) refs.push_back(h);
        }
        const std::vector<Handle> placed = store->in_order(refs);
        if (placed.empty()) return std::unexpected(kit::message(msg::kNoReference));
        anchor = kind == DrawOrderKind::Above ? placed.back() : placed.front();
    }
    if (moving.empty()) return std::size_t{0};
    read->reset();
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    auto* s = (*d)->space_mut(space);
    switch (kind) {
        case DrawOrderKind::Front:
            for (Handle h : moving) (void)s->bring_to_front(h);
            break;
        case DrawOrderKind::Back:
            for (auto it = moving.rbegin(); it != moving.rend(); ++it) (void)s->send_to_back(*it);
            break;
        case DrawOrderKind::Above:
            for (Handle h : moving) {
                (void)s->move_next_to(h, *anchor, true);
                anchor = h;
            }
            break;
        case DrawOrderKind::Under:
            for (Handle h : moving) (void)s->move_next_to(h, *anchor, false);
            break;
    }
    return moving.size();
}

std::expected<std::vector<Handle>, EngineError> in_space(const Session& session,
                                                         bool (*keep)(const brivok_doc::entity::Entity& e)) {
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    std::vector<Handle> out;
    if (const auto* store = (*d)->space(session.space())) {
        for (const auto& e : *store) {
            if (keep(*e)) out.push_back(e->handle);
        }
    }
    return out;
}

namespace {

// ---- parameters ----

// In the order of `DrawOrderKind`.
constexpr std::string_view kOrderWords[] = {"front", "back", "above", "under"};
constexpr kit::Param kDrawOrderParams[] = {
    kit::handles(),
    kit::word("order", kOrderWords).given(),
    kit::handle_list("reference"),
};
constexpr kit::Param kFixedParams[] = {kit::handles()};
constexpr kit::Param kRelativeParams[] = {kit::handles(), kit::handle_list("reference").required()};

// ---- run functions ----

kit::Answer moved(std::size_t n) {
    kit::Answer a = kit::Answer::object();
    a.set("moved", n);
    return a;
}

std::expected<kit::Answer, EngineError> run_draworder(Session& session, const kit::Params& p) {
    auto order = p.opt_choice<DrawOrderKind>("order");
    if (!order) return std::unexpected(order.error());
    const DrawOrderKind kind = order->value_or(DrawOrderKind::Back);
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    std::vector<Handle> refs;
    if (kind == DrawOrderKind::Above || kind == DrawOrderKind::Under) {
        auto r = p.opt_handle_list("reference");
        if (!r) return std::unexpected(r.error());
        if (!*r) return std::unexpected(p.missing("reference"));
        refs = std::move(**r);
    }
    auto n = reorder(session, *handles, kind, refs);
    if (!n) return std::unexpected(n.error());
    return moved(*n);
}

// Front and back answer nothing.
std::expected<kit::Answer, EngineError> run_fixed(Session& session, const kit::Params& p, DrawOrderKind kind) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    auto n = reorder(session, *handles, kind, {});
    if (!n) return std::unexpected(n.error());
    return kit::Answer();
}

std::expected<kit::Answer, EngineError> run_relative(Session& session, const kit::Params& p, DrawOrderKind kind) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    auto refs = p.handle_list("reference");
    if (!refs) return std::unexpected(refs.error());
    auto n = reorder(session, *handles, kind, *refs);
    if (!n) return std::unexpected(n.error());
    return moved(*n);
}

std::expected<kit::Answer, EngineError> run_draworder_front(Session& session, const kit::Params& p) {
    return run_fixed(session, p, DrawOrderKind::Front);
}
std::expected<kit::Answer, EngineError> run_draworder_back(Session& session, const kit::Params& p) {
    return run_fixed(session, p, DrawOrderKind::Back);
}
std::expected<kit::Answer, EngineError> run_draworder_above(Session& session, const kit::Params& p) {
    return run_relative(session, p, DrawOrderKind::Above);
}
std::expected<kit::Answer, EngineError> run_draworder_under(Session& session, const kit::Params& p) {
    return run_relative(session, p, DrawOrderKind::Under);
}

// ---- the typed face ----

constexpr std::uint8_t kAsk = 255;

class DrawOrderM final : public Interactive {
public:
    DrawOrderM(DrawOrderKind kind, std::uint8_t fixed) : kind_(kind), fixed_(fixed) {}

    std::string name() const override { return "DRAWORDER"; }

    Prompt prompt(const Session&) const override {
        if (step_ == 1) {
            return Prompt("Enter object ordering option", Accept{.text = true, .enter = true})
                .kw({"Above objects", "Under objects", "Front", "Back"})
                .with_default("Back");
        }
        if (step_ == 2 && !phase_.removing()) {
            return Prompt("Select reference objects", Accept{.point = true, .select = true, .enter = true});
        }
        return phase_.prompt();
    }

    StepResult begin(Session& session) override {
        phase_.begin(session);
        if (!phase_.done()) return Step::Continue;
        objects_ = phase_.handles();
        return chosen(session);
    }

    StepResult input(Session& session, const Input& in) override {
        if (step_ == 1) return option(session, in);
        auto fed = phase_.feed(session, in);
        if (!fed) return std::unexpected(fed.error());
        if (fed->outcome == kit::SelectPhase::Outcome::Selecting) return Step::Continue;
        if (step_ == 0) {
            if (fed->outcome == kit::SelectPhase::Outcome::Nothing) return Step::Done;
            session.set_selection({});
            objects_ = std::move(fed->handles);
            return chosen(session);
        }
        if (fed->outcome == kit::SelectPhase::Outcome::Nothing) {
            session.set_selection({});
            return Step::Done;
        }
        return finish(session, fed->handles);
    }

private:
    // The objects are chosen: ask the option, the references, or move them now.
    StepResult chosen(Session& session) {
        if (fixed_ == kAsk) {
            step_ = 1;
            return Step::Continue;
        }
        if (kind_ == DrawOrderKind::Above || kind_ == DrawOrderKind::Under) return to_references();
        return finish(session, {});
    }

    StepResult to_references() {
        step_ = 2;
        phase_.reset();
        return Step::Continue;
    }

    StepResult option(Session& session, const Input& in) {
        if (in.is(Input::Kind::Enter)) {
            kind_ = DrawOrderKind::Back;
            return finish(session, {});
        }
        const auto w = kit::typed_word(in);
        if (!w) return Step::Continue;
        if (*w == "a" || *w == "above" || *w == "above objects") {
            kind_ = DrawOrderKind::Above;
            return to_references();
        }
        if (*w == "u" || *w == "under" || *w == "under objects") {
            kind_ = DrawOrderKind::Under;
            return to_references();
        }
        if (*w == "f" || *w == "front" || *w == "b" || *w == "back") {
            kind_ = w->front() == 'f' ? DrawOrderKind::Front : DrawOrderKind::Back;
            return finish(session, {});
        }
        return std::unexpected(kit::message(msg::kInvalidKeyword));
    }

    StepResult finish(Session& session, const std::vector<Handle>& references) {
        auto n = reorder(session, objects_, kind_, references);
        if (!n) session.echo(n.error().text());
        session.set_selection({});
        return Step::Done;
    }

    kit::SelectPhase phase_;
    std::vector<Handle> objects_;
    std::uint8_t step_ = 0;
    DrawOrderKind kind_;
    std::uint8_t fixed_;
};

MachineResult draworder_machine(Session&) { return std::make_unique<DrawOrderM>(DrawOrderKind::Back, kAsk); }
MachineResult draworder_above_machine(Session&) {
    return std::make_unique<DrawOrderM>(DrawOrderKind::Above, static_cast<std::uint8_t>(DrawOrderKind::Above));
}
MachineResult draworder_under_machine(Session&) {
    return std::make_unique<DrawOrderM>(DrawOrderKind::Under, static_cast<std::uint8_t>(DrawOrderKind::Under));
}
MachineResult draworder_front_machine(Session&) {
    return std::make_unique<kit::SelectRun>("draworder.front", "DRAWORDER");
}
MachineResult draworder_back_machine(Session&) {
    return std::make_unique<kit::SelectRun>("draworder.back", "DRAWORDER");
}

}  // namespace

// ---- rows ----

const kit::Register draworder_commands{
    kit::Command("draworder", "Draw Order", kRowDefaults)
        .aliases({"dr"})
        .params("{handles?, order?: \"front\"|\"back\"|\"above\"|\"under\" (default back), reference?: [hex] "
                "(above/under)} → {moved}")
        .schema(kDrawOrderParams)
        .machine(&draworder_machine)
        .run(&run_draworder),
    kit::Command("draworder.front", "Bring to Front", kRowDefaults)
        .menu({"Tools", "Draw Order", "Bring to Front"})
        .params("{handles?}")
        .schema(kFixedParams)
        .machine(&draworder_front_machine)
        .run(&run_draworder_front),
    kit::Command("draworder.back", "Send to Back", kRowDefaults)
        .menu({"Tools", "Draw Order", "Send to Back"})
        .params("{handles?}")
        .schema(kFixedParams)
        .machine(&draworder_back_machine)
        .run(&run_draworder_back),
    kit::Command("draworder.above", "Bring Above Objects", kRowDefaults)
        .menu({"Tools", "Draw Order", "Bring Above Objects"})
        .params("{handles?, reference: [hex]}")
        .schema(kRelativeParams)
        .machine(&draworder_above_machine)
        .run(&run_draworder_above),
    kit::Command("draworder.under", "Send Under Objects", kRowDefaults)
        .menu({"Tools", "Draw Order", "Send Under Objects"})
        .params("{handles?, reference: [hex]}")
        .schema(kRelativeParams)
        .machine(&draworder_under_machine)
        .run(&run_draworder_under),
};

}  // namespace brivok_engine::cmd::draworder
