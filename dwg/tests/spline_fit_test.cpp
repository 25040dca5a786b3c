// Splines defined by fit points: DWG keeps their fit data alone, and the DXF made of it carries
// the control data real programs rebuild from them; written as DWG again, a spline goes back as
// its fit data whenever its control data are that rebuild.
#include "dwg/internal/spline_fit.hpp"

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "dwg/bridge.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/reader.hpp"
#include "dwg/internal/schema.hpp"
#include "dwg/internal/writer.hpp"
#include "dwg/tests/kit.hpp"
#include "dwg/tests/real_files.hpp"
#include "dxf/tag_reader.hpp"

namespace fs = std::filesystem;
namespace bd = brivok_dwg;
namespace bi = brivok_dwg::internal;

namespace {

using brivok_dwg::test::first_of;
using brivok_dwg::test::read_file;
using brivok_dwg::test::real_dir;
using brivok_dwg::test::text_of;

// The groups of the first SPLINE of a DXF text: flags, degree, knots, control and fit points.
struct DxfSpline {
    std::int64_t flags = -1, degree = -1;
    std::vector<double> knots;
    std::vector<bd::Point3> control, fit;
};

std::vector<DxfSpline> splines(const bd::Bytes& dxf) {
    auto tags = brivok_dxf::parse(text_of(dxf));
    EXPECT_TRUE(tags);
    std::vector<DxfSpline> out;
    if (!tags) return out;
    for (const auto& rec : brivok_dxf::records(*tags)) {
        if (rec.type != "SPLINE") continue;
        DxfSpline& s = out.emplace_back();
        std::vector<bd::Point3>* last = nullptr;
        for (const auto& t : rec.tags) {
            switch (t.code) {
                case 70: s.flags = t.i64(); break;
                case 71: s.degree = t.i64(); break;
                case 40: s.knots.push_back(t.f64()); break;
                case 10: (last = &s.control)->push_back({t.f64(), 0, 0}); break;
                case 11: (last = &s.fit)->push_back({t.f64(), 0, 0}); break;
                case 20: case 21: if (last) last->back().y = t.f64(); break;
                case 30: case 31: if (last) last->back().z = t.f64(); break;
                default: break;
            }
        }
    }
    return out;
}

DxfSpline first_spline(const bd::Bytes& dxf) {
    auto all = splines(dxf);
    if (all.empty()) {
        ADD_FAILURE() << "no SPLINE";
        return {};
    }
    return all.front();
}

// The point of a non-rational spline at t, by the Cox-de Boor recursion: the plain reference.
double basis(const std::vector<double>& u, std::size_t i, std::size_t p, double t) {
    if (p == 0) return (u[i] <= t && t < u[i + 1]) || (t == u.back() && u[i] < t && t <= u[i + 1]) ? 1.0 : 0.0;
    double a = u[i + p] > u[i] ? (t - u[i]) / (u[i + p] - u[i]) * basis(u, i, p - 1, t) : 0.0;
    double b = u[i + p + 1] > u[i + 1] ? (u[i + p + 1] - t) / (u[i + p + 1] - u[i + 1]) * basis(u, i + 1, p - 1, t) : 0.0;
    return a + b;
}
bd::Point3 at(const std::vector<double>& u, const std::vector<bd::Point3>& c, double t) {
    bd::Point3 p;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const double b = basis(u, i, 3, t);
        p = {p.x + b * c[i].x, p.y + b * c[i].y, p.z + b * c[i].z};
    }
    return p;
}
double dist(bd::Point3 a, bd::Point3 b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }


}  // namespace

