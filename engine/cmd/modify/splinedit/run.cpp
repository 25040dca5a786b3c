// SPLINEDIT's command: one spline, one option, the result written back into the same entity.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/command.hpp"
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

bool one_of(const std::string& option, std::initializer_list<std::string_view> words) {
    return std::ranges::find(words, option) != words.end();
}

// The values the option takes, read in the order its edit uses them; the keys of other options
// are not read.
std::expected<SplineditRequest, EngineError> request_of(const kit::Params& p, std::string option) {
    SplineditRequest r;
    r.option = std::move(option);
    const std::string& o = r.option;
    if (o == "refit") {
        auto fit = p.opt_points("fit");
        if (!fit) return std::unexpected(fit.error());
        r.fit = std::move(*fit);
    } else if (o == "polyline") {
        auto given = p.opt_integer("precision");
        if (!given) return std::unexpected(given.error());
        r.precision = static_cast<std::size_t>(std::clamp<std::int64_t>(given->value_or(10), 1, 99));
    } else if (one_of(o, {"move", "fitmove", "fitadd", "vertexmove", "fitdelete", "vertexdelete", "weight"})) {
        auto i = index_req(p, "index");
        if (!i) return std::unexpected(i.error());
        r.index = *i;
        if (one_of(o, {"move", "fitmove", "fitadd", "vertexmove"})) {
            auto to = point_req(p, "to");
            if (!to) return std::unexpected(to.error());
            r.to = *to;
        }
        if (o == "fitadd") {
            auto before = p.opt_boolean("before");
            if (!before) return std::unexpected(before.error());
            r.before = before->value_or(false);
        }
        if (o == "weight") {
            auto w = number_req(p, "weight");
            if (!w) return std::unexpected(w.error());
            r.weight = *w;
        }
    } else if (o == "kink" || o == "vertexadd") {
        auto at = point_req(p, "at");
        if (!at) return std::unexpected(at.error());
        r.at = *at;
    } else if (o == "tangents") {
        auto start = dir_param(p, "start");
        if (!start) return std::unexpected(start.error());
        auto end = dir_param(p, "end");
        if (!end) return std::unexpected(end.error());
        r.start = *start;
        r.end = *end;
    } else if (o == "tolerance") {
        auto tol = number_req(p, "tolerance");
        if (!tol) return std::unexpected(tol.error());
        r.tolerance = *tol;
    } else if (o == "elevate") {
        auto order = index_req(p, "order");
        if (!order) return std::unexpected(order.error());
        r.order = *order;
    }
    return r;
}

template <class R>
std::expected<ent::EntityKind, EngineError> as_kind(R r) {
    if (!r) return std::unexpected(r.error());
    return ent::EntityKind(std::move(*r));
}

// The edit the request names, run on a copy of the spline.
std::expected<ent::EntityKind, EngineError> edit(const Spline& s, const SplineditRequest& r) {
    const std::string& o = r.option;
    if (o == "close") return ent::EntityKind(spline_close(s));
    if (o == "open") return ent::EntityKind(spline_open(s));
    if (o == "reverse") return ent::EntityKind(spline_reverse(s));
    if (o == "purge") return ent::EntityKind(purge(s));
    if (o == "refit") return as_kind(refit(s, r.fit));
    if (o == "polyline") return ent::EntityKind(spline_to_poly(s, r.precision));
    if (o == "move") return as_kind(s.fit.empty() ? move_control(s, r.index, r.to) : move_fit(s, r.index, r.to));
    if (o == "fitmove") return as_kind(move_fit(s, r.index, r.to));
    if (o == "fitadd") return as_kind(add_fit(s, r.index, r.to, r.before));
    if (o == "fitdelete") return as_kind(delete_fit(s, r.index));
    if (o == "kink") return as_kind(kink(s, r.at));
    if (o == "tangents") return as_kind(tangents(s, r.start, r.end));
    if (o == "tolerance") return as_kind(tolerance(s, r.tolerance));
    if (o == "vertexadd") return as_kind(add_control(s, r.at));
    if (o == "vertexmove") return as_kind(move_control(s, r.index, r.to));
    if (o == "vertexdelete") return as_kind(delete_control(s, r.index));
    if (o == "weight") return as_kind(set_weight(s, r.index, r.weight));
    if (o == "elevate") return as_kind(elevate(s, r.order));
    return std::unexpected(EngineError::bad_params(std::string(kId), std::string(msg::kUnknownOption)));
}

// The spline of the handle, refused when it is missing, on a locked layer or no spline.
std::expected<ent::Entity, EngineError> spline_entity(Session& session, Handle handle) {
    auto found = curves::entity(session, handle);
    if (!found) return std::unexpected(found.error());
    if (curves::is_locked(session, handle)) return std::unexpected(kit::message(kit::msg::kLockedLayer));
    if (found->kind.get_if<Type::Spline>() == nullptr) return std::unexpected(kit::message(msg::kNotSpline));
    return std::move(*found);
}

}  // namespace

std::expected<void, EngineError> splinedit_apply(Session& session, Handle handle, const SplineditRequest& request) {
    auto found = spline_entity(session, handle);
    if (!found) return std::unexpected(found.error());
    auto kind = edit(*found->kind.get_if<Type::Spline>(), request);
    if (!kind) return std::unexpected(kind.error());
    if (*kind != found->kind) {
        if (auto w = modify2::set_kind(session, handle, std::move(*kind)); !w) return std::unexpected(w.error());
    }
    return {};
}

namespace {

std::expected<kit::Answer, EngineError> run_splinedit(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    if (targets->empty()) return std::unexpected(p.bad(msg::kHandleRequired));
    const Handle handle = targets->front();
    auto found = spline_entity(session, handle);
    if (!found) return std::unexpected(found.error());
    const auto option_text = p.text("option");
    if (!option_text) return std::unexpected(option_text.error());
    std::string option = brivok_base::ascii::lower(*option_text);
    if (option == "join") {
        auto listed = p.opt_handle_list("handles2");
        if (!listed) return std::unexpected(listed.error());
        // Without "handles2" the selection is joined, as "handles" would take it.
        std::vector<Handle> others = *listed ? std::move(**listed) : session.selection();
        auto removed = join(session, handle, found->kind.get_if<Type::Spline>()->closed, others);
        if (!removed) return std::unexpected(removed.error());
        kit::Answer a = kit::Answer::object();
        a.set("handle", handle).set("joined", removed->size());
        return a;
    }
    auto request = request_of(p, std::move(option));
    if (!request) return std::unexpected(request.error());
    if (auto done = splinedit_apply(session, handle, *request); !done) return std::unexpected(done.error());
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
