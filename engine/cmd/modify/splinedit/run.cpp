// SPLINEDIT's command: one spline, one option, the result written back into the same entity.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/cmd/modify/splinedit/msg.hpp"
#include "engine/cmd/modify/splinedit/splinedit.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::splinedit {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

constexpr kit::Param kSplineditParams[] = {
    kit::handles(),
    kit::text("option").required().bare_refusal(),
    kit::handle_list("handles2"),
    kit::points("fit"),
    kit::integer("index", 0).bare_refusal(),
    kit::point("to"),
    kit::boolean("before"),
    kit::point("at"),
    kit::point("start"),
    kit::point("end"),
    kit::number("tolerance"),
    kit::number("weight"),
    kit::integer("order", 0).bare_refusal(),
    kit::integer("precision", 0),
};

std::expected<std::size_t, EngineError> index_req(const kit::Params& p, std::string_view key) {
    const auto v = p.opt_integer(key);
    if (!v) return std::unexpected(v.error());
    if (!*v) return std::unexpected(p.missing(key));
    return static_cast<std::size_t>(**v);
}

std::expected<Vec2, EngineError> point_req(const kit::Params& p, std::string_view key) {
    const auto v = p.opt_point(key);
    if (!v) return std::unexpected(v.error());
    if (!*v) return std::unexpected(p.missing(key));
    return **v;
}

std::expected<double, EngineError> number_req(const kit::Params& p, std::string_view key) {
    const auto v = p.opt_number(key);
    if (!v) return std::unexpected(v.error());
    if (!*v) return std::unexpected(p.missing(key));
    return **v;
}

// A tangent direction: none when missing or null, else a vector longer than 1e-12, normalised.
std::expected<std::optional<Vec2>, EngineError> dir_param(const kit::Params& p, std::string_view key) {
    const auto d = p.opt_point(key);
    if (!d || (*d && (*d)->len() <= 1e-12)) return std::unexpected(p.bad(msg::direction(key)));
    if (!*d) return std::optional<Vec2>{};
    return std::optional<Vec2>{(*d)->normalized()};
}

// The edit an option names, run on a copy of the spline.
std::expected<ent::EntityKind, EngineError> edit(const std::string& option, const Spline& s, const kit::Params& params) {
    const auto with_index = [&](auto&& f) -> std::expected<ent::EntityKind, EngineError> {
        auto i = index_req(params, "index");
        if (!i) return std::unexpected(i.error());
        auto r = f(*i);
        if (!r) return std::unexpected(r.error());
        return ent::EntityKind(std::move(*r));
    };
    const auto moving = [&](auto&& f) {
        return with_index([&](std::size_t i) -> std::expected<Spline, EngineError> {
            auto to = point_req(params, "to");
            if (!to) return std::unexpected(to.error());
            return f(i, *to);
        });
    };
    const auto at = [&](auto&& f) -> std::expected<ent::EntityKind, EngineError> {
        auto p = point_req(params, "at");
        if (!p) return std::unexpected(p.error());
        auto r = f(*p);
        if (!r) return std::unexpected(r.error());
        return ent::EntityKind(std::move(*r));
    };
    if (option == "close") return ent::EntityKind(spline_close(s));
    if (option == "open") return ent::EntityKind(spline_open(s));
    if (option == "reverse") return ent::EntityKind(spline_reverse(s));
    if (option == "purge") return ent::EntityKind(purge(s));
    if (option == "refit") {
        auto fit = params.opt_points("fit");
        if (!fit) return std::unexpected(fit.error());
        auto r = refit(s, *fit);
        if (!r) return std::unexpected(r.error());
        return ent::EntityKind(std::move(*r));
    }
    if (option == "polyline") {
        auto given = params.opt_integer("precision");
        if (!given) return std::unexpected(given.error());
        const std::size_t precision = static_cast<std::size_t>(std::clamp<std::int64_t>(given->value_or(10), 1, 99));
        return ent::EntityKind(spline_to_poly(s, precision));
    }
    if (option == "move") {
        return moving([&](std::size_t i, Vec2 to) { return s.fit.empty() ? move_control(s, i, to) : move_fit(s, i, to); });
    }
    if (option == "fitmove") return moving([&](std::size_t i, Vec2 to) { return move_fit(s, i, to); });
    if (option == "fitadd") {
        return moving([&](std::size_t i, Vec2 to) -> std::expected<Spline, EngineError> {
            auto before = params.opt_boolean("before");
            if (!before) return std::unexpected(before.error());
            return add_fit(s, i, to, before->value_or(false));
        });
    }
    if (option == "fitdelete") return with_index([&](std::size_t i) { return delete_fit(s, i); });
    if (option == "kink") return at([&](Vec2 p) { return kink(s, p); });
    if (option == "tangents") {
        auto start = dir_param(params, "start");
        if (!start) return std::unexpected(start.error());
        auto end = dir_param(params, "end");
        if (!end) return std::unexpected(end.error());
        auto r = tangents(s, *start, *end);
        if (!r) return std::unexpected(r.error());
        return ent::EntityKind(std::move(*r));
    }
    if (option == "tolerance") {
        auto tol = number_req(params, "tolerance");
        if (!tol) return std::unexpected(tol.error());
        auto r = tolerance(s, *tol);
        if (!r) return std::unexpected(r.error());
        return ent::EntityKind(std::move(*r));
    }
    if (option == "vertexadd") return at([&](Vec2 p) { return add_control(s, p); });
    if (option == "vertexmove") return moving([&](std::size_t i, Vec2 to) { return move_control(s, i, to); });
    if (option == "vertexdelete") return with_index([&](std::size_t i) { return delete_control(s, i); });
    if (option == "weight") {
        return with_index([&](std::size_t i) -> std::expected<Spline, EngineError> {
            auto w = number_req(params, "weight");
            if (!w) return std::unexpected(w.error());
            return set_weight(s, i, *w);
        });
    }
    if (option == "elevate") {
        auto order = index_req(params, "order");
        if (!order) return std::unexpected(order.error());
        auto r = elevate(s, *order);
        if (!r) return std::unexpected(r.error());
        return ent::EntityKind(std::move(*r));
    }
    return std::unexpected(params.bad(msg::kUnknownOption));
}

