#include "doc/gdt_frame.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/dim_style.hpp"
#include "doc/drawing.hpp"

namespace brivok_doc::gdt {

namespace unicode = brivok_base::unicode;

using brivok_geom::Bounds2;
using brivok_geom::Vec2;

namespace {

struct SymbolInfo {
    std::string_view name;
    char letter;
    std::array<std::string_view, 5> spellings;  // empty ones unused
};

constexpr std::array<SymbolInfo, GdtSymbol::kCount> kSymbols = {{
    {"position", 'j', {"position", "pos", "trueposition"}},
    {"concentricity", 'r', {"concentricity", "coaxiality"}},
    {"symmetry", 'i', {"symmetry"}},
    {"parallelism", 'f', {"parallelism"}},
    {"perpendicularity", 'b', {"perpendicularity"}},
    {"angularity", 'a', {"angularity"}},
    {"cylindricity", 'g', {"cylindricity"}},
    {"flatness", 'c', {"flatness"}},
    {"circularity", 'e', {"circularity", "roundness"}},
    {"straightness", 'u', {"straightness"}},
    {"surfaceprofile", 'd', {"surfaceprofile", "surface", "profile", "profileofasurface"}},
    {"lineprofile", 'k', {"lineprofile", "line", "profileofaline"}},
    {"circularrunout", 'h', {"circularrunout", "runout"}},
    {"totalrunout", 't', {"totalrunout", "total"}},
    {"diameter", 'n', {"diameter", "dia", "%%c", "\u00f8", "\u2300"}},
    {"mmc", 'm', {"mmc", "m"}},
    {"lmc", 'l', {"lmc", "l"}},
    {"rfs", 's', {"rfs", "s"}},
    {"projected", 'p', {"projected"}},
}};

constexpr std::size_t kMaxChars = 4096;
constexpr std::size_t kMaxCompartments = 12;
constexpr std::size_t kMaxLines = 8;
constexpr std::size_t kMaxSaved = 64;
constexpr std::size_t kMaxEscaped = 256;

// "{\Fgdt;" letter "}"
std::string font_group(char letter) { return std::string("{\\Fgdt;") + letter + "}"; }

}  // namespace

// ---- Symbols ----

std::string_view GdtSymbol::name() const { return kSymbols[v_].name; }
char GdtSymbol::letter() const { return kSymbols[v_].letter; }

std::optional<GdtSymbol> GdtSymbol::parse(std::string_view text) {
    std::string kept;
    for (char c : text) {
        if (c != ' ' && c != '-' && c != '_') kept += c;
    }
    const std::string key = unicode::lower(kept);
    for (std::size_t i = 0; i < kSymbols.size(); ++i) {
        for (std::string_view s : kSymbols[i].spellings) {
            if (!s.empty() && s == key) return GdtSymbol(static_cast<Value>(i));
        }
    }
    return std::nullopt;
}

std::optional<GdtSymbol> GdtSymbol::from_code(char32_t c) {
    for (std::size_t i = 0; i < kSymbols.size(); ++i) {
        if (static_cast<char32_t>(kSymbols[i].letter) == c) return GdtSymbol(static_cast<Value>(i));
    }
    return std::nullopt;
}

// ---- Parsing ----

namespace {

// One character of the input: its code point (-1 for a byte that starts no valid sequence) and
// its bytes in the text.
struct Char {
    std::int32_t c;
    std::string_view bytes;
};

std::vector<Char> decode(std::string_view text, std::size_t limit) {
    std::vector<Char> out;
    std::size_t i = 0;
    while (i < text.size() && out.size() < limit) {
        const std::size_t start = i;
        const std::int32_t c = brivok_base::utf8::next(text, i);
        out.push_back({c, text.substr(start, i - start)});
    }
    return out;
}

class FrameParser {
public:
    explicit FrameParser(std::string_view text) : chars_(decode(text, kMaxChars)) {
        lines_.emplace_back(1);  // one line of one empty compartment
    }

