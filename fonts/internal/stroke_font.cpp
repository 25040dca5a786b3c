#include "fonts/internal/stroke_font.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/unicode.hpp"

namespace brivok_fonts::internal::stroke_font {

using brivok_geom::Vec2;

namespace {

// Glyphs on a grid six units wide and six units to the capital height (lower case to 4,
// descenders to -2). Strokes are separated by ";", points by blanks. A point is "x,y"; an item
// "@cx,cy,rx,ry,a0,a1" appends an elliptic arc from a0 to a1 degrees, counter-clockwise when
// a1 > a0 and clockwise otherwise.
struct Def {
    char32_t code;
    const char* strokes;
};

constexpr Def kGlyphs[] = {
    {U' ', ""},
    {U'!', "3,6 3,1.8; 3,0.4 3,0"},
    {U'"', "2,6 2,4.5; 4,6 4,4.5"},
    {U'#', "1.8,0 2.6,6; 3.6,0 4.4,6; 0.6,2 5.6,2; 0.8,4 5.8,4"},
    {U'$', "@3,4.5,2.5,1.5,30,270 @3,1.5,2.5,1.5,90,-150; 3,-0.7 3,6.7"},
    {U'%', "0.5,0 5.5,6; @1.5,4.8,1,1.2,0,360; @4.5,1.2,1,1.2,0,360"},
    {U'&', "6,0 1,4.5 1,5.4 1.6,6 2.5,6 3.1,5.4 3.1,4.6 0.5,2.2 0.5,0.8 1.3,0 3,0 5.2,2.6"},
    {U'\'', "3,6 3,4.5"},
    {U'(', "@5,3,2.5,3.7,125,235"},
    {U')', "@1,3,2.5,3.7,55,-55"},
    {U'*', "3,5.5 3,1.5; 1.3,4.5 4.7,2.5; 1.3,2.5 4.7,4.5"},
    {U'+', "3,0.5 3,5.5; 0.5,3 5.5,3"},
    {U',', "3,0.4 3,0 2.2,-1.2"},
    {U'-', "1,3 5,3"},
    {U'.', "3,0.4 3,0"},
    {U'/', "1,0 5,6"},
    {U'0', "@3,3,2.5,3,0,360"},
    {U'1', "1.5,4.5 3,6 3,0; 1.5,0 4.5,0"},
    {U'2', "@3,4.3,2.5,1.7,160,-20 0.5,0 5.5,0"},
    {U'3', "@3,4.5,2.5,1.5,150,-90 @3,1.5,2.5,1.5,90,-150"},
    {U'4', "4.5,0 4.5,6 0,1.5 6,1.5"},
    {U'5', "5.5,6 1,6 0.8,3.4 @3,2,2.5,2,135,-150"},
    {U'6', "@3,3.5,2.5,2.5,60,180 0.5,2 @3,2,2.5,2,180,540"},
    {U'7', "0,6 6,6 2,0"},
    {U'8', "@3,4.5,2.2,1.5,0,360; @3,1.5,2.5,1.5,0,360"},
    {U'9', "@3,4,2.5,2,0,360; 5.5,4 5.5,2.5 @3,2.5,2.5,2.5,0,-120"},
    {U':', "3,4 3,3.6; 3,0.4 3,0"},
    {U';', "3,4 3,3.6; 3,0.4 3,0 2.2,-1.2"},
    {U'<', "5.5,5 0.5,3 5.5,1"},
    {U'=', "0.5,4 5.5,4; 0.5,2 5.5,2"},
    {U'>', "0.5,5 5.5,3 0.5,1"},
    {U'?', "@3,4.5,2.5,1.5,160,-60 3,2 3,1.5; 3,0.4 3,0"},
    {U'@', "@3,3,1.2,1.4,0,360; 4.2,4.4 4.2,1.9 5.2,1.6 6,2.4 @3,3,3,3,0,320"},
    {U'A', "0,0 3,6 6,0; 1,2 5,2"},
    {U'B', "0,0 0,6 4,6 @4,4.5,1.5,1.5,90,-90 0,3; 0,3 4.3,3 @4.3,1.5,1.7,1.5,90,-90 0,0"},
    {U'C', "@3.3,3,3,3,45,315"},
    {U'D', "0,0 0,6 3,6 @3,3,3,3,90,-90 0,0"},
    {U'E', "6,6 0,6 0,0 6,0; 0,3 4,3"},
    {U'F', "6,6 0,6 0,0; 0,3 4,3"},
    {U'G', "@3,3,3,3,50,360 3.5,3"},
    {U'H', "0,0 0,6; 6,0 6,6; 0,3 6,3"},
    {U'I', "3,0 3,6; 1.5,6 4.5,6; 1.5,0 4.5,0"},
    {U'J', "5,6 5,1.5 @3,1.5,2,1.5,0,-180"},
    {U'K', "0,0 0,6; 6,6 0,2; 1.8,3.5 6,0"},
    {U'L', "0,6 0,0 6,0"},
    {U'M', "0,0 0,6 3,2.5 6,6 6,0"},
    {U'N', "0,0 0,6 6,0 6,6"},
    {U'O', "@3,3,3,3,0,360"},
    {U'P', "0,0 0,6 4,6 @4,4.5,2,1.5,90,-90 0,3"},
    {U'Q', "@3,3,3,3,0,360; 4,1.5 6,-0.5"},
    {U'R', "0,0 0,6 4,6 @4,4.5,2,1.5,90,-90 0,3; 3,3 6,0"},
    {U'S', "@3,4.5,3,1.5,20,270 @3,1.5,3,1.5,90,-160"},
    {U'T', "0,6 6,6; 3,6 3,0"},
    {U'U', "0,6 0,2 @3,2,3,2,180,360 6,6"},
    {U'V', "0,6 3,0 6,6"},
    {U'W', "0,6 1.5,0 3,4 4.5,0 6,6"},
    {U'X', "0,0 6,6; 0,6 6,0"},
    {U'Y', "0,6 3,3 6,6; 3,3 3,0"},
    {U'Z', "0,6 6,6 0,0 6,0"},
    {U'[', "4.5,6.5 2,6.5 2,-0.5 4.5,-0.5"},
    {U'\\', "1,6 5,0"},
    {U']', "1.5,6.5 4,6.5 4,-0.5 1.5,-0.5"},
    {U'^', "1,4 3,6 5,4"},
    {U'_', "0,-1 6,-1"},
    {U'`', "2.5,6 3.5,5"},
    {U'a', "@3,2,2.5,2,0,360; 5.5,4 5.5,0"},
    {U'b', "0,6 0,0; @3,2,3,2,0,360"},
    {U'c', "@3,2,2.7,2,40,320"},
    {U'd', "6,6 6,0; @3,2,3,2,0,360"},
    {U'e', "0.3,2 5.7,2 @3,2,2.7,2,0,320"},
    {U'f', "@3.8,4.8,1.4,1.2,30,180 2.4,0; 0.8,4 4.5,4"},
    {U'g', "@3,2,2.7,2,0,360; 5.7,4 5.7,-0.5 @3,-0.5,2.7,1.5,0,-160"},
    {U'h', "0,6 0,0; 0,2.5 @3,2.5,3,1.5,180,0 6,0"},
    {U'i', "3,0 3,4; 3,5.2 3,5.6"},
    {U'j', "4,4 4,-0.8 @2.5,-0.8,1.5,1.2,0,-160; 4,5.2 4,5.6"},
    {U'k', "0,0 0,6; 5,4 0,1.5; 1.8,2.4 5.5,0"},
    {U'l', "2.5,6 2.5,1 @3.5,1,1,1,180,270"},
    {U'm', "0,0 0,4; 0,3 @1.5,3,1.5,1,180,0 3,0; 3,3 @4.5,3,1.5,1,180,0 6,0"},
    {U'n', "0,0 0,4; 0,2.5 @3,2.5,3,1.5,180,0 6,0"},
    {U'o', "@3,2,3,2,0,360"},
    {U'p', "0,4 0,-2; @3,2,3,2,0,360"},
    {U'q', "6,4 6,-2; @3,2,3,2,0,360"},
    {U'r', "0,0 0,4; 0,2.5 @3,2.5,3,1.5,180,60"},
    {U's', "@3,3,2.7,1,20,270 @3,1,2.7,1,90,-160"},
    {U't', "2,6 2,1 @3,1,1,1,180,300; 0.5,4 4.5,4"},
    {U'u', "0,4 0,1.5 @3,1.5,3,1.5,180,360; 6,4 6,0"},
    {U'v', "0,4 3,0 6,4"},
    {U'w', "0,4 1.5,0 3,3 4.5,0 6,4"},
    {U'x', "0,0 6,4; 0,4 6,0"},
    {U'y', "0,4 3,0; 6,4 1.8,-2"},
    {U'z', "0,4 6,4 0,0 6,0"},
    {U'{', "4.5,6.5 3.5,6 3.5,3.5 2.5,3 3.5,2.5 3.5,0 4.5,-0.5"},
    {U'|', "3,-1 3,7"},
    {U'}', "1.5,6.5 2.5,6 2.5,3.5 3.5,3 2.5,2.5 2.5,0 1.5,-0.5"},
    {U'~', "@1.75,3,1.25,0.6,180,0 @4.25,3,1.25,0.6,180,360"},
    {0x00A0, ""},                                                  // no-break space
    {0x00B0, "@3,5,1,1,0,360"},                                    // degree sign
    {0x00B1, "3,1.5 3,5.5; 0.5,3.5 5.5,3.5; 0.5,0.5 5.5,0.5"},     // plus-minus sign
    {0x00D8, "@3,3,3,3,0,360; 0.5,-0.3 5.5,6.3"},                  // O with stroke
    {0x00F8, "@3,2,3,2,0,360; 0.5,-0.3 5.5,4.3"},                  // o with stroke
    {0x2022, "@3,3,0.9,0.9,0,360; @3,3,0.5,0.5,0,360; @3,3,0.15,0.15,0,360"},  // bullet
    {0x2300, "@3,3,2.3,2.3,0,360; 0.5,0 5.5,6"},                   // diameter sign
    {0x2205, "@3,3,2.3,2.3,0,360; 0.5,0 5.5,6"},                   // empty set: files write it as the diameter
    {0x00A1, "3,4 3,3.6; 3,2.6 3,-1.8"},                           // inverted exclamation mark
    {0x00A3, "@3.8,4.7,1.6,1.3,10,180 2.2,0.8 1,0 6,0; 0.5,3 4,3"},  // pound sign
    {0x00AB, "3,3.5 1,2 3,0.5; 5.5,3.5 3.5,2 5.5,0.5"},            // left guillemet
    {0x00B2, "@3,5.65,1.25,0.85,160,-20 1.75,3.5 4.25,3.5"},       // superscript two
    {0x00B3, "@3,5.75,1.25,0.75,150,-90 @3,4.25,1.25,0.75,90,-150"},  // superscript three
    {0x00B5, "0,4 0,-2; 0,1.5 @3,1.5,3,1.5,180,360; 6,4 6,0"},     // micro sign
    {0x00BB, "0.5,3.5 2.5,2 0.5,0.5; 3,3.5 5,2 3,0.5"},            // right guillemet
    {0x00BF, "@3,-0.5,2.5,1.5,340,120 3,2 3,2.5; 3,3.6 3,4"},      // inverted question mark
    {0x00C6, "0,0 3,6 6,6; 3,6 3,0 6,0; 3,3 5.5,3; 1.2,2.4 3,2.4"},  // capital ae
    {0x00D0, "0,0 0,6 3,6 @3,3,3,3,90,-90 0,0; -0.8,3 1.5,3"},     // capital eth
    {0x00D7, "1,1 5,5; 1,5 5,1"},                                  // multiplication sign
    {0x00DF, "0.5,0 0.5,4.8 @2.5,4.8,2,1.2,180,-90 @3,1.8,2.5,1.8,90,-120"},  // sharp s
    {0x00F7, "0.5,3 5.5,3; 3,4.6 3,5; 3,1 3,1.4"},                 // division sign
    {0x0110, "0,0 0,6 3,6 @3,3,3,3,90,-90 0,0; -0.8,3 1.5,3"},     // capital d with stroke
    {0x0111, "6,6 6,0; @3,2,3,2,0,360; 4.2,5 6.8,5"},              // d with stroke
    {0x0131, "3,0 3,4"},                                           // dotless i
    {0x0141, "1,6 1,0 6,0; 0,2.5 2.5,4"},                          // capital l with stroke
    {0x0142, "2.5,6 2.5,1 @3.5,1,1,1,180,270; 1.2,2.6 3.8,4.4"},   // l with stroke
    {0x0237, "4,4 4,-0.8 @2.5,-0.8,1.5,1.2,0,-160"},               // dotless j
    {0x20AC, "@3.5,3,2.7,3,45,315; 0,3.7 3.8,3.7; 0,2.3 3.8,2.3"},  // euro sign
};

// Combining marks, for letters built from a base letter and marks. Marks above are drawn with
// y = 0 just over the top of what they sit on; marks below with y = 0 on the baseline.
struct MarkDef {
    char32_t code;
    bool above;
    const char* strokes;
};

constexpr MarkDef kMarks[] = {
    {0x0300, true, "2.2,1.5 3.6,0.3"},                                         // grave
    {0x0301, true, "2.4,0.3 3.8,1.5"},                                         // acute
    {0x0302, true, "1.8,0.3 3,1.4 4.2,0.3"},                                   // circumflex
    {0x0303, true, "@2.25,0.7,0.75,0.4,180,0 @3.75,0.7,0.75,0.4,180,360"},     // tilde
    {0x0304, true, "1.8,0.7 4.2,0.7"},                                         // macron
    {0x0306, true, "@3,1.3,1.1,1,180,360"},                                    // breve
    {0x0307, true, "3,0.4 3,0.8"},                                             // dot above
    {0x0308, true, "2,0.4 2,0.8; 4,0.4 4,0.8"},                                // diaeresis
    {0x030A, true, "@3,0.9,0.6,0.6,0,360"},                                    // ring above
    {0x030B, true, "1.8,0.3 2.8,1.5; 3.4,0.3 4.4,1.5"},                        // double acute
    {0x030C, true, "1.8,1.4 3,0.3 4.2,1.4"},                                   // caron
    {0x0323, false, "3,-0.6 3,-1"},                                            // dot below
    {0x0326, false, "3,-0.4 3,-0.8 2.4,-1.6"},                                 // comma below
    {0x0327, false, "3,0 3,-0.5 @3,-1,0.7,0.5,90,-160"},                       // cedilla
    {0x0328, false, "4.5,0 @5,-0.9,0.9,0.9,180,300"},                          // ogonek
    {0x0331, false, "1.8,-0.8 4.2,-0.8"},                                      // macron below
};

// Precomposed letters of these blocks are built from their canonical decomposition when every
// part is in the font: Latin-1, Latin Extended-A and -B, Latin Extended Additional.
constexpr std::pair<char32_t, char32_t> kComposedRanges[] = {{0x00C0, 0x024F}, {0x1E00, 0x1EFF}};

constexpr double kLeft = 0.15;       // left side bearing, text heights
constexpr double kUnitX = 0.1;       // one grid unit across
constexpr double kUnitY = 1.0 / 6.0; // one grid unit up
constexpr double kMarkGap = 0.7;     // grid units between a letter and a mark above it

double number(std::string_view& s) {
    double v = 0.0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    s.remove_prefix(static_cast<std::size_t>(r.ptr - s.data()));
    if (!s.empty() && s.front() == ',') s.remove_prefix(1);
    return v;
}

void add_point(std::vector<Vec2>& stroke, double gx, double gy) {
    Vec2 p{kLeft + gx * kUnitX, gy * kUnitY};
    if (stroke.empty() || !(stroke.back().near(p, 1e-12))) stroke.push_back(p);
}

Strokes parse(std::string_view text) {
    Strokes out;
    std::vector<Vec2> stroke;
    auto flush = [&] {
        if (stroke.size() >= 2) out.push_back(std::move(stroke));
        stroke.clear();
    };
    while (!text.empty()) {
        char c = text.front();
        if (c == ' ') {
            text.remove_prefix(1);
        } else if (c == ';') {
            text.remove_prefix(1);
            flush();
        } else if (c == '@') {
            text.remove_prefix(1);
            double cx = number(text), cy = number(text), rx = number(text), ry = number(text);
            double a0 = number(text), a1 = number(text);
            // Steps of at most 15 degrees.
            int n = std::max(1, static_cast<int>(std::ceil(std::abs(a1 - a0) / 15.0)));
            for (int i = 0; i <= n; ++i) {
                double a = (a0 + (a1 - a0) * i / n) * 3.141592653589793 / 180.0;
                add_point(stroke, cx + rx * std::cos(a), cy + ry * std::sin(a));
            }
        } else {
            double x = number(text), y = number(text);
            add_point(stroke, x, y);
        }
    }
    flush();
    return out;
}

using MarkTable = std::unordered_map<char32_t, std::pair<bool, Strokes>>;

// The strokes of a base letter with marks over and under it: marks above stack one over the
// other from the top of what they sit on, marks below hang from the baseline. A mark above i or
// j replaces its dot. Marks the font has no strokes for are skipped when `skip_unknown` is set,
// and make the letter undrawable otherwise; so does a base the font lacks.
std::optional<Strokes> build_letter(const std::unordered_map<char32_t, Strokes>& glyphs, const MarkTable& marks,
                                    char32_t base, std::u32string_view parts, bool skip_unknown) {
    bool any_above = false;
    for (char32_t m : parts) {
        auto it = marks.find(m);
        any_above = any_above || (it != marks.end() && it->second.first);
    }
    if (any_above && base == U'i') base = 0x0131;
    if (any_above && base == U'j') base = 0x0237;
    auto b = glyphs.find(base);
    if (b == glyphs.end()) return std::nullopt;
    Strokes out = b->second;
    double top = 0.0;
    for (const auto& stroke : out)
        for (Vec2 p : stroke) top = std::max(top, p.y);
    bool drawn = false;
    for (char32_t m : parts) {
        auto it = marks.find(m);
        if (it == marks.end()) {
            if (skip_unknown) continue;
            return std::nullopt;
        }
        drawn = true;
        const auto& [above, strokes] = it->second;
        const double dy = above ? top + kMarkGap * kUnitY : 0.0;
        for (auto stroke : strokes) {
            for (Vec2& p : stroke) {
                p.y += dy;
                if (above) top = std::max(top, p.y);
            }
            out.push_back(std::move(stroke));
        }
    }
    if (!drawn) return std::nullopt;
    return out;
}

struct Table {
    std::unordered_map<char32_t, Strokes> glyphs;
    std::array<const Strokes*, 128> ascii{};  // the same glyphs by code, without hashing
    Strokes box;
    MarkTable marks;
    Table() {
        for (const Def& d : kGlyphs) glyphs.emplace(d.code, parse(d.strokes));
        for (const auto& [code, strokes] : glyphs) {
            if (code < ascii.size()) ascii[code] = &strokes;
        }
        box = parse("0.5,0 5.5,0 5.5,6 0.5,6 0.5,0");
        for (const MarkDef& m : kMarks) marks.emplace(m.code, std::pair{m.above, parse(m.strokes)});
        compose_letters();
    }