// The real program's DXF twin of TS1 holds the control data of the fitted spline its DWG stores
// as five fit points: the DXF our reader makes of the DWG holds the same ones, with the same
// flags, where it used to hold none (and a refit of another form).
TEST(SplineFit, DwgFitSplinesGetTheControlDataOfTheirTwin) {
    const fs::path dwg = real_dir() / "2000" / "TS1.dwg", twin = real_dir() / "2000" / "TS1.dxf";
    if (!fs::exists(dwg) || !fs::exists(twin)) GTEST_SKIP() << "no " << dwg;
    auto ours = bd::native::dwg_to_dxf(read_file(dwg));
    ASSERT_TRUE(ours) << ours.error();
    DxfSpline a = first_spline(*ours), b = first_spline(read_file(twin));
    EXPECT_EQ(a.flags, 1064);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.degree, 3);
    ASSERT_EQ(a.knots.size(), b.knots.size());
    ASSERT_EQ(a.control.size(), b.control.size());
    ASSERT_EQ(a.fit.size(), 5u);
    for (std::size_t i = 0; i < a.knots.size(); ++i) EXPECT_NEAR(a.knots[i], b.knots[i], 1e-12) << "knot " << i;
    for (std::size_t i = 0; i < a.control.size(); ++i) EXPECT_LT(dist(a.control[i], b.control[i]), 1e-12) << "point " << i;
}

