// PEDIT's face on parameters: the targets, the conversion of lines and arcs, and the polyline
// options.
#include "engine/cmd/modify/pedit/pedit.hpp"

#include <string>
#include <unordered_set>

#include "base/json_sink.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/handle_key.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/plane.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/cmd/modify/pedit/msg.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify2 {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

// The option's full word for a recognised full word or letter (lower case only).
std::optional<std::string_view> option_word(std::string_view option) {
    static constexpr std::pair<std::string_view, std::string_view> kOptions[] = {
        {"close", "c"}, {"open", "o"},    {"join", "j"},    {"width", "w"},    {"fit", "f"},
        {"spline", "s"}, {"decurve", "d"}, {"reverse", "r"}, {"ltypegen", "l"}, {"vertex", "e"},
    };
    if (option.empty() || option.size() > 8) return std::nullopt;
    for (const auto& [word, letter] : kOptions) {
        if (option == word || option == letter) return word;
    }
    return std::nullopt;
}

}  // namespace

std::optional<LwPolyline> as_lwpoly(const ent::EntityKind& kind) {
    if (const auto* p = kind.get_if<Type::LwPolyline>()) return *p;
    if (kind.type() != Type::Line && kind.type() != Type::Arc) return std::nullopt;
    // A polyline lies at one height: a line climbing from one end to the other would lose its slope.
    if (!curves::level_height(kind)) return std::nullopt;
    auto chain = curves::Chain::of(kind);
    if (!chain) return std::nullopt;
    LwPolyline out;
    out.vertices = chain->vertices();
    return *curves::on_plane_of(kind, std::move(out)).get_if<Type::LwPolyline>();
}

std::expected<PeditResult, EngineError> pedit_apply(Session& session, Handle handle, const PeditRequest& request) {
    auto found = curves::entity(session, handle);
    if (!found) return std::unexpected(found.error());
    if (curves::is_locked(session, handle)) return std::unexpected(other(kit::msg::kLockedLayer));
    const ent::EntityKind& kind = found->kind;
    const bool converting = kind.type() == Type::Line || kind.type() == Type::Arc;
    if (converting) {
        if (!request.convert) return std::unexpected(other(pedit_msg::kNotPolyline));
    } else if (kind.type() != Type::LwPolyline) {
        return std::unexpected(other(pedit_msg::kNotPolyline));
    }
    auto poly = as_lwpoly(kind);
    if (!poly) return std::unexpected(other(pedit_msg::kCannotConvert));
    const auto word = option_word(request.option);
    if (!word) return std::unexpected(bad(kPeditId, pedit_msg::kUnknownOption));

    if (*word == "close") {
        poly->closed = poly->vertices.size() >= 2;
    } else if (*word == "open") {
        poly->closed = false;
    } else if (*word == "width") {
        if (request.width < 0) return std::unexpected(bad(kPeditId, pedit_msg::kWidthNegative));
        kit::set_global_width(*poly, request.width);
    } else if (*word == "fit") {
        auto tangents = pedit_vertex::tangent_directions(request.tangents, poly->vertices.size());
        if (!tangents) return std::unexpected(tangents.error());
        poly->vertices = fit_vertices(poly->vertices, poly->closed, *tangents);
    } else if (*word == "spline") {
        poly->vertices = spline_vertices(poly->vertices, poly->closed, spline_segments(session));
    } else if (*word == "decurve") {
        for (PolyVertex& v : poly->vertices) v.bulge = 0;
    } else if (*word == "reverse") {
        poly->vertices = curves::reverse_vertices(poly->vertices, true);
    } else if (*word == "ltypegen") {
        poly->plinegen = request.linetype_on.value_or(!poly->plinegen);
    } else if (*word == "vertex") {
        auto r = pedit_vertex::apply(session, handle, *poly, request);
        if (!r) return std::unexpected(r.error());
        if (*r) {  // break wrote the drawing itself
            PeditResult broken(handle);
            broken.pieces = std::move(**r);
            return broken;
        }
    }

    // An option that changed nothing leaves the entity alone, so no empty undo step is taken.
    const auto* stored = kind.get_if<Type::LwPolyline>();
    if (converting || stored == nullptr || *stored != *poly) {
        if (auto w = set_kind(session, handle, *poly); !w) return std::unexpected(w.error());
    }
    if (*word == "join") {
        auto joined = pedit_join(session, handle, request.others, request.fuzz);
        if (!joined) return std::unexpected(joined.error());
        PeditResult grown(handle);
        grown.joined = *joined;
        return grown;
    }
    return PeditResult(handle);
}

