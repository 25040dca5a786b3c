#include "io/pdf/sheets.hpp"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "doc/drawing.hpp"
#include "doc/entity/curves.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/solid.hpp"
#include "doc/entity/text.hpp"
#include "doc/entity/viewport.hpp"
#include "doc/plot_style.hpp"
#include "io/export/framed.hpp"
#include "io/pdf/internal/place.hpp"
#include "io/pdf/plot.hpp"
#include "io/tests/pdf_support.hpp"

namespace pdf = brivok_io::pdf;
namespace be = brivok_doc::entity;
using brivok_doc::Drawing;
using brivok_doc::Space;
using brivok_geom::Bounds2;
using brivok_geom::Vec2;
using brivok_io::pdf_test::run;
using brivok_io::pdf_test::TempFile;
using Json = nlohmann::json;

namespace {

void add_line(Drawing& d, std::uint64_t handle, Vec2 a, Vec2 b, std::string layer = "0",
              be::Lineweight weight = be::Lineweight::by_layer()) {
    be::Common c;
    c.layer = std::move(layer);
    c.lineweight = weight;
    d.next_handle.raise_to(handle + 1);
    ASSERT_TRUE(d.model.push(be::Entity{brivok_doc::Handle(handle), c, be::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}}));
}

// The page labels of a file, in page order.
std::vector<std::string> labels(const std::string& file) {
    std::vector<std::string> out;
    for (std::size_t at = file.find("<< /P ("); at != std::string::npos; at = file.find("<< /P (", at + 1)) {
        const std::size_t b = at + 7;
        out.push_back(file.substr(b, file.find(')', b) - b));
    }
    return out;
}

std::string uncompressed(const Drawing& d, const Space& s, Json settings = Json::object()) {
    settings["compress"] = false;
    auto f = pdf::plot(d, s, settings);
    EXPECT_TRUE(f) << f.error().display();
    return f ? *f : std::string();
}

void expect_checks_and_renders(const std::string& bytes) {
    if (!brivok_io::pdf_test::have_tool("qpdf") || !brivok_io::pdf_test::have_tool("pdftoppm")) return;
    TempFile file(".pdf");
    file.write(bytes);
    const auto [status, out] = run("qpdf --check " + file.path().string() + " 2>&1");
    EXPECT_EQ(status, 0) << out;
    TempFile png(".png");
    const auto [rstatus, rout] = run("pdftoppm -r 10 -png -singlefile " + file.path().string() + " " +
                                     (png.path().parent_path() / png.path().stem()).string() + " 2>&1");
    EXPECT_EQ(rstatus, 0) << rout;
    EXPECT_TRUE(rout.empty()) << rout;
}

}  // namespace

TEST(PdfPageFor, PaperAndSize) {
    const Drawing metric = Drawing::new_metric();
    const Drawing imperial = Drawing::new_imperial();
    pdf::PdfOptions none;
    auto a4 = pdf::page_for(metric, Space::model(), none);
    ASSERT_TRUE(a4);
    EXPECT_EQ(a4->paper, "ISO A4 (210.00 x 297.00 MM)");
    EXPECT_EQ(a4->widthMm, 210.0);
    EXPECT_EQ(a4->heightMm, 297.0);
    EXPECT_TRUE(a4->landscape);
    auto ansi = pdf::page_for(imperial, Space::model(), none);
    EXPECT_EQ(ansi->paper, "ANSI A (8.50 x 11.00 Inches)");

    pdf::PdfOptions custom;
    custom.size = std::pair(10000.0, 0.5);
    auto user = pdf::page_for(metric, Space::model(), custom);
    EXPECT_EQ(user->paper, "User (10000.00 x 0.50 MM)");
    EXPECT_EQ(user->widthMm, 5080.0);
    EXPECT_EQ(user->heightMm, 1.0);

    custom.size = std::pair(100.0, 100.0);
    custom.paper = "A3";
    custom.landscape = false;
    custom.plot_style_table = "mono.ctb";
    auto both = pdf::page_for(metric, Space::model(), custom);
    EXPECT_EQ(both->widthMm, 100.0);
    EXPECT_FALSE(both->landscape);
    EXPECT_EQ(both->plotStyleTable, "mono.ctb");

    pdf::PdfOptions a7;
    a7.paper = "A7";
    EXPECT_EQ(pdf::page_for(metric, Space::model(), a7).error().display(), "unknown paper size `A7`");
}

