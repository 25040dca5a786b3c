// The drafting toggles, OSNAP and DSETTINGS.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/ascii.hpp"
#include "doc/json.hpp"
#include "engine/cmd/settings/msg.hpp"
#include "engine/cmd/settings/settings.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::settings {

namespace {

// Whether the parameters give nothing to act on: OSNAP then flips, like a toggle.
bool empty_params(const Json& params) { return !params.is_object() || params.empty(); }

// A point whose components pass `ok`, else none (ignored without a message).
template <class Ok>
std::optional<Vec2> unit_param(const Json& params, std::string_view key, Ok ok) {
    const Json* v = member(params, key);
    if (v == nullptr) return std::nullopt;
    auto p = point_value(*v);
    if (!p || !ok(p->x) || !ok(p->y)) return std::nullopt;
    return p;
}

}  // namespace

std::expected<Json, EngineError> toggle(Session& session, const Json& params, bool Settings::*field,
                                        std::string_view name) {
    bool& value = session.settings().*field;
    const Json* on = member(params, "on");
    value = on != nullptr && on->is_boolean() ? on->get<bool>() : !value;
    session.touch();
    return Json{{"on", value}, {"message", msg::toggled(name, value)}};
}

std::expected<Json, EngineError> run_osnap(Session& session, const Json& params) {
    std::uint32_t& osmode = session.settings().osmode;
    if (empty_params(params)) {
        osmode ^= kSnapsOff;
    } else {
        const Json* given = member(params, "osmode");
        const Json* modes = member(params, "modes");
        if (auto n = u64_param(params, "osmode")) osmode = static_cast<std::uint32_t>(*n & 32767u);
        if (modes != nullptr && modes->is_array()) {
            std::uint32_t bits = 0;
            for (const Json& m : *modes) {
                if (!m.is_string()) continue;
                const std::string word = brivok_base::ascii::lower(m.get_ref<const std::string&>());
                if (word.size() < 3) continue;
                for (const SnapMode& row : kSnapModes) {
                    if (word.compare(0, 3, row.key) == 0) bits |= row.bit;
                }
            }
            osmode = bits;
        }
        if (given == nullptr && modes == nullptr) {
            const Json* on = member(params, "on");
            if (on != nullptr && on->is_boolean()) {
                osmode = on->get<bool>() ? osmode & ~kSnapsOff : osmode | kSnapsOff;
            } else {
                osmode ^= kSnapsOff;
            }
        }
    }
    session.touch();
    const bool on = (osmode & kSnapsOff) == 0;
    Json names = Json::array();
    for (const SnapMode& row : kSnapModes) {
        if ((osmode & row.bit) != 0) names.push_back(row.name);
    }
    return Json{{"on", on}, {"osmode", osmode}, {"modes", std::move(names)},
                {"message", msg::toggled("Osnap", on)}};
}

std::expected<Json, EngineError> run_dsettings(Session& session, const Json& params) {
    if (auto p = unit_param(params, "snapunit", [](double v) { return v > 0; })) {
        if (auto r = sysvars::set(session, "SNAPUNIT", Json::array({p->x, p->y})); !r) {
            return std::unexpected(r.error());
        }
    }
    if (auto p = unit_param(params, "gridunit", [](double v) { return v >= 0; })) {
        if (auto r = sysvars::set(session, "GRIDUNIT", Json::array({p->x, p->y})); !r) {
            return std::unexpected(r.error());
        }
    }
    if (const Json* a = member(params, "polarang"); a != nullptr && a->is_number()) {
        const double degrees = a->get<double>();
        if (std::isfinite(degrees) && degrees > 0) session.settings().polarang = degrees * std::numbers::pi / 180.0;
    }
    if (auto major = u64_param(params, "gridmajor")) {
        session.settings().gridmajor = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*major, 1, 100));
    }
    session.touch();
    return brivok_doc::json::to_value(session.drafting_settings());
}

}  // namespace brivok_engine::cmd::settings