// Every fitted spline of the real files (three to many fit points, all releases) keeps its
// degree and gets n + 2 control points on a curve through its fit points at their knots.
TEST(SplineFit, EveryRealFitSplinePassesThroughItsFitPoints) {
    int seen = 0;
    for (const char* dir : {"2000", "2004", "2007", "2010", "2013", "2018"})
        for (const auto& f : bd::test::files_of(dir)) {
            auto doc = bi::read_dwg(read_file(f));
            if (!doc || !first_of(*doc, "SPLINE")) continue;
            auto dxf = bd::native::dwg_to_dxf(read_file(f));
            ASSERT_TRUE(dxf) << dxf.error();
            SCOPED_TRACE(f.string());
            for (const DxfSpline& s : splines(*dxf)) {
                if (s.fit.empty()) continue;
                ++seen;
                EXPECT_EQ(s.degree, 3);
                EXPECT_EQ(s.flags & 1056, 1056);
                ASSERT_EQ(s.control.size(), s.fit.size() + 2);
                for (std::size_t i = 0; i < s.fit.size(); ++i) {
                    const double t = i == 0 ? 0.0 : i + 1 == s.fit.size() ? s.knots.back() : s.knots[i + 3];
                    EXPECT_LT(dist(at(s.knots, s.control, t), s.fit[i]), 1e-9) << "fit point " << i;
                }
            }
        }
    if (seen == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

// The rebuild: ends without a tangent are straight in the second derivative, an end with one
// starts in its direction; two fit points give a straight line.
TEST(SplineFit, TheRebuildMeetsItsEndConditions) {
    const std::vector<bd::Point3> fit = {{0, 0, 0}, {3, 4, 0}, {6, 0, 0}, {10, 1, 0}};
    auto natural = bi::curve_of_fit(fit, {}, {});
    ASSERT_TRUE(natural);
    ASSERT_EQ(natural->control.size(), 6u);
    EXPECT_EQ(natural->knots, (std::vector<double>{0, 0, 0, 0, 5, 5 + std::hypot(3, 4), 10 + std::hypot(4, 1),
                                                    10 + std::hypot(4, 1), 10 + std::hypot(4, 1), 10 + std::hypot(4, 1)}));
    // Second differences of the first and last three control points, weighted by their spans.
    const auto& c = natural->control;
    const auto& u = natural->knots;
    EXPECT_NEAR((c[2].x - c[1].x) / (u[5] - u[2]), (c[1].x - c[0].x) / (u[4] - u[1]), 1e-12);
    EXPECT_NEAR((c[5].y - c[4].y) / (u[8] - u[5]), (c[4].y - c[3].y) / (u[7] - u[4]), 1e-12);
    auto tangent = bi::curve_of_fit(fit, {0, 2, 0}, {});
    ASSERT_TRUE(tangent);
    EXPECT_EQ(tangent->control[1].x, 0.0);
    EXPECT_NEAR(tangent->control[1].y, 5.0 / 3, 1e-12);  // unit speed: a third of the first span
    auto line = bi::curve_of_fit(std::vector<bd::Point3>{{0, 0, 0}, {3, 0, 0}}, {}, {});
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->control[1].x, 1.0, 1e-12);
    EXPECT_NEAR(line->control[2].x, 2.0, 1e-12);
    // No curve: one point, two neighbours at one place, a value that is not finite.
    EXPECT_FALSE(bi::curve_of_fit(std::vector<bd::Point3>{{1, 1, 0}}, {}, {}));
    EXPECT_FALSE(bi::curve_of_fit(std::vector<bd::Point3>{{0, 0, 0}, {1, 1, 0}, {1, 1, 0}}, {}, {}));
    EXPECT_FALSE(bi::curve_of_fit(std::vector<bd::Point3>{{0, 0, 0}, {NAN, 1, 0}}, {}, {}));
}

// A long fit takes linear time and stays on its points: a spiral of 20,000 points.
TEST(SplineFit, ALongFitStaysOnItsPoints) {
    std::vector<bd::Point3> fit;
    for (int i = 0; i < 20000; ++i) fit.push_back({i * std::cos(i * 0.01), i * std::sin(i * 0.01), 0});
    auto c = bi::curve_of_fit(fit, {}, {});
    ASSERT_TRUE(c);
    for (std::size_t i : {std::size_t{1}, std::size_t{777}, std::size_t{19998}})
        EXPECT_LT(dist(at(c->knots, c->control, c->knots[i + 3]), fit[i]), 1e-6) << i;
}

// Written as DWG, the twin's fitted spline (and ours) goes back as its fit points, tangents and
// tolerance in every release; a spline whose control data were changed keeps those instead.
TEST(SplineFit, FitSplinesAreWrittenAsTheirFitData) {
    const fs::path dwg = real_dir() / "2000" / "TS1.dwg", twin = real_dir() / "2000" / "TS1.dxf";
    if (!fs::exists(dwg) || !fs::exists(twin)) GTEST_SKIP() << "no " << dwg;
    auto source = bi::read_dwg(read_file(dwg));
    ASSERT_TRUE(source) << source.error();
    const bd::Record* was = first_of(*source, "SPLINE");
    ASSERT_NE(was, nullptr);
    auto ours = bd::native::dwg_to_dxf(read_file(dwg));
    ASSERT_TRUE(ours) << ours.error();
    std::string moved = text_of(*ours);
    // The third control point moved: the curve is no longer the rebuild of its fit points.
    const std::string third = "\r\n 10\r\n24.74802648620394";
    ASSERT_NE(moved.find(third), std::string::npos);
    moved.replace(moved.find(third), third.size(), "\r\n 10\r\n24.75");
    for (const auto& [what, dxf] : {std::pair{"twin", read_file(twin)}, std::pair{"ours", *ours},
                                    std::pair{"moved", bd::test::bytes_of(moved)}}) {
        SCOPED_TRACE(what);
        auto read = bi::read_dxf(dxf);
        ASSERT_TRUE(read) << read.error();
        for (bd::Release r : bd::all_releases) {
            SCOPED_TRACE(std::string(bd::release_code(r)));
            auto back = bd::test::as_dwg_and_back(read->doc, r);
            ASSERT_TRUE(back) << back.error();
            const bd::Record* s = first_of(*back, "SPLINE");
            ASSERT_NE(s, nullptr);
            if (what == std::string("moved")) {
                EXPECT_EQ(bi::fv(*s, "scenario").integer(), 1);
                EXPECT_EQ(bi::fv(*s, "control").items().size(), 7u);
                if (r >= bd::Release::AC1027) {
                    EXPECT_EQ(bi::fv(*s, "spline_flags").integer(), 0);
                }
                continue;
            }
            EXPECT_EQ(bi::fv(*s, "scenario").integer(), 2);
            EXPECT_EQ(bi::fv(*s, "fit").items().size(), 5u);
            EXPECT_EQ(bi::fv(*s, "degree").integer(), 3);
            EXPECT_EQ(bi::fv(*s, "fit_tolerance").real(), bi::fv(*was, "fit_tolerance").real());
            EXPECT_EQ(bi::fv(*s, "start_tangent").point(), bd::Point3{});
            if (r >= bd::Release::AC1027) {
                EXPECT_EQ(bi::fv(*s, "spline_flags").integer(), 9);
            }
            for (std::size_t i = 0; i < 5; ++i)
                EXPECT_LT(dist(bi::fv(*s, "fit").items()[i][0].point(), bi::fv(*was, "fit").items()[i][0].point()), 1e-12);
        }
    }
}

namespace {

// A spline's groups as the drawing writes them, and what comes back of them through a DWG.
struct FitSplineCase {
    const char* what;
    std::int64_t flags;
    std::vector<double> knots;
    std::vector<bd::Point3> control;
    std::vector<double> weights;
    std::vector<bd::Point3> fit;
    std::optional<bd::Point3> start, end;
    double tolerance;
};

struct SplineGroups {
    std::int64_t flags = -1;
    std::vector<double> knots, weights;
    std::vector<bd::Point3> control, fit;
    std::optional<bd::Point3> start, end;
    std::optional<double> tolerance;
    bool xdata = false;
};

std::string fit_spline_dxf(const FitSplineCase& c) {
    std::string s = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                    "0\nSPLINE\n5\nA0\n100\nAcDbEntity\n8\n0\n100\nAcDbSpline\n";
    auto g = [&s](int code, auto v) { s += fmt::format("{}\n{}\n", code, v); };
    auto pt = [&g](int code, bd::Point3 p) {
        g(code, fmt::format("{:.17g}", p.x));
        g(code + 10, fmt::format("{:.17g}", p.y));
        g(code + 20, fmt::format("{:.17g}", p.z));
    };
    g(70, c.flags);
    g(71, 3);
    g(72, c.knots.size());
    g(73, c.control.size());
    g(74, c.fit.size());
    g(42, "1e-10");
    g(43, "1e-10");
    g(44, fmt::format("{:.17g}", c.tolerance));
    if (c.start) pt(12, *c.start);
    if (c.end) pt(13, *c.end);
    for (double k : c.knots) g(40, fmt::format("{:.17g}", k));
    for (std::size_t i = 0; i < c.control.size(); ++i) {
        pt(10, c.control[i]);
        if (i < c.weights.size()) g(41, fmt::format("{:.17g}", c.weights[i]));
    }
    for (const bd::Point3& p : c.fit) pt(11, p);
    return s + "0\nENDSEC\n0\nEOF\n";
}

SplineGroups spline_groups_of(const bd::Bytes& dxf) {
    SplineGroups s;
    auto tags = brivok_dxf::parse(text_of(dxf));
    EXPECT_TRUE(tags);
    if (!tags) return s;
    for (const auto& rec : brivok_dxf::records(*tags)) {
        if (rec.type != "SPLINE") continue;
        std::optional<bd::Point3>* tangent = nullptr;
        std::vector<bd::Point3>* list = nullptr;
        auto coord = [&](const brivok_dxf::Tag& t, int axis) {
            bd::Point3* p = tangent && *tangent ? &**tangent : list && !list->empty() ? &list->back() : nullptr;
            if (p) (axis == 1 ? p->y : p->z) = t.f64();
        };
        for (const auto& t : rec.tags) {
            const int c = t.code;
            if (c == 70) s.flags = t.i64();
            else if (c == 40) s.knots.push_back(t.f64());
            else if (c == 41) s.weights.push_back(t.f64());
            else if (c == 44) s.tolerance = t.f64();
            else if (c == 10 || c == 11) {
                tangent = nullptr;
                list = c == 10 ? &s.control : &s.fit;
                list->push_back({t.f64(), 0, 0});
            } else if (c == 12 || c == 13) {
                tangent = c == 12 ? &s.start : &s.end;
                *tangent = bd::Point3{t.f64(), 0, 0};
            } else if (c >= 20 && c <= 23) coord(t, 1);
            else if (c >= 30 && c <= 33) coord(t, 2);
            else if (c == 1001) s.xdata = true;
        }
        break;
    }
    return s;
}

std::vector<FitSplineCase> fit_spline_cases() {
    const std::vector<bd::Point3> fit = {{0, 0, 0}, {10, 2, 0}, {15, 10, 0}, {5, 12, 0}};
    const std::vector<bd::Point3> bezier = {{0, 0, 0}, {8.474290776134751, -5.848976151989701, 0},
                                            {26.15595883406331, 17.8489761519897, 0}, {5, 12, 0}};
    const std::vector<double> clamped = {0, 0, 0, 0, 1, 1, 1, 1};
    std::vector<bd::Point3> spiral;
    for (int i = 0; i < 3000; ++i) spiral.push_back({i * std::cos(i * 0.01), i * std::sin(i * 0.01), 0});
    return {
        {"open", 8, clamped, bezier, {}, fit, {}, {}, 0},
        {"tangents and tolerance", 8, clamped, bezier, {}, fit, bd::Point3{1, 0, 0}, bd::Point3{0, -1, 0}, 0.25},
        {"closed", 9, clamped, bezier, {}, fit, {}, {}, 0},
        {"closed periodic with a tangent", 11, {-3, -2, -1, 0, 1, 2, 3, 4}, bezier, {}, fit, {}, bd::Point3{0.6, 0.8, 0}, 0},
        {"rational", 12, clamped, bezier, {1, 0.5, 2, 1}, fit, {}, {}, 0},
        // Extended data of more than one block (a block holds at most 32767 bytes).
        {"3000 fit points", 8, clamped, bezier, {}, spiral, {}, {}, 0},
    };
}

}  // namespace

// A spline whose control data are not the rebuild of its fit points goes to DWG as its control
// data; its fit points, end tangents and fit tolerance come back with it from every release,
// the curve exactly as it was, and no extended data of their own reach the DXF.
TEST(SplineFit, FitDataOfAControlSplineSurviveADwg) {
    for (const FitSplineCase& c : fit_spline_cases()) {
        SCOPED_TRACE(c.what);
        const std::string dxf = fit_spline_dxf(c);
        for (bd::Release r : bd::all_releases) {
            SCOPED_TRACE(std::string(bd::release_code(r)));
            auto dwg = bd::native::dxf_to_dwg_as(bd::test::bytes_of(dxf), bd::release_code(r));
            ASSERT_TRUE(dwg) << dwg.error();
            auto back = bd::native::dwg_to_dxf(*dwg);
            ASSERT_TRUE(back) << back.error();
            const SplineGroups s = spline_groups_of(*back);
            EXPECT_EQ(s.flags, c.flags);
            EXPECT_EQ(s.knots, c.knots);
            EXPECT_EQ(s.control, c.control);
            EXPECT_EQ(s.weights, c.weights);
            EXPECT_EQ(s.fit, c.fit);
            EXPECT_EQ(s.start, c.start);
            EXPECT_EQ(s.end, c.end);
            EXPECT_EQ(s.tolerance, c.tolerance);
            EXPECT_FALSE(s.xdata);
        }
    }
}

// Fit data kept beside a curve that was changed since (as another program may do) are not
// given to it: the spline reads as its control data alone.
TEST(SplineFit, KeptFitDataOfAChangedCurveAreDropped) {
    const FitSplineCase c = fit_spline_cases().front();
    for (bd::Release r : {bd::Release::AC1015, bd::Release::AC1021, bd::Release::AC1032}) {
        SCOPED_TRACE(std::string(bd::release_code(r)));
        auto dwg = bd::native::dxf_to_dwg_as(bd::test::bytes_of(fit_spline_dxf(c)), bd::release_code(r));
        ASSERT_TRUE(dwg) << dwg.error();
        auto doc = bi::read_dwg(*dwg);
        ASSERT_TRUE(doc) << doc.error();
        for (auto& e : doc->entities) {
            if (e->name != "SPLINE") continue;
            auto changed = std::make_shared<bd::Record>(*e);
            auto& control = std::get<bd::Items>(changed->fields[static_cast<std::size_t>(changed->schema->slot("control"))].v);
            control[2][0].v = bd::Point3{26, 18, 0};
            e = std::move(changed);
        }
        auto again = bi::write_document(*doc);
        ASSERT_TRUE(again) << again.error();
        auto back = bd::native::dwg_to_dxf(*again);
        ASSERT_TRUE(back) << back.error();
        const SplineGroups s = spline_groups_of(*back);
        ASSERT_EQ(s.control.size(), 4u);
        EXPECT_EQ(s.control[2], (bd::Point3{26, 18, 0}));
        EXPECT_TRUE(s.fit.empty());
        EXPECT_FALSE(s.tolerance);
        EXPECT_FALSE(s.xdata);
    }
}