TEST(PdfPageFor, LayoutsByNameAndDegenerateSizes) {
    Drawing d = Drawing::new_metric();
    d.layouts[0].pageSetup.widthMm = 0.0;
    d.layouts[0].pageSetup.heightMm = 0.0;
    auto p = pdf::page_for(d, Space::paper("layout1"), {});
    ASSERT_TRUE(p);
    // The sheet of the layout falls back to the same paper.
    EXPECT_EQ(p->widthMm, 215.9);
    EXPECT_EQ(p->heightMm, 279.4);
    EXPECT_EQ(pdf::page_for(d, Space::paper("nope"), {}).error().display(), "no layout `nope`");
}

TEST(PdfPlace, FitScaleAndCentre) {
    const Bounds2 area = Bounds2::of({0, 0}, {200, 200});
    EXPECT_EQ(pdf::internal::fit_scale(Bounds2::of({0, 0}, {100, 50}), area), 2.0);
    EXPECT_EQ(pdf::internal::fit_scale(Bounds2{}, area), 1.0);
    EXPECT_EQ(pdf::internal::fit_scale(Bounds2::of({5, 5}, {5, 5}), area), 2e14);
    EXPECT_EQ(pdf::internal::fit_scale(Bounds2::of({0, 0}, {1, 1}), Bounds2{}), 1.0);
    EXPECT_EQ(pdf::internal::centre(Bounds2::of({0, 0}, {100, 50})), Vec2(50, 25));
    EXPECT_EQ(pdf::internal::centre(Bounds2::of({-1e308, -2}, {1e308, 4})), Vec2(0, 1));
    EXPECT_EQ(pdf::internal::centre(Bounds2{}), Vec2(0, 0));
}

TEST(PdfSheets, SheetCountsAndPageSizes) {
    Drawing d = Drawing::new_metric();
    EXPECT_EQ(pdf::pdf_sheets(d, {}, {}).error().display(), "there are no sheets to plot");
    const std::vector<Space> many(257, Space::paper("missing"));
    EXPECT_EQ(pdf::pdf_sheets(d, many, {}).error().display(), "at most 256 sheets fit in one PDF");

    add_line(d, 0x100, {0, 0}, {100, 50});
    const std::string metric = uncompressed(d, Space::model());
    EXPECT_EQ(metric.substr(0, 9), "%PDF-1.4\n");
    EXPECT_NE(metric.find("/MediaBox [0 0 841.89 595.276]"), std::string::npos);
    EXPECT_NE(metric.find("/Title (Model)"), std::string::npos);
    Drawing i = Drawing::new_imperial();
    add_line(i, 0x100, {0, 0}, {100, 50});
    EXPECT_NE(uncompressed(i, Space::model()).find("/MediaBox [0 0 792 612]"), std::string::npos);
    expect_checks_and_renders(uncompressed(i, Space::model(), {{"compress", true}}));
}

