// UNITS, LIMITS and DDPTYPE: the unit formats and precisions, the drawing limits and the point
// style, kept in the drawing header.
#include <algorithm>
#include <array>

#include "doc/drawing.hpp"
#include "doc/header_domain.hpp"
#include "engine/cmd/props/msg.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::props {

namespace {

// The unit variables in the order they are applied, with their key and the value a missing
// variable stands for; their ranges are the header's own (doc/header_domain.hpp).
struct UnitVar {
    std::string_view key;
    std::string_view var;
    std::int64_t fallback;
};
constexpr std::array<UnitVar, 5> kUnitVars{{
    {"lunits", "LUNITS", 2},
    {"luprec", "LUPREC", 4},
    {"aunits", "AUNITS", 0},
    {"auprec", "AUPREC", 0},
    {"insunits", "INSUNITS", 1},
}};

// A whole number, clamped into the variable's range.
std::int64_t clamped(const UnitVar& u, std::int64_t n) {
    const brivok_doc::header::Domain& range = *brivok_doc::header::find_domain(u.var);
    return std::clamp(n, range.min, range.max);
}


// In the order of kUnitVars, as the row names them.
// Out of range values are held to the variable's range, so the entries name no range.
constexpr kit::Param kUnitsParams[] = {
    kit::integer("lunits").must_be("a whole number"),  kit::integer("luprec").must_be("a whole number"),
    kit::integer("aunits").must_be("a whole number"),  kit::integer("auprec").must_be("a whole number"),
    kit::integer("insunits").must_be("a whole number"),
};
constexpr kit::Param kLimitsParams[] = {kit::point("min").required(), kit::point("max").required()};
constexpr kit::Param kPtypeParams[] = {
    // The row shows both as required; a call sets either alone, or neither to change nothing.
    kit::integer("pdmode").must_be(msg::kPdmodeRule).unlisted(),
    // As `pdmode`.
    kit::number("pdsize").unlisted(),
};

std::expected<kit::Answer, EngineError> run_units(Session& session, const kit::Params& p) {
    // A listing takes the drawing for writing only when a value is given, so it records no step.
    std::vector<std::pair<std::string_view, std::int64_t>> changes;
    for (const auto& u : kUnitVars) {
        auto n = p.opt_integer(u.key);
        if (!n) return std::unexpected(n.error());
        if (*n) changes.emplace_back(u.var, clamped(u, **n));
    }
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing* d = doc->get();
    if (!changes.empty()) {
        auto w = session.doc_mut();
        if (!w) return std::unexpected(w.error());
        for (const auto& [var, n] : changes) (*w)->header.set_i64(var, n);
        d = *w;
    }
    kit::Answer a = kit::Answer::object();
    for (const auto& u : kUnitVars) a.set(u.key, d->header.i64(u.var, u.fallback));
    return a;
}

std::expected<kit::Answer, EngineError> run_limits(Session& session, const kit::Params& p) {
    const auto min = p.point("min");
    if (!min) return std::unexpected(min.error());
    const auto max = p.point("max");
    if (!max) return std::unexpected(max.error());
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    using brivok_doc::header::HVal;
    (*d)->header.set("LIMMIN", HVal::point({min->x, min->y, 0.0}));
    (*d)->header.set("LIMMAX", HVal::point({max->x, max->y, 0.0}));
    return kit::Answer();
}

std::expected<kit::Answer, EngineError> run_ddptype(Session& session, const kit::Params& p) {
    const auto mode = p.opt_integer("pdmode");
    if (!mode) return std::unexpected(mode.error());
    if (*mode && !brivok_doc::header::holds(*brivok_doc::header::find_domain("PDMODE"), **mode)) {
        return std::unexpected(p.refuse("pdmode"));
    }
    const auto size = p.opt_number("pdsize");
    if (!size) return std::unexpected(size.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    if (!*mode && !*size) return kit::Answer();
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    if (*mode) (*d)->header.set_i64("PDMODE", **mode);
    if (*size) (*d)->header.set_f64("PDSIZE", **size);
    return kit::Answer();
}

}  // namespace

const kit::Register drawing_settings_commands{
    kit::Command("units", "Units...", {.enabled = &has_doc, .undo = true})
        .menu({"Format", "Units..."})
        .aliases({"un"})
        .params("{lunits?: 1..5, luprec?: 0..8, aunits?: 0..4, auprec?: 0..8, insunits?}")
        .schema(kUnitsParams)
        .run(&run_units),
    kit::Command("limits", "Drawing Limits", {.enabled = &has_doc, .undo = true})
        .menu({"Format", "Drawing Limits"})
        .params("{min: [x,y], max: [x,y]}")
        .schema(kLimitsParams)
        .run(&run_limits),
    kit::Command("ddptype", "Point Style...", {.enabled = &has_doc, .undo = true})
        .menu({"Format", "Point Style..."})
        .params("{pdmode, pdsize}")
        .machine(nullptr)
        .schema(kPtypeParams)
        .run(&run_ddptype),
};

}  // namespace brivok_engine::cmd::props