    std::vector<GdtParsedLine> run() {
        std::size_t i = 0;
        const std::size_t n = chars_.size();
        while (i < n) {
            const std::int32_t c = chars_[i].c;
            if (c == '%' && i + 1 < n && chars_[i + 1].c == '%') {
                if (i + 2 >= n) break;  // "%%" at the very end
                percent_code(chars_[i + 2]);
                i += 3;
            } else if (c == '\r') {
                ++i;
            } else if (c == '\\') {
                if (i + 1 >= n) break;
                const std::int32_t code = chars_[i + 1].c;
                switch (code) {
                case 'A': case 'C': case 'H': case 'Q': case 'S': case 'T': case 'W': case 'c': {
                    const std::size_t semi = find_semicolon(i + 2);
                    if (semi == n) return take();
                    i = semi + 1;
                    break;
                }
                case 'F': case 'f': {
                    const std::size_t semi = find_semicolon(i + 2);
                    if (semi == n) return take();
                    set_font(i + 2, semi);
                    i = semi + 1;
                    break;
                }
                case 'K': case 'L': case 'O': case 'k': case 'l': case 'o': i += 2; break;
                case 'P':
                    if (!line_break()) return take();
                    i += 2;
                    break;
                case '\\': case '{': case '}':
                    add_text(chars_[i + 1].bytes);
                    i += 2;
                    break;
                case '~':
                    add_text(" ");
                    i += 2;
                    break;
                default:
                    // Not a code: the backslash is text and the next character is read as usual.
                    add_text("\\");
                    ++i;
                }
            } else if (c == '\n' || (c == '^' && i + 1 < n && (chars_[i + 1].c == 'J' || chars_[i + 1].c == 'j'))) {
                if (!line_break()) return take();
                i += c == '\n' ? 1 : 2;
            } else if (c == '{') {
                if (saved_.size() < kMaxSaved) saved_.push_back(gdt_font_);
                ++i;
            } else if (c == '}') {
                if (saved_.empty()) {
                    gdt_font_ = false;
                } else {
                    gdt_font_ = saved_.back();
                    saved_.pop_back();
                }
                ++i;
            } else {
                std::optional<GdtSymbol> symbol;
                if (gdt_font_ && c >= 0) symbol = GdtSymbol::from_code(static_cast<char32_t>(c));
                if (symbol) {
                    add_symbol(*symbol);
                } else {
                    add_text(chars_[i].bytes);
                }
                ++i;
            }
        }
        return take();
    }

private:
    GdtCompartment& current() { return lines_.back().back(); }

    // Built in place: a temporary run would make GCC 12 warn wrongly about its string.
    void add_symbol(GdtSymbol s) { current().emplace_back(std::in_place_type<GdtSymbol>, s); }

    void add_text(std::string_view bytes) {
        GdtCompartment& comp = current();
        if (!comp.empty()) {
            if (auto* text = std::get_if<std::string>(&comp.back())) {
                text->append(bytes);
                return;
            }
        }
        comp.emplace_back(std::string(bytes));
    }

    void percent_code(const Char& third) {
        switch (third.c) {
        case '%': add_text("%"); break;
        case 'c': case 'C': add_symbol(GdtSymbol::Diameter); break;
        case 'd': case 'D': add_text("\u00b0"); break;
        case 'p': case 'P': add_text("\u00b1"); break;
        case 'v': case 'V':
            if (lines_.back().size() < kMaxCompartments) lines_.back().emplace_back();
            break;
        default: add_text("%%" + unicode::lower(third.bytes));
        }
    }

    // False when the line limit is reached: the reading stops there.
    bool line_break() {
        if (lines_.size() >= kMaxLines) return false;
        lines_.emplace_back(1);
        return true;
    }

    std::size_t find_semicolon(std::size_t from) const {
        while (from < chars_.size() && chars_[from].c != ';') ++from;
        return from;
    }

    // The font name runs to the ";"; what follows a "|" are style flags, not the name.
    void set_font(std::size_t from, std::size_t semi) {
        std::string name;
        for (std::size_t k = from; k < semi && chars_[k].c != '|'; ++k) name += chars_[k].bytes;
        const std::string font = unicode::lower(unicode::trim(name));
        gdt_font_ = font.size() >= 3 && font.starts_with("gdt");
    }

    std::vector<GdtParsedLine> take() { return std::move(lines_); }