TEST(PdfPlot, LayoutsChooseTheSheets) {
    Drawing d = Drawing::new_metric();
    d.layouts.emplace_back("Layout3", 1);
    d.layouts[0].tabOrder = 2;
    d.layouts[1].tabOrder = 1;
    EXPECT_EQ(labels(uncompressed(d, Space::model(), {{"layouts", "ALL"}})),
              (std::vector<std::string>{"Layout2", "Layout3", "Layout1"}));
    EXPECT_EQ(labels(uncompressed(d, Space::model(), {{"layouts", {"Model", "layout1", "MODEL"}}})),
              (std::vector<std::string>{"Model", "Layout1", "Model"}));
    EXPECT_EQ(labels(uncompressed(d, Space::paper("Layout2"), Json::object())), (std::vector<std::string>{"Layout2"}));
    const std::string titled = uncompressed(d, Space::model(), {{"layouts", {"Layout2", "Model"}}});
    EXPECT_NE(titled.find("/Title (Layout2)"), std::string::npos);

    const auto error = [&](Json settings) { return pdf::plot(d, Space::model(), settings).error().display(); };
    EXPECT_EQ(error({{"layouts", Json::array()}}), "there are no sheets to plot");
    EXPECT_EQ(error({{"layouts", {5}}}), "`layouts` must be a list of layout names");
    EXPECT_EQ(error({{"layouts", "Layout1"}}), "`layouts` must be a list of layout names");
    EXPECT_EQ(error({{"layouts", nullptr}}), "`layouts` must be a list of layout names");
    EXPECT_EQ(error({{"layouts", {"Layout1", "Layout9"}}}), "no layout `Layout9`");
    EXPECT_EQ(error({{"layouts", std::vector<std::string>(257, "Layout1")}}), "at most 256 sheets fit in one PDF");

    Drawing lone = Drawing::new_metric();
    lone.layouts.clear();
    add_line(lone, 0x100, {0, 0}, {1, 1});
    EXPECT_EQ(labels(uncompressed(lone, Space::paper("x"), {{"layouts", "all"}})), (std::vector<std::string>{"Model"}));
}

TEST(PdfSheets, LinesLayersAndLinks) {
    Drawing d = Drawing::new_metric();
    brivok_doc::tables::Layer a;
    a.name = "A";
    d.layers.push_back(a);
    brivok_doc::tables::Layer off;
    off.name = "Off";
    off.on = false;
    d.layers.push_back(off);
    add_line(d, 0x2A, {0, 0}, {100, 0}, "A", be::Lineweight::mm100(35));
    add_line(d, 0x2B, {0, 50}, {100, 50}, "A", be::Lineweight::mm100(35));
    add_line(d, 0x2C, {0, 25}, {100, 25}, "Off");
    const Json links = Json::parse(R"J([{"handle": "2A", "url": "https://example.com/a b"},
                                         {"handle": "2B", "url": "javascript:alert(1)"}])J");
    const std::string f = uncompressed(d, Space::model(), {{"links", links}});
    // One group for layer A; the switched-off layer is not drawn.
    EXPECT_NE(f.find("<< /Type /OCG /Name (A) >>"), std::string::npos);
    EXPECT_EQ(f.find("(Off)"), std::string::npos);
    EXPECT_NE(f.find("/Version /1.5 /OCProperties"), std::string::npos);
    EXPECT_NE(f.find("/PageMode /UseOC"), std::string::npos);
    EXPECT_NE(f.find("/OC /L2 BDC\n0 0 0 RG\n0.992 w\n"), std::string::npos) << f;
    EXPECT_NE(f.find("/URI (https://example.com/a%20b)"), std::string::npos);
    EXPECT_EQ(f.find("javascript"), std::string::npos);

    const std::string shown = uncompressed(d, Space::model(), {{"offLayers", true}});
    EXPECT_NE(shown.find("<< /Type /OCG /Name (Off) >>"), std::string::npos);
    EXPECT_NE(shown.find("/OFF ["), std::string::npos);
    EXPECT_EQ(shown.find("/OFF []"), std::string::npos);

    const std::string plain = uncompressed(d, Space::model(), {{"layers", false}, {"offLayers", true}});
    EXPECT_EQ(plain.find("/OCG"), std::string::npos);
    EXPECT_EQ(plain.find("BDC"), std::string::npos);
    expect_checks_and_renders(f);
}

namespace {

// A metric drawing with the text style "Sans" on DejaVu Sans, a TrueType font PDF pages embed.
Drawing with_sans_style() {
    Drawing d = Drawing::new_metric();
    brivok_doc::tables::TextStyle style;
    style.name = "Sans";
    style.font = "DejaVuSans.ttf";
    d.text_styles.push_back(style);
    return d;
}

}  // namespace

