// The curve a spline's fit data stand for. A DWG file keeps a spline drawn through fit points as
// its fit data alone (the fit points, the end tangents and the fit tolerance); whoever reads it
// rebuilds the control data. This is the rebuild real programs make, checked against the DXF
// twins of real files: a cubic through the fit points, its knots the running chord lengths
// (not scaled to 0..1), with n + 2 control points for n fit points; an end with a tangent gets
// that first derivative (a unit vector: the chord-length parameter runs at about unit speed),
// an end without one a second derivative of zero.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "dwg/document.hpp"
#include "dxf/tag.hpp"

namespace brivok_dwg::internal {

struct FitCurve {
    std::vector<double> knots;    // n + 6 values
    std::vector<Point3> control;  // n + 2 points
};

// The cubic through `fit` with the given end tangents (a zero or non-finite tangent: none).
// None for fewer than two fit points, two neighbours at the same place, or values that are not
// finite. The solve is tridiagonal: linear in the number of points.
std::optional<FitCurve> curve_of_fit(std::span<const Point3> fit, Point3 start_tangent, Point3 end_tangent);

// Whether control data (`knots`, `control`, no weights) are the curve of `fit`: the knots equal
// to 1e-9 of the domain once both run over 0..1, the control points to 1e-9 of the fit points'
// extent. Data a program fitted in its own way, or edited since, are not.
bool is_curve_of_fit(std::span<const double> knots, std::span<const Point3> control, std::span<const Point3> fit,
                     Point3 start_tangent, Point3 end_tangent);

// The fit data of a spline that DWG keeps as its control data: a DWG spline holds one or the
// other, so these go beside the curve as extended data of the program's own application, read
// back only while the curve is the one they were written with.
struct KeptFit {
    std::vector<Point3> fit;
    std::optional<Point3> start_tangent, end_tangent;
    double tolerance = 0;
};
inline constexpr std::string_view kept_fit_app = "BRIVOK";

// A digest of a spline record's curve: degree, flags, knots, control points and weights.
std::uint64_t curve_digest(const Record& spline);

// The extended data groups (1001 on) that keep `fit` for a curve of digest `digest`.
std::vector<brivok_dxf::Tag> kept_fit_groups(const KeptFit& fit, std::uint64_t digest);

// Where the kept fit data lie among a record's extended data blocks: [first, end), the first
// block of the program's application (named by `app_name` from its handle) that begins with
// their keyword and the blocks of that application right after it (long data are cut into
// several). Empty when there are none. `unicode`: texts as UTF-16 (R2007 on), else as
// code-page bytes.
std::pair<std::size_t, std::size_t> kept_fit_blocks(std::span<const Eed> eed,
                                                    const std::function<std::string_view(std::uint64_t)>& app_name,
                                                    bool unicode);

// The fit data of those blocks, when they are whole and were written for the curve of digest
// `digest`; none otherwise (a curve changed since, by another program, keeps no stale fit).
std::optional<KeptFit> read_kept_fit(std::span<const Eed> blocks, bool unicode, std::uint64_t digest);

}  // namespace brivok_dwg::internal