    std::vector<Char> chars_;
    std::vector<GdtParsedLine> lines_;
    bool gdt_font_ = false;
    std::vector<bool> saved_;
};

}  // namespace

std::vector<GdtParsedLine> parse_frame(std::string_view text) { return FrameParser(text).run(); }

bool compartment_is_empty(const GdtCompartment& compartment) {
    for (const GdtRun& run : compartment) {
        const auto* text = std::get_if<std::string>(&run);
        if (text == nullptr || !unicode::trim(*text).empty()) return false;
    }
    return true;
}

// ---- Composing ----

std::string escape(std::string_view text) {
    std::string out;
    std::size_t i = 0, count = 0;
    while (i < text.size() && count < kMaxEscaped) {
        const std::size_t start = i;
        const std::int32_t c = brivok_base::utf8::next(text, i);
        ++count;
        switch (c) {
        case '\n': case '\r': case '^': out += ' '; break;
        case '%': out += "%%%"; break;
        case '\\': out += "\\\\"; break;
        case '{': out += "\\{"; break;
        case '}': out += "\\}"; break;
        default: out.append(text.substr(start, i - start));
        }
    }
    return out;
}

namespace {

// The font group of a material condition's letter, when the text names one.
std::string material_group(const std::optional<std::string>& material) {
    if (!material) return {};
    const auto s = GdtSymbol::parse(*material);
    if (!s || (*s != GdtSymbol::Mmc && *s != GdtSymbol::Lmc && *s != GdtSymbol::Rfs)) return {};
    return font_group(s->letter());
}

std::string escaped_trimmed(std::string_view text) { return escape(unicode::trim(text)); }

std::string tol_part(const std::optional<GdtTol>& tol) {
    if (!tol) return {};
    std::string part;
    if (tol->diameter) part += font_group(GdtSymbol(GdtSymbol::Diameter).letter());
    part += escaped_trimmed(tol->value);
    part += material_group(tol->material);
    return part;
}

}  // namespace

std::string compose_frame(const GdtFrame& frame) {
    std::vector<std::string> lines;
    for (std::size_t l = 0; l < frame.lines.size() && l < kMaxLines; ++l) {
        const GdtLine& line = frame.lines[l];
        std::vector<std::string> parts;
        parts.push_back(line.symbol ? font_group(line.symbol->letter()) : std::string());
        parts.push_back(tol_part(line.tol1));
        parts.push_back(tol_part(line.tol2));
        for (std::size_t d = 0; d < line.datums.size() && d < 3; ++d) {
            parts.push_back(escaped_trimmed(line.datums[d].letter) + material_group(line.datums[d].material));
        }
        while (!parts.empty() && parts.back().empty()) parts.pop_back();
        if (parts.empty()) continue;
        std::string text = parts[0];
        for (std::size_t p = 1; p < parts.size(); ++p) text += "%%v" + parts[p];
        lines.push_back(std::move(text));
    }
    if (!unicode::trim(frame.height).empty() || frame.projected) {
        std::string text = escaped_trimmed(frame.height);
        if (frame.projected) text += font_group(GdtSymbol(GdtSymbol::Projected).letter());
        lines.push_back(std::move(text));
    }
    if (!unicode::trim(frame.datumId).empty()) lines.push_back(escaped_trimmed(frame.datumId));
    std::string out;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (l > 0) out += "^J";
        out += lines[l];
    }
    return out;
}

// ---- Symbol drawings ----

namespace {

GdtPrim line(double x0, double y0, double x1, double y1) { return {GdtPrim::Polyline{{{x0, y0}, {x1, y1}}}}; }
GdtPrim circle(double r, double cx, double cy) { return {GdtPrim::Circle{r, {cx, cy}}}; }
GdtPrim arc(double r, double start, double end, double cx, double cy) { return {GdtPrim::Arc{r, start, end, {cx, cy}}}; }
GdtPrim polyline(std::vector<Vec2> points) { return {GdtPrim::Polyline{std::move(points)}}; }
GdtPrim arrowhead(Vec2 tip, Vec2 dir) {
    const Vec2 u = dir.normalized();
    const Vec2 n(-u.y, u.x);
    return {GdtPrim::Triangle{tip, tip - u * 0.3 + n * 0.1, tip - u * 0.3 - n * 0.1}};
}

constexpr double deg(double d) { return d * brivok_geom::kPi / 180.0; }

}  // namespace