std::expected<kit::Answer, EngineError> run_splinedit(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    if (targets->empty()) return std::unexpected(p.bad(msg::kHandleRequired));
    const Handle handle = targets->front();
    auto found = curves::entity(session, handle);
    if (!found) return std::unexpected(found.error());
    if (curves::is_locked(session, handle)) return std::unexpected(kit::message(kit::msg::kLockedLayer));
    const auto* spline = found->kind.get_if<Type::Spline>();
    if (spline == nullptr) return std::unexpected(kit::message(msg::kNotSpline));
    const auto option_text = p.text("option");
    if (!option_text) return std::unexpected(option_text.error());
    const std::string option = brivok_base::ascii::lower(*option_text);
    if (option == "join") {
        auto listed = p.opt_handle_list("handles2");
        if (!listed) return std::unexpected(listed.error());
        // Without "handles2" the selection is joined, as "handles" would take it.
        std::vector<Handle> others = *listed ? std::move(**listed) : session.selection();
        auto removed = join(session, handle, spline->closed, others);
        if (!removed) return std::unexpected(removed.error());
        kit::Answer a = kit::Answer::object();
        a.set("handle", handle).set("joined", removed->size());
        return a;
    }
    auto kind = edit(option, *spline, p);
    if (!kind) return std::unexpected(kind.error());
    if (*kind != found->kind) {
        if (auto w = modify2::set_kind(session, handle, std::move(*kind)); !w) return std::unexpected(w.error());
    }
    return kit::Answer::added(handle);
}

}  // namespace

const kit::Register splinedit_commands{
    kit::Command("splinedit", "Spline", modify::kRowDefaults)
        .menu({"Modify", "Object", "Spline"})
        .aliases({"spe"})
        .params(
            "{handle, option: close|open|join|reverse|refit|purge|polyline|move|fitmove|fitadd|fitdelete|kink|"
            "tangents|tolerance|vertexadd|vertexmove|vertexdelete|weight|elevate, handles2? (join), fit?, index?, "
            "to?, before?: bool (fitadd), at? (kink, vertexadd), start?, end? (tangent directions; null = "
            "default), tolerance?, weight?, order? (elevate), precision?}")
        .schema(kSplineditParams)
        .machine(&splinedit_machine)
        .run(&run_splinedit),
};

}  // namespace brivok_engine::cmd::splinedit