namespace {

constexpr kit::Param kPeditParams[] = {
    kit::handles(),
    kit::text("option").required().bare_refusal(),
    kit::number("width"),
    kit::value("handles2"),
    kit::number("fuzz"),
    kit::text("action"),
    kit::integer("index", 0).bare_refusal(),
    kit::integer("index2", 0),
    kit::point("to"),
    kit::number("startWidth"),
    kit::number("endWidth"),
    kit::value("tangents"),
    kit::boolean("convert"),
    // Callers of the older form give ltypegen's value as `on` and join's objects as `join`.
    kit::boolean("on").unlisted(),
    kit::value("join").unlisted(),
};

// The values the option takes, read only for that option (an unknown option reads none and is
// refused object by object).
std::expected<PeditRequest, EngineError> request_of(const kit::Params& p, std::string option) {
    PeditRequest r;
    r.option = std::move(option);
    auto convert = p.opt_boolean("convert");
    if (!convert) return std::unexpected(convert.error());
    r.convert = convert->value_or(true);
    const auto word = option_word(r.option);
    if (!word) return r;
    if (*word == "width") {
        auto w = p.opt_number("width");
        if (!w) return std::unexpected(w.error());
        if (!*w) return std::unexpected(p.missing("width"));
        r.width = **w;
    } else if (*word == "fit") {
        auto value = p.opt_value("tangents");
        if (!value) return std::unexpected(value.error());
        auto tangents = pedit_vertex::tangent_list(*value);
        if (!tangents) return std::unexpected(tangents.error());
        r.tangents = std::move(*tangents);
    } else if (*word == "ltypegen") {
        auto on = p.opt_boolean("on");
        if (!on) return std::unexpected(on.error());
        r.linetype_on = *on;
    } else if (*word == "join") {
        auto others = kit::opt_handle_list_at(p, "handles2");
        if (!others) return std::unexpected(others.error());
        if (!*others) {
            others = kit::opt_handle_list_at(p, "join");
            if (!others) return std::unexpected(others.error());
        }
        r.others = std::move(*others).value_or(std::vector<Handle>{});
        auto fuzz = p.opt_number("fuzz");
        if (!fuzz) return std::unexpected(fuzz.error());
        r.fuzz = fuzz->value_or(0.0);
    } else if (*word == "vertex") {
        auto index = p.opt_integer("index");
        if (!index) return std::unexpected(index.error());
        if (!*index) return std::unexpected(p.bad(pedit_msg::kIndexRequired));
        r.index = static_cast<std::uint64_t>(**index);
        auto action = p.opt_text("action");
        if (!action) return std::unexpected(action.error());
        r.action = std::move(*action).value_or("move");
        auto index2 = p.opt_integer("index2");
        if (!index2) return std::unexpected(index2.error());
        if (*index2) r.index2 = static_cast<std::uint64_t>(**index2);
        auto to = p.opt_point("to");
        if (!to) return std::unexpected(to.error());
        r.to = *to;
        auto start = p.opt_number("startWidth");
        if (!start) return std::unexpected(start.error());
        r.start_width = start->value_or(0.0);
        auto end = p.opt_number("endWidth");
        if (!end) return std::unexpected(end.error());
        r.end_width = *end;
    }
    return r;
}

// The results of several targets, in target order.
struct PeditResults {
    const std::vector<PeditResult>* list;
};

void write_result(brivok_base::json::Sink& sink, const PeditResult& r) {
    sink.member("handle", r.handle.hex());
    if (r.pieces) {
        sink.key("handles");
        sink.begin_array();
        for (Handle h : *r.pieces) sink.string(h.hex());
        sink.end_array();
    }
    if (r.joined) sink.member_uint("joined", *r.joined);
}

void serialize(brivok_base::json::Sink& sink, const PeditResults& v) {
    sink.begin_array();
    for (const PeditResult& r : *v.list) {
        sink.begin_object();
        write_result(sink, r);
        sink.end_object();
    }
    sink.end_array();
}

// {handle | handles, option, ...} -> {"handle"} (one target; with "joined" for join, "handles"
// for the vertex action break) or {"results": [...]}.
std::expected<kit::Answer, EngineError> run_pedit(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    if (targets->empty()) return std::unexpected(p.bad(pedit_msg::kHandleRequired));
    auto option = p.text("option");
    if (!option) return std::unexpected(option.error());
    auto request = request_of(p, std::move(*option));
    if (!request) return std::unexpected(request.error());
    // Only a join erases: what an earlier target of the call took in is part of that polyline now,
    // and is passed over rather than refused as missing.
    std::unordered_set<Handle> present;
    if (option_word(request->option) == "join") {
        for (Handle h : *targets) {
            if (curves::entity(session, h)) present.insert(h);
        }
    }
    std::vector<PeditResult> results;
    for (Handle h : *targets) {
        if (present.contains(h) && !curves::entity(session, h)) continue;
        auto r = pedit_apply(session, h, *request);
        if (!r) return std::unexpected(r.error());
        results.push_back(std::move(*r));
    }
    kit::Answer a = kit::Answer::object();
    if (results.size() == 1) {
        const PeditResult& r = results.front();
        a.set("handle", r.handle);
        if (r.pieces) a.set("handles", std::span<const Handle>(*r.pieces));
        if (r.joined) a.set("joined", *r.joined);
        return a;
    }
    a.record("results", PeditResults{&results});
    return a;
}

}  // namespace

const kit::Register pedit_commands{
    kit::Command("pedit", "Polyline", modify::kRowDefaults)
        .menu({"Modify", "Object", "Polyline"})
        .aliases({"pe"})
        .params(
            "{handle | handles, option: close|open|join|width|fit|spline|decurve|reverse|ltypegen|vertex, width?, "
            "handles2? (join), fuzz?, action?: move|insert|straighten|break|width|regen, index?, index2? "
            "(straighten, break), to?, startWidth?, endWidth?, tangents?: [{index, angle (deg) | direction}] "
            "(fit), convert?: bool}")
        .schema(kPeditParams)
        .machine(&pedit_machine)
        .run(&run_pedit),
};

}  // namespace brivok_engine::cmd::modify2