std::vector<GdtPrim> symbol_prims(GdtSymbol symbol) {
    switch (symbol) {
    case GdtSymbol::Position: return {circle(0.3, 0.5, 0.5), line(0, 0.5, 1, 0.5), line(0.5, 0, 0.5, 1)};
    case GdtSymbol::Concentricity: return {circle(0.45, 0.5, 0.5), circle(0.25, 0.5, 0.5)};
    case GdtSymbol::Symmetry: return {line(0, 0.5, 1, 0.5), line(0.2, 0.2, 0.8, 0.2), line(0.2, 0.8, 0.8, 0.8)};
    case GdtSymbol::Parallelism: return {line(0.1, 0.05, 0.5, 0.95), line(0.5, 0.05, 0.9, 0.95)};
    case GdtSymbol::Perpendicularity: return {line(0.05, 0.05, 0.95, 0.05), line(0.5, 0.05, 0.5, 0.95)};
    case GdtSymbol::Angularity: return {polyline({{0.95, 0.05}, {0.05, 0.05}, {0.85, 0.75}})};
    case GdtSymbol::Cylindricity:
        // Two unit lines at 65 degrees touching the circle, centred on (0.5, 0.5) ± 0.3 (−sin 65°, cos 65°).
        return {circle(0.3, 0.5, 0.5), line(0.016799, 0.173632, 0.439417, 1.079939),
                line(0.560583, -0.079939, 0.983201, 0.826368)};
    case GdtSymbol::Flatness: return {polyline({{0, 0.25}, {0.7, 0.25}, {1, 0.75}, {0.3, 0.75}, {0, 0.25}})};
    case GdtSymbol::Circularity: return {circle(0.45, 0.5, 0.5)};
    case GdtSymbol::Straightness: return {line(0, 0.5, 1, 0.5)};
    case GdtSymbol::SurfaceProfile: return {arc(0.45, 0, brivok_geom::kPi, 0.5, 0.2), line(0.05, 0.2, 0.95, 0.2)};
    case GdtSymbol::LineProfile: return {arc(0.45, 0, brivok_geom::kPi, 0.5, 0.2)};
    case GdtSymbol::CircularRunout: return {line(0.2, 0.05, 0.7, 0.95), arrowhead({0.7, 0.95}, {0.5, 0.9})};
    case GdtSymbol::TotalRunout:
        return {line(0.05, 0.05, 0.5, 0.05), line(0.05, 0.05, 0.45, 0.95), line(0.5, 0.05, 0.9, 0.95),
                arrowhead({0.45, 0.95}, {0.4, 0.9}), arrowhead({0.9, 0.95}, {0.4, 0.9})};
    case GdtSymbol::Diameter: return {circle(0.35, 0.5, 0.5), line(0.1, 0, 0.9, 1)};
    case GdtSymbol::Mmc:
        return {circle(0.5, 0.5, 0.5), polyline({{0.3, 0.25}, {0.3, 0.75}, {0.5, 0.45}, {0.7, 0.75}, {0.7, 0.25}})};
    case GdtSymbol::Lmc: return {circle(0.5, 0.5, 0.5), polyline({{0.38, 0.75}, {0.38, 0.25}, {0.65, 0.25}})};
    case GdtSymbol::Rfs:
        return {circle(0.5, 0.5, 0.5), arc(0.125, deg(20), deg(270), 0.5, 0.625), arc(0.125, deg(200), deg(90), 0.5, 0.375)};
    case GdtSymbol::Projected:
        return {circle(0.5, 0.5, 0.5), polyline({{0.5, 0.5}, {0.38, 0.5}, {0.38, 0.75}, {0.5, 0.75}}),
                arc(0.125, deg(-90), deg(90), 0.5, 0.625), line(0.38, 0.5, 0.38, 0.25)};
    }
    return {};
}

// ---- Layout ----

namespace {

// Frame coordinates (x along the frame, y up) to drawing coordinates.
struct Place {
    Vec2 origin;
    double rotation;
    double c, s;

    Vec2 operator()(Vec2 p) const { return origin + Vec2(p.x * c - p.y * s, p.x * s + p.y * c); }
};

GdtPrim place_prim(const GdtPrim& prim, const Place& place, Vec2 corner, double h) {
    auto at = [&](Vec2 p) { return place(corner + p * h); };
    return std::visit(
        [&](const auto& p) -> GdtPrim {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, GdtPrim::Polyline>) {
                GdtPrim::Polyline out;
                for (Vec2 q : p.points) out.points.push_back(at(q));
                return {out};
            } else if constexpr (std::is_same_v<P, GdtPrim::Circle>) {
                return {GdtPrim::Circle{p.radius * h, at(p.center)}};
            } else if constexpr (std::is_same_v<P, GdtPrim::Arc>) {
                return {GdtPrim::Arc{p.radius * h, p.start + place.rotation, p.end + place.rotation, at(p.center)}};
            } else {
                return {GdtPrim::Triangle{at(p.a), at(p.b), at(p.c)}};
            }
        },
        prim.v);
}

}  // namespace