    void compose_letters() {
        for (auto [lo, hi] : kComposedRanges) {
            for (char32_t c = lo; c <= hi; ++c) {
                if (glyphs.contains(c)) continue;
                const std::u32string parts = brivok_base::unicode::canonical_decomposition(c);
                if (parts.size() < 2) continue;
                auto letter = build_letter(glyphs, marks, parts[0], std::u32string_view(parts).substr(1), false);
                if (letter) glyphs.emplace(c, std::move(*letter));
            }
        }
    }
};

const Table& table() {
    static const Table t;
    return t;
}

// Letters with marks that no character of the font stands for ("x" with a tilde), built when a
// text first shows them. Entries are never removed, so a glyph handed out stays valid.
struct Made {
    std::mutex mutex;
    std::unordered_map<std::u32string, char32_t> ids;  // base followed by its marks
    std::deque<Strokes> strokes;                       // by id - kMadeBase
};

constexpr std::size_t kMaxMade = 65536;

Made& made() {
    static Made m;
    return m;
}

}  // namespace

std::optional<char32_t> compose(char32_t base, std::u32string_view marks) {
    if (marks.empty() || base >= kMadeBase) return std::nullopt;
    std::u32string key(1, base);
    key += marks;
    Made& m = made();
    std::lock_guard lock(m.mutex);
    if (auto it = m.ids.find(key); it != m.ids.end()) return it->second;
    if (m.strokes.size() >= kMaxMade) return std::nullopt;
    const Table& t = table();
    auto letter = build_letter(t.glyphs, t.marks, base, marks, true);
    if (!letter) return std::nullopt;
    const char32_t id = kMadeBase + static_cast<char32_t>(m.strokes.size());
    m.strokes.push_back(std::move(*letter));
    m.ids.emplace(std::move(key), id);
    return id;
}

const Strokes* glyph(char32_t c) {
    const Table& t = table();
    if (c < t.ascii.size()) return t.ascii[c];
    if (c >= kMadeBase) {
        Made& m = made();
        std::lock_guard lock(m.mutex);
        const std::size_t i = c - kMadeBase;
        return i < m.strokes.size() ? &m.strokes[i] : nullptr;
    }
    const auto& g = t.glyphs;
    auto it = g.find(c);
    return it == g.end() ? nullptr : &it->second;
}

const Strokes& missing() { return table().box; }

}  // namespace brivok_fonts::internal::stroke_font