TEST(PdfSheets, TrueTypeTextStaysText) {
    if (!brivok_io::pdf_test::have_tool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
    Drawing d = with_sans_style();
    be::Text t;
    t.insert = {0, 0, 0};
    t.height = 5;
    t.value = "Hello PDF";
    t.style = "Sans";
    ASSERT_TRUE(d.model.push(be::Entity{brivok_doc::Handle(0x100), {}, t}));
    d.next_handle.raise_to(0x101);
    const std::string f = uncompressed(d, Space::model(), Json::object());
    EXPECT_NE(f.find("/Encoding /Identity-H"), std::string::npos);
    EXPECT_NE(f.find("BT\n/F0 1 Tf\n"), std::string::npos);
    TempFile file(".pdf");
    file.write(f);
    const auto [status, text] = run("pdftotext " + file.path().string() + " - 2>&1");
    EXPECT_EQ(status, 0);
    EXPECT_NE(text.find("Hello PDF"), std::string::npos) << text;
    expect_checks_and_renders(f);

    const std::string outlines = uncompressed(d, Space::model(), {{"text", "geometry"}});
    EXPECT_EQ(outlines.find("/FontFile2"), std::string::npos);
    EXPECT_EQ(outlines.find("BT\n"), std::string::npos);
}

// Readers find every line whole and in its order: a two-line multiline text, a Hebrew and an
// Arabic line beside it, and a line with runs of spaces and a tab, through pdftotext's
// reading-order and content-order modes.
TEST(PdfSheets, TextLinesExtractWhole) {
    if (!brivok_io::pdf_test::have_tool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
    Drawing d = with_sans_style();
    std::uint64_t next = 0x100;
    auto add = [&](be::EntityKind k) {
        ASSERT_TRUE(d.model.push(be::Entity{brivok_doc::Handle(next++), {}, std::move(k)}));
    };
    be::MText m;
    m.insert = {0, 40, 0};
    m.height = 2.5;
    m.style = "Sans";
    m.contents = "Line one\\PLine two";
    add(m);
    const std::pair<const char*, Vec2> lines[] = {{"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", {60, 40}},
                                                  {"\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", {60, 20}},
                                                  {"Words   apart\twith a tab", {0, 0}}};
    for (const auto& [text, at] : lines) {
        be::Text t;
        t.insert = {at.x, at.y, 0};
        t.height = 2.5;
        t.value = text;
        t.style = "Sans";
        add(t);
    }
    d.next_handle.raise_to(next);
    TempFile file(".pdf");
    file.write(uncompressed(d, Space::model(), Json::object()));
    // Bidirectional marks that pdftotext puts around right-to-left text are left out.
    auto lines_of = [&](const std::string& mode) {
        auto [status, text] = run("pdftotext " + mode + " " + file.path().string() + " - 2>&1");
        EXPECT_EQ(status, 0);
        for (const char* mark : {"\u202a", "\u202b", "\u202c"})
            for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, std::string_view(mark).size());
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line != "\f") out.push_back(line);
        return out;
    };
    auto has = [](const std::vector<std::string>& v, const std::string& line) {
        return std::find(v.begin(), v.end(), line) != v.end();
    };
    for (const std::string mode : {"", "-raw"}) {
        SCOPED_TRACE(mode);
        const std::vector<std::string> got = lines_of(mode);
        EXPECT_TRUE(has(got, "Line one")) << testing::PrintToString(got);
        EXPECT_TRUE(has(got, "Line two")) << testing::PrintToString(got);
        EXPECT_TRUE(has(got, "Words apart with a tab")) << testing::PrintToString(got);  // runs of spaces read as one
    }
    // Right-to-left lines in their reading order (the content order gives the words in the order
    // they stand on the page, as it did when every glyph was placed alone).
    const std::vector<std::string> read = lines_of("");
    EXPECT_TRUE(has(read, "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd")) << testing::PrintToString(read);
    EXPECT_TRUE(has(read, "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645")) << testing::PrintToString(read);
}

namespace {

// The farthest any chord of the list's polylines falls inside the circle of radius r about the
// origin.
double largest_sag(const brivok_render::DisplayList& list, double r) {
    double sag = 0.0;
    for (const auto& p : list.prims) {
        if (p.kind != brivok_render::PrimKind::Polyline) continue;
        const auto v = list.vertices_of(p);
        for (std::size_t i = 1; i < v.size(); ++i) sag = std::max(sag, r - ((v[i - 1] + v[i]) * 0.5).len());
    }
    return sag;
}

}  // namespace

