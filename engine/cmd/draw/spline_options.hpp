// What SPLINE offers besides plain fit points: the fit options (knot parameterisation, end
// tangents, fit tolerance) on both faces, the knot setting the drawing remembers (SPLKNOTS), and
// the conversion of polylines with straight segments into fitted splines.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/cmd/kit/select_phase.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/params.hpp"
#include "geom/spline.hpp"

namespace brivok_engine::cmd::spline_opts {

using brivok_geom::FitOptions;
using brivok_geom::KnotParam;

// The most fit or control points a spline command takes.
inline constexpr std::size_t kMaxPoints = 20000;

// The degree of a control-point spline: an integer of 0 or more under "degree", 0 giving 1 and
// 10 or more giving 10; 3 without one.
std::expected<std::size_t, EngineError> control_degree(const kit::Params& p);

// A point list from JSON within the range of a drawing, else the refusal under its key.
std::expected<void, EngineError> within_range(std::string_view id, std::string_view key,
                                              const std::vector<Vec2>& points);

// "Chord", "Square root", "Uniform".
std::string_view display_name(KnotParam k);
// SPLKNOTS of the active drawing (0 Chord, 1 SqrtChord, 2 Uniform); Chord for anything else and
// without a document.
KnotParam current_knots(const Session& session);
// "knots", "tolerance", "startTangent", "endTangent" of `spline`.
std::expected<FitOptions, EngineError> fit_options(const Session& session, const kit::Params& p);

// The fitted spline through a polyline's vertices, or why it cannot be made: arc segments, a z
// that varies, not a polyline, or too few or too many vertices. A flat polyline off z = 0 (an
// elevation, a constant z) converts through its x and y: a spline has no z of its own.
std::expected<brivok_geom::Spline, std::string_view> polyline_spline(const brivok_doc::entity::EntityKind& kind,
                                                                      const FitOptions& opts);
// The typed conversion: objects that cannot be converted are reported and passed over. The
// number converted.
std::expected<std::size_t, EngineError> convert_objects(Session& session, const std::vector<Handle>& handles,
                                                        const FitOptions& opts);
// {object: handle | true, handles?, handle?, fit options} -> {"handles"}: every object or none.
std::expected<kit::Answer, EngineError> run_object(Session& session, const kit::Params& p);

// What one answer to an option question does to the SPLINE machine.
enum class AskStep : std::uint8_t {
    Stay,    // the question stays open
    Back,    // answered: back to the point prompts
    Finish,  // answered: the spline is finished now
    End,     // the command ends without a new spline
};

// The option question SPLINE has open.
struct SplineAsk {
    enum class Kind : std::uint8_t { Knots, StartTangent, EndTangent, Tolerance, Object };
    Kind kind = Kind::Knots;
    kit::SelectPhase phase;  // Object: the polylines to convert

    // "Knots", "start Tangency", "end Tangency", "toLerance", "Object"; none for other text.
    static std::optional<SplineAsk> from_keyword(std::string_view keyword);
    Prompt prompt(const FitOptions& opts, const std::vector<Vec2>& fit) const;
    std::expected<AskStep, EngineError> input(Session& session, const Input& in, FitOptions& opts,
                                              const std::vector<Vec2>& fit);
};

}  // namespace brivok_engine::cmd::spline_opts
