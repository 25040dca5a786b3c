#include "render/paper.hpp"

#include <cmath>
#include <string>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/tables/layout.hpp"

namespace brivok_render {

namespace {

constexpr double kInch = 25.4;

constexpr std::string_view kA0[] = {"A0", "ISO A0"};
constexpr std::string_view kA1[] = {"A1", "ISO A1"};
constexpr std::string_view kA2[] = {"A2", "ISO A2"};
constexpr std::string_view kA3[] = {"A3", "ISO A3"};
constexpr std::string_view kA4[] = {"A4", "ISO A4"};
constexpr std::string_view kA5[] = {"A5", "ISO A5"};
constexpr std::string_view kA6[] = {"A6", "ISO A6"};
constexpr std::string_view kB0[] = {"B0", "ISO B0"};
constexpr std::string_view kB1[] = {"B1", "ISO B1"};
constexpr std::string_view kB2[] = {"B2", "ISO B2"};
constexpr std::string_view kB3[] = {"B3", "ISO B3"};
constexpr std::string_view kB4[] = {"B4", "ISO B4"};
constexpr std::string_view kB5[] = {"B5", "ISO B5"};
constexpr std::string_view kAnsiA[] = {"ANSI A", "Letter", "A-size"};
constexpr std::string_view kLegal[] = {"Legal"};
constexpr std::string_view kAnsiB[] = {"ANSI B", "Tabloid", "Ledger", "B-size"};
constexpr std::string_view kAnsiC[] = {"ANSI C", "C-size"};
constexpr std::string_view kAnsiD[] = {"ANSI D", "D-size"};
constexpr std::string_view kAnsiE[] = {"ANSI E", "E-size"};
constexpr std::string_view kArchA[] = {"ARCH A"};
constexpr std::string_view kArchB[] = {"ARCH B"};
constexpr std::string_view kArchC[] = {"ARCH C"};
constexpr std::string_view kArchD[] = {"ARCH D"};
constexpr std::string_view kArchE1[] = {"ARCH E1"};
constexpr std::string_view kArchE[] = {"ARCH E"};

constexpr PaperSize mm(std::string_view name, std::span<const std::string_view> aliases, double w, double h) {
    return {name, aliases, w, h, false};
}
// Inch papers keep the product in double precision (8.5 in is 215.89999999999998 mm).
constexpr PaperSize in(std::string_view name, std::span<const std::string_view> aliases, double w, double h) {
    return {name, aliases, w * kInch, h * kInch, true};
}

constexpr PaperSize kPapers[] = {
    mm("ISO A0 (841.00 x 1189.00 MM)", kA0, 841, 1189),
    mm("ISO A1 (594.00 x 841.00 MM)", kA1, 594, 841),
    mm("ISO A2 (420.00 x 594.00 MM)", kA2, 420, 594),
    mm("ISO A3 (297.00 x 420.00 MM)", kA3, 297, 420),
    mm("ISO A4 (210.00 x 297.00 MM)", kA4, 210, 297),
    mm("ISO A5 (148.00 x 210.00 MM)", kA5, 148, 210),
    mm("ISO A6 (105.00 x 148.00 MM)", kA6, 105, 148),
    mm("ISO B0 (1000.00 x 1414.00 MM)", kB0, 1000, 1414),
    mm("ISO B1 (707.00 x 1000.00 MM)", kB1, 707, 1000),
    mm("ISO B2 (500.00 x 707.00 MM)", kB2, 500, 707),
    mm("ISO B3 (353.00 x 500.00 MM)", kB3, 353, 500),
    mm("ISO B4 (250.00 x 353.00 MM)", kB4, 250, 353),
    mm("ISO B5 (176.00 x 250.00 MM)", kB5, 176, 250),
    in("ANSI A (8.50 x 11.00 Inches)", kAnsiA, 8.5, 11),
    in("Legal (8.50 x 14.00 Inches)", kLegal, 8.5, 14),
    in("ANSI B (11.00 x 17.00 Inches)", kAnsiB, 11, 17),
    in("ANSI C (17.00 x 22.00 Inches)", kAnsiC, 17, 22),
    in("ANSI D (22.00 x 34.00 Inches)", kAnsiD, 22, 34),
    in("ANSI E (34.00 x 44.00 Inches)", kAnsiE, 34, 44),
    in("ARCH A (9.00 x 12.00 Inches)", kArchA, 9, 12),
    in("ARCH B (12.00 x 18.00 Inches)", kArchB, 12, 18),
    in("ARCH C (18.00 x 24.00 Inches)", kArchC, 18, 24),
    in("ARCH D (24.00 x 36.00 Inches)", kArchD, 24, 36),
    in("ARCH E1 (30.00 x 42.00 Inches)", kArchE1, 30, 42),
    in("ARCH E (36.00 x 48.00 Inches)", kArchE, 36, 48),
};
static_assert(std::size(kPapers) == 25);

// The comparison key: Unicode white space, "-" and "_" removed, ASCII letters lower-cased, every
// other character (and any byte that is not valid UTF-8) kept.
std::string key(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t start = i;
        const char32_t c = brivok_base::utf8::next(name, i);
        if (brivok_base::unicode::is_white_space(c) || c == '-' || c == '_') continue;
        if (c < 0x80) {
            out.push_back(brivok_base::ascii::lower(static_cast<char>(c)));
        } else {
            out.append(name.substr(start, i - start));
        }
    }
    return out;
}

double usable_size(double v, double fallback) {
    if (!(v > 0.0) || !std::isfinite(v)) return fallback;
    return std::fmin(v, 100000.0);
}

double usable_margin(double v) { return std::isfinite(v) && v >= 0.0 ? v : 0.0; }

}  // namespace