// A sheet fitted to what it draws cuts its curves for that scale: the drawing's extents also take
// in objects on a layer that does not plot, and the chords were cut for the tiny scale they gave.
TEST(PdfSheets, FittedSheetCutsCurvesForTheScaleItPlotsAt) {
    for (const Space& space : {Space::model(), Space::paper("Layout1")}) {
        SCOPED_TRACE(space.is_model() ? "model" : "layout");
        const Drawing d = brivok_io::pdf_test::circle_beside_unplotted(space);
        pdf::PdfOptions options;
        options.fit = true;
        auto page = pdf::sheet(d, space, options);
        ASSERT_TRUE(page) << page.error().display();
        EXPECT_NEAR(page->display.extents.height(), 20.0, 0.01);
        // Within twice the 0.05 mm the plot tolerance asks for, in drawing units.
        EXPECT_LE(largest_sag(page->display, 10.0), 2 * 0.05 / page->scale);
    }
}

TEST(PdfSheets, PlotStylePensAtThePrintedScale) {
    namespace ps = brivok_doc::plotstyle;
    Drawing d = Drawing::new_metric();
    d.plot_style_tables.push_back(std::make_shared<const ps::PlotStyleTable>(
        ps::PlotStyleTable::color_dependent("t.ctb", "", [](std::uint8_t aci) {
            ps::PlotStyle s = ps::PlotStyle::object("Color_" + std::to_string(aci));
            s.lineweight = 300;
            if (aci == 2) s.end = ps::EndStyle::Butt;
            return s;
        })));
    const auto coloured = [&d](std::uint64_t handle, std::uint8_t aci, double y) {
        be::Common c;
        c.color = brivok_color::Color::index(aci);
        d.next_handle.raise_to(handle + 1);
        ASSERT_TRUE(d.model.push(be::Entity{brivok_doc::Handle(handle), c, be::Line{{0, y, 0}, {100, y, 0}}}));
    };
    coloured(0x100, 1, 0);
    const Json settings = {{"plotStyleTable", "t.ctb"}, {"fit", false}};
    const std::string plain = uncompressed(d, Space::model(), settings);
    EXPECT_NE(plain.find("1 0 0 RG\n5.981 w\n"), std::string::npos) << plain;

    // A butt end makes the line (2.11 mm, the widest weight) a filled rectangle instead.
    coloured(0x101, 2, 20);
    const std::string butt = uncompressed(d, Space::model(), settings);
    EXPECT_EQ(butt.find("1 1 0 RG"), std::string::npos);
    EXPECT_NE(butt.find("1 1 0 rg\n"), std::string::npos);
    expect_checks_and_renders(butt);
}

// A pen seen through a layout's viewport prints as wide as its weight whatever the layout is
// plotted at: it was stroked for the paper at 1:1, so a fitted or scaled sheet widened it.
TEST(PdfSheets, ViewportPensKeepTheirPaperWidth) {
    namespace ps = brivok_doc::plotstyle;
    Drawing d = Drawing::new_metric();
    d.plot_style_tables.push_back(std::make_shared<const ps::PlotStyleTable>(
        ps::PlotStyleTable::color_dependent("butt.ctb", "", [](std::uint8_t aci) {
            ps::PlotStyle s = ps::PlotStyle::object("Color_" + std::to_string(aci));
            if (aci != 1) return s;
            s.lineweight = 200;
            s.end = ps::EndStyle::Butt;
            return s;
        })));
    d.layouts.at(0).pageSetup.plotStyleTable = "butt.ctb";
    be::Common red;
    red.color = brivok_color::Color::index(1);
    d.next_handle.raise_to(0x200);
    ASSERT_TRUE(d.model.push(be::Entity{brivok_doc::Handle(0x100), red, be::Line{{0, 0, 0}, {100, 0, 0}}}));
    be::Viewport v;
    v.center = {60, 50, 0};
    v.width = 100;
    v.height = 60;
    v.viewCenter = {50, 0};
    v.viewHeight = 60;
    v.id = 2;
    ASSERT_TRUE(d.space_mut(Space::paper("Layout1"))->push(be::Entity{brivok_doc::Handle(0x101), {}, v}));

    const std::pair<const char*, pdf::PdfOptions> cases[] = {
        {"1:1", {}},
        {"scale 2", [] { pdf::PdfOptions o; o.fit = false; o.scale = 2.0; return o; }()},
        {"fit", [] { pdf::PdfOptions o; o.fit = true; return o; }()},
    };
    for (const auto& [name, options] : cases) {
        SCOPED_TRACE(name);
        auto page = pdf::sheet(d, Space::paper("Layout1"), options);
        ASSERT_TRUE(page) << page.error().display();
        double low = 1e300, high = -1e300;
        for (const auto& p : page->display.prims) {
            if (p.kind != brivok_render::PrimKind::Triangles) continue;
            for (std::uint32_t i = p.first; i < p.first + p.count; ++i) {
                low = std::min(low, page->display.triangles[i].y);
                high = std::max(high, page->display.triangles[i].y);
            }
        }
        ASSERT_LT(low, high);
        EXPECT_NEAR((high - low) * page->scale, 2.0, 1e-6);  // millimetres on the page
    }
}

