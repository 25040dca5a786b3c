// SPLINEDIT's JSON face: one spline, one option, the result written back into the same entity.
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/cmd/modify/splinedit/msg.hpp"
#include "engine/cmd/modify/splinedit/splinedit.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::splinedit {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

std::expected<std::size_t, EngineError> index_req(const Json& params, std::string_view key,
                                                  std::string_view message) {
    const auto v = u64_param(params, key);
    if (!v) return std::unexpected(bad(kId, message));
    return static_cast<std::size_t>(*v);
}

// A tangent direction: none when missing or null, else a vector longer than 1e-12, normalised.
std::expected<std::optional<Vec2>, EngineError> dir_param(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    if (v == nullptr || v->is_null()) return std::optional<Vec2>{};
    const auto d = point_value(*v);
    if (!d || d->len() <= 1e-12) return std::unexpected(bad(kId, msg::direction(key)));
    return std::optional<Vec2>{d->normalized()};
}

// The edit an option names, run on a copy of the spline.
std::expected<ent::EntityKind, EngineError> edit(const std::string& option, const Spline& s, const Json& params) {
    const auto with_index = [&](auto&& f) -> std::expected<ent::EntityKind, EngineError> {
        auto i = index_req(params, "index", msg::kIndexRequired);
        if (!i) return std::unexpected(i.error());
        auto r = f(*i);
        if (!r) return std::unexpected(r.error());
        return ent::EntityKind(std::move(*r));
    };
    const auto moving = [&](auto&& f) {
        return with_index([&](std::size_t i) -> std::expected<Spline, EngineError> {
            auto to = point_req(kId, params, "to");
            if (!to) return std::unexpected(to.error());
            return f(i, *to);
        });
    };
    const auto at = [&](auto&& f) -> std::expected<ent::EntityKind, EngineError> {
        auto p = point_req(kId, params, "at");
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
        auto r = refit(s, points_param(params, "fit"));
        if (!r) return std::unexpected(r.error());
        return ent::EntityKind(std::move(*r));
    }
    if (option == "polyline") {
        const std::size_t precision = std::clamp<std::uint64_t>(u64_param(params, "precision").value_or(10), 1, 99);
        return ent::EntityKind(spline_to_poly(s, precision));
    }
    if (option == "move") {
        return moving([&](std::size_t i, Vec2 to) { return s.fit.empty() ? move_control(s, i, to) : move_fit(s, i, to); });
    }
    if (option == "fitmove") return moving([&](std::size_t i, Vec2 to) { return move_fit(s, i, to); });
    if (option == "fitadd") {
        return moving([&](std::size_t i, Vec2 to) { return add_fit(s, i, to, bool_or(params, "before", false)); });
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
        auto tol = f64_req(kId, params, "tolerance");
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
            auto w = f64_req(kId, params, "weight");
            if (!w) return std::unexpected(w.error());
            return set_weight(s, i, *w);
        });
    }
    if (option == "elevate") {
        auto order = index_req(params, "order", msg::kOrderRequired);
        if (!order) return std::unexpected(order.error());
        auto r = elevate(s, *order);
        if (!r) return std::unexpected(r.error());
        return ent::EntityKind(std::move(*r));
    }
    return std::unexpected(bad(kId, msg::kUnknownOption));
}

}  // namespace

std::expected<Json, EngineError> run_splinedit(Session& session, const Json& params) {
    auto targets = cmd::targets(session, params);
    if (!targets) return std::unexpected(targets.error());
    if (targets->empty()) return std::unexpected(bad(kId, msg::kHandleRequired));
    const Handle handle = targets->front();
    auto found = curves::entity(session, handle);
    if (!found) return std::unexpected(found.error());
    if (curves::is_locked(session, handle)) return std::unexpected(kit::message(kit::msg::kLockedLayer));
    const auto* spline = found->kind.get_if<Type::Spline>();
    if (spline == nullptr) return std::unexpected(kit::message(msg::kNotSpline));
    const auto option_text = str_param(params, "option");
    if (!option_text) return std::unexpected(bad(kId, msg::kOptionRequired));
    const std::string option = brivok_base::ascii::lower(*option_text);
    if (option == "join") {
        const Json* list = member(params, "handles2");
        Json query = Json::object();
        if (list != nullptr && !list->is_null()) query["handles"] = *list;
        auto others = cmd::targets(session, query);
        if (!others) return std::unexpected(others.error());
        auto removed = join(session, handle, spline->closed, *others);
        if (!removed) return std::unexpected(removed.error());
        return Json{{"handle", handle.hex()}, {"joined", removed->size()}};
    }
    auto kind = edit(option, *spline, params);
    if (!kind) return std::unexpected(kind.error());
    if (*kind != found->kind) {
        if (auto w = modify2::set_kind(session, handle, std::move(*kind)); !w) return std::unexpected(w.error());
    }
    return kit::added(handle);
}

}  // namespace brivok_engine::cmd::splinedit
