// The header variables of the modify machines as SETVAR and GETVAR see them: the value the drawing
// holds, or the machine's default while it holds none. TRIMEXTENDMODE, PROJMODE and EDGEMODE of
// TRIM and EXTEND; FILLETRAD, TRIMMODE, CHAMMODE and CHAMFERA to CHAMFERD of FILLET and CHAMFER;
// OFFSETERASE and OFFSETLAYER of OFFSET (its distance, OFFSETDIST, is the session registry's).
#include <cmath>
#include <limits>

#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::modify {

namespace {

// A switch or mode: its integer reading; set as a whole number from 0 to `max`.
template <class V>
std::optional<Json> get_int(const Session& session) {
    auto doc = session.doc();
    if (!doc) return std::nullopt;
    return Json((*doc)->header.i64(V::name, V::fallback));
}

template <class V>
std::expected<void, EngineError> set_int(Session& session, const Json& value) {
    const auto v = sysvars::read_unsigned(value, V::max);
    if (!v) {
        return std::unexpected(cmd::bad("setvar", brivok_engine::msg::invalid_value(
                                                      V::name, brivok_engine::msg::whole_numbers(0, static_cast<std::int64_t>(V::max)))));
    }
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    (*drawing)->header.set_i64(V::name, static_cast<std::int64_t>(*v));
    return {};
}

// A radius, distance or angle (radians): a finite number from 0 up to, not including, `limit`.
template <class V>
std::optional<Json> get_real(const Session& session) {
    auto doc = session.doc();
    if (!doc) return std::nullopt;
    return Json((*doc)->header.f64(V::name, 0.0));
}

template <class V>
std::expected<void, EngineError> set_real(Session& session, const Json& value) {
    const auto v = sysvars::read_real(value);
    if (!v || !std::isfinite(*v) || *v < 0.0 || *v >= V::limit) {
        return std::unexpected(cmd::bad("setvar", brivok_engine::msg::invalid_value(V::name, V::values)));
    }
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    (*drawing)->header.set_f64(V::name, *v);
    return {};
}

// The variables' names, as template arguments.
constexpr char kTrimExtendMode[] = "TRIMEXTENDMODE";
constexpr char kProjMode[] = "PROJMODE";
constexpr char kEdgeMode[] = "EDGEMODE";
constexpr char kTrimMode[] = "TRIMMODE";
constexpr char kChamMode[] = "CHAMMODE";
constexpr char kFilletRad[] = "FILLETRAD";
constexpr char kChamferA[] = "CHAMFERA";
constexpr char kChamferB[] = "CHAMFERB";
constexpr char kChamferC[] = "CHAMFERC";
constexpr char kChamferD[] = "CHAMFERD";
constexpr char kOffsetErase[] = "OFFSETERASE";
constexpr char kOffsetLayer[] = "OFFSETLAYER";

template <const char* Name, std::int64_t Fallback, std::uint64_t Max>
struct IntVar {
    static constexpr std::string_view name = Name;
    static constexpr std::int64_t fallback = Fallback;
    static constexpr std::uint64_t max = Max;
};

template <const char* Name, bool Angle = false>
struct RealVar {
    static constexpr std::string_view name = Name;
    static constexpr double limit = Angle ? brivok_geom::kPi : std::numeric_limits<double>::infinity();
    static constexpr std::string_view values =
        Angle ? "an angle in radians, 0 or more and below pi" : "a distance of 0 or more";
};

template <class V>
sysvars::TableVar int_var() {
    sysvars::TableVar v;
    v.name = V::name;
    v.get = &get_int<V>;
    v.set = &set_int<V>;
    return v;
}

template <class V>
sysvars::TableVar real_var() {
    sysvars::TableVar v;
    v.name = V::name;
    v.get = &get_real<V>;
    v.set = &set_real<V>;
    return v;
}

}  // namespace

std::vector<sysvars::TableVar> variables() {
    return {int_var<IntVar<kTrimExtendMode, 1, 1>>(),
            int_var<IntVar<kProjMode, 1, 2>>(),
            int_var<IntVar<kEdgeMode, 0, 1>>(),
            int_var<IntVar<kTrimMode, 1, 1>>(),
            int_var<IntVar<kChamMode, 0, 1>>(),
            real_var<RealVar<kFilletRad>>(),
            real_var<RealVar<kChamferA>>(),
            real_var<RealVar<kChamferB>>(),
            real_var<RealVar<kChamferC>>(),
            real_var<RealVar<kChamferD, true>>(),
            int_var<IntVar<kOffsetErase, 0, 1>>(),
            int_var<IntVar<kOffsetLayer, 0, 1>>()};
}

}  // namespace brivok_engine::cmd::modify