TEST(PdfSheets, FramedExportWritesModelSpaceInTheWindow) {
    Drawing d = Drawing::new_metric();
    add_line(d, 0x100, {0, 0}, {100, 50});
    const auto whole = brivok_io::write_framed(d, "plan.PDF", std::nullopt);
    ASSERT_TRUE(whole) << whole.error().display();
    EXPECT_EQ(whole->substr(0, 9), "%PDF-1.4\n");
    const auto part = brivok_io::write_framed(d, "plan.pdf", brivok_io::ExportWindow{0, 0, 10, 10});
    ASSERT_TRUE(part);
    EXPECT_NE(*part, *whole);
    EXPECT_FALSE(brivok_io::write_framed(d, "plan.pdf", brivok_io::ExportWindow{0, 0, 0, 10}));
}

TEST(PdfSheets, FillPatternBarsAtScaleOne) {
    namespace ps = brivok_doc::plotstyle;
    Drawing d = Drawing::new_metric();
    d.plot_style_tables.push_back(std::make_shared<const ps::PlotStyleTable>(
        ps::PlotStyleTable::color_dependent("bars.ctb", "", [](std::uint8_t aci) {
            ps::PlotStyle s = ps::PlotStyle::object("Color_" + std::to_string(aci));
            if (aci == 3) s.fill = ps::FillStyle::HorizontalBars;
            return s;
        })));
    be::Common c;
    c.color = brivok_color::Color::index(3);
    d.next_handle.raise_to(0x101);
    ASSERT_TRUE(d.model.push(be::Entity{brivok_doc::Handle(0x100), c,
                                        be::EntityKind::of<be::EntityKind::Type::Solid>(
                                            be::Solid{{{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}}}})}));
    const std::string f = uncompressed(d, Space::model(), {{"plotStyleTable", "bars.ctb"}, {"fit", false}});
    const std::size_t at = f.find("0 1 0 rg\n");
    ASSERT_NE(at, std::string::npos) << f;
    // Every corner of the fill lies in one of the ten bars i ≤ y ≤ i + 1/3 mm above the square's foot.
    std::istringstream in(f.substr(at + 9, f.find("f\n", at) - at - 9));
    std::vector<double> ys;
    for (std::string line; std::getline(in, line);) {
        double x = 0, y = 0;
        std::string op;
        if (std::istringstream(line) >> x >> y >> op) ys.push_back(y);
    }
    ASSERT_FALSE(ys.empty());
    const double foot = *std::min_element(ys.begin(), ys.end());
    std::set<int> bars;
    for (double y : ys) {
        const double mm = (y - foot) / pdf::kPointsPerMm;
        const double i = std::floor(mm + 0.001);
        EXPECT_LE(mm - i, 1.0 / 3.0 + 0.001) << y;
        bars.insert(static_cast<int>(i));
    }
    EXPECT_EQ(bars.size(), 10u);
}