std::span<const PaperSize> paper::paper_sizes() { return kPapers; }

const PaperSize* paper::paper_size(std::string_view name) {
    const std::string k = key(name);
    if (k.empty()) return nullptr;
    for (const PaperSize& row : kPapers) {
        if (key(row.name) == k) return &row;
        for (std::string_view alias : row.aliases) {
            if (key(alias) == k) return &row;
        }
    }
    return nullptr;
}

Sheet Sheet::from_paper(double width_mm, double height_mm, const std::array<double, 4>& margins_mm, bool landscape,
                        double unit) {
    const double w = usable_size(width_mm, 215.9);
    const double h = usable_size(height_mm, 279.4);
    const double across = landscape ? std::fmax(w, h) : std::fmin(w, h);
    const double high = landscape ? std::fmin(w, h) : std::fmax(w, h);
    const double u = unit > 0.0 && std::isfinite(unit) ? unit : 1.0;

    Sheet s;
    s.unit = u;
    s.size = Vec2(across, high) / u;
    const double left = usable_margin(margins_mm[0]) / u;
    const double bottom = usable_margin(margins_mm[1]) / u;
    const double right = usable_margin(margins_mm[2]) / u;
    const double top = usable_margin(margins_mm[3]) / u;
    if (left + right >= s.size.x || bottom + top >= s.size.y) {
        s.printable = Bounds2::of({0.0, 0.0}, s.size);
    } else {
        s.printable = Bounds2::of({left, bottom}, {s.size.x - right, s.size.y - top});
    }
    return s;
}

Sheet Sheet::from_page(const brivok_doc::tables::PageSetup& page, double unit) {
    return from_paper(page.widthMm, page.heightMm, page.marginsMm, page.landscape, unit);
}

double paper::paper_unit_mm(const brivok_doc::Drawing& drawing) {
    return brivok_doc::tables::metric_paper(drawing.header) ? 1.0 : kInch;
}

brivok_doc::tables::PageSetup paper::default_page(const brivok_doc::Drawing& drawing) {
    brivok_doc::tables::PageSetup page;
    if (brivok_doc::tables::metric_paper(drawing.header)) {
        if (const PaperSize* a4 = paper_size("A4")) {
            page.paper = std::string(a4->name);
            page.widthMm = a4->width_mm;
            page.heightMm = a4->height_mm;
        }
    }
    return page;
}

std::optional<Sheet> paper::sheet(const brivok_doc::Drawing& drawing, std::string_view layout) {
    const brivok_doc::tables::Layout* found = nullptr;
    for (const auto& l : drawing.layouts) {
        if (l.name == layout) {
            found = &l;
            break;
        }
    }
    if (!found) found = drawing.layout(layout);
    if (!found) return std::nullopt;
    return Sheet::from_page(found->pageSetup, paper_unit_mm(drawing));
}

}  // namespace brivok_render