GdtLayout layout_frame(std::string_view text, double x, double y, double rotation, double height, double gap,
                       TextMeasure measure) {
    const double h = std::isfinite(height) && height > 0.0 ? std::min(height, 1e12) : 0.18;
    const double g = std::isfinite(gap) ? std::clamp(std::fabs(gap), h / 4.0, 2.0 * h) : h / 2.0;
    if (!std::isfinite(rotation)) rotation = 0.0;
    if (!std::isfinite(x) || !std::isfinite(y)) x = y = 0.0;
    const Place place{{x, y}, rotation, std::cos(rotation), std::sin(rotation)};

    std::vector<GdtParsedLine> lines = parse_frame(text);
    for (auto& line : lines) std::erase_if(line, compartment_is_empty);
    std::erase_if(lines, [](const GdtParsedLine& line) { return line.empty(); });

    GdtLayout out;
    auto edge = [&](Vec2 a, Vec2 b) { out.lines.push_back({GdtPrim::Polyline{{place(a), place(b)}}}); };
    const double step = h / 4.0;
    double previous_width = 0.0;
    for (std::size_t r = 0; r < lines.size(); ++r) {
        const double top = h - 2.0 * h * static_cast<double>(r);
        const double bottom = top - 2.0 * h;
        const double centre = top - h;
        double box_left = 0.0;
        for (const GdtCompartment& comp : lines[r]) {
            std::vector<double> widths;
            double w = 0.0;
            for (const GdtRun& run : comp) {
                double rw = h;
                if (const auto* t = std::get_if<std::string>(&run)) {
                    rw = measure(*t, h);
                    rw = std::isfinite(rw) ? std::clamp(rw, 0.0, 4096.0 * h) : 0.0;
                }
                widths.push_back(rw);
                w += rw;
            }
            if (!widths.empty()) w += step * static_cast<double>(widths.size() - 1);
            const double box = std::max(w + 2.0 * g, 2.0 * h);
            double cx = box_left + (box - w) / 2.0;
            for (std::size_t k = 0; k < comp.size(); ++k) {
                if (const auto* t = std::get_if<std::string>(&comp[k])) {
                    out.texts.push_back({*t, place({cx, centre - h / 2.0}), h, rotation});
                } else {
                    const Vec2 corner(cx, centre - h / 2.0);
                    for (const GdtPrim& p : symbol_prims(std::get<GdtSymbol>(comp[k]))) {
                        out.symbols.push_back(place_prim(p, place, corner, h));
                    }
                }
                cx += widths[k] + step;
            }
            edge({box_left, top}, {box_left, bottom});
            box_left += box;
        }
        const double width = box_left;
        edge({width, top}, {width, bottom});
        if (r == 0) {
            edge({0.0, top}, {width, top});
        } else if (width > previous_width) {
            edge({previous_width, top}, {width, top});
        }
        edge({0.0, bottom}, {width, bottom});
        for (Vec2 corner : {Vec2(0.0, top), Vec2(width, top), Vec2(0.0, bottom), Vec2(width, bottom)}) {
            out.bounds.add(place(corner));
        }
        previous_width = width;
    }
    if (lines.empty()) out.bounds.add(place({0.0, 0.0}));
    return out;
}

// ---- The entity ----

double Tolerance::rotation() const {
    if (!std::isfinite(dir.x) || !std::isfinite(dir.y) || !std::isfinite(dir.z) || dir.len() <= 1e-12) return 0.0;
    // A frame put at 30° holds (√3/2, 1/2), whose atan2 is 1 ulp past 30°: its texts and boxes
    // are laid at the exact turn it was given.
    return brivok_geom::Vec2(dir.x, dir.y).angle();
}

Tolerance::TextSize Tolerance::text_size(const Drawing& drawing) const {
    const tables::DimStyle fallback;
    const tables::DimStyle* ds = drawing.dim_style(style);
    if (ds == nullptr) ds = &fallback;
    const header::HVal* dimscale = drawing.header.get("DIMSCALE");
    std::optional<double> d = dimscale != nullptr ? dimscale->as_f64() : std::nullopt;
    const double scale = ds->effective_scale(d && std::isfinite(*d) ? *d : 1.0);
    TextSize out;
    const tables::TextStyle* ts = drawing.text_style(ds->textStyle);
    if (ts != nullptr && std::isfinite(ts->height) && ts->height > 0.0) {
        out.height = ts->height;
    } else {
        out.height = ds->textHeight * scale;
    }
    if (!std::isfinite(out.height) || out.height <= 0.0) out.height = 0.18;
    out.gap = ds->textGap * scale;
    return out;
}

GdtLayout Tolerance::layout(const Drawing& drawing, TextMeasure measure) const {
    const TextSize size = text_size(drawing);
    return layout_frame(text, insert.x, insert.y, rotation(), size.height, size.gap, measure);
}

}  // namespace brivok_doc::gdt
