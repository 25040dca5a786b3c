#include "fonts/place.hpp"

#include <cmath>

#include "base/unicode.hpp"
#include "fonts/controls.hpp"
#include "fonts/internal/stroke_font.hpp"
#include "fonts/internal/text_engine.hpp"

namespace brivok_fonts {

using namespace internal;

namespace {

constexpr double kMaxOblique = 85.0 * 3.141592653589793 / 180.0;

double positive_or_one(double v) { return std::isfinite(v) && v > 0.0 ? v : 1.0; }
double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// A single-line text shows a tab, and each character of a line break, as a blank: files keep
// its breaks as blanks, and a text must draw the same before it is saved as after.
bool shows_blank(char32_t c) { return c == '\t' || c == '\n' || c == '\r'; }

// The decoded characters as atoms; styles 0..3 are the four underline/overline combinations.
struct LineInput {
    std::vector<Atom> atoms;
    std::vector<StyleRec> styles;
};

LineInput make_input(std::string_view text, const std::shared_ptr<const LoadedFace>& face, double h, double wf,
                     double shear) {
    LineInput in;
    for (const ControlChar& c : decode_controls(text)) {
        char32_t ch = shows_blank(c.ch) ? U' ' : c.ch;
        if (is_control(ch)) continue;
        in.atoms.push_back({ch, static_cast<std::uint16_t>((c.underline ? 1 : 0) | (c.overline ? 2 : 0)), 0});
    }
    for (int s = 0; s < 4; ++s) {
        StyleRec st;
        st.face = face;
        st.height = h;
        st.width_factor = wf;
        st.shear = shear;
        st.underline = (s & 1) != 0;
        st.overline = (s & 2) != 0;
        in.styles.push_back(st);
    }
    return in;
}

void lay_line(const LineInput& in, const LoadedFace* fallback, LineOut& out) {
    ShapedPara para = shape_paragraph(in.atoms, in.styles, fallback);
    LineSpec spec;
    build_line(para, in.atoms, in.styles, 0, para.clusters.size(), spec, out);
}

void set_size(LineInput& in, double h, double wf) {
    for (auto& st : in.styles) st.height = h, st.width_factor = wf;
}

}  // namespace

Shaped place(const TextFont& font, std::string_view text, const TextPlacement& tp) {
    Shaped out;
    double h = positive_or_one(tp.height);
    double wf = positive_or_one(tp.width_factor);
    double oblique = std::clamp(finite_or_zero(tp.oblique), -kMaxOblique, kMaxOblique);
    double rotation = finite_or_zero(tp.rotation);
    std::shared_ptr<const LoadedFace> face = font.face() ? LoadedFace::get(*font.face()) : nullptr;
    auto fallback = fallback_face();

    LineInput in = make_input(text, face, h, wf, std::tan(oblique));
    if (in.atoms.empty()) return out;
    LineOut line;
    lay_line(in, fallback.get(), line);
    double w = line.advance_x;

    auto halign = static_cast<std::uint8_t>(tp.halign);
    auto valign = static_cast<std::uint8_t>(tp.valign);
    if (halign > 5) halign = 0;
    if (valign > 3) valign = 0;

    Vec2 anchor = tp.insert;
    double dx = 0.0;
    double dy = 0.0;
    bool stretched = false;
    if ((halign == 3 || halign == 5) && tp.align_point) {
        Vec2 d = *tp.align_point - tp.insert;
        double len = d.len();
        if (std::isfinite(len) && len > 1e-12 && w > 1e-12) {
            stretched = true;
            rotation = std::atan2(d.y, d.x);
            if (halign == 3) h *= len / w;
            else wf *= len / w;
            set_size(in, h, wf);
            lay_line(in, fallback.get(), line);
            w = line.advance_x;
            // Mirrored backwards, the text still runs between its two points.
            if (tp.backwards) dx = -w;
        }
    }
    if (!stretched) {
        if (halign == 3 || halign == 5) halign = 0, valign = 0;
        if (tp.align_point && !(halign == 0 && valign == 0)) anchor = *tp.align_point;
        if (halign == 1 || halign == 4) dx = -w / 2.0;
        if (halign == 2) dx = -w;
        if (halign == 4) {
            dy = -h / 2.0;
        } else if (valign == 1) {
            dy = face ? -face->descender() * h / face->cap_height() : stroke_font::kDescent * h;
        } else if (valign == 2) {
            dy = -h / 2.0;
        } else if (valign == 3) {
            dy = -h;
        }
    }

    Mat3 m = Mat3::translation(dx, dy)
                 .then(Mat3{tp.backwards ? -1.0 : 1.0, 0.0, 0.0, tp.upside_down ? -1.0 : 1.0, 0.0, 0.0})
                 .then(Mat3::rotate_about({0.0, 0.0}, rotation))
                 .then(Mat3::translation(anchor));
    Bounds2 bounds;
    emit(line.placement, {0.0, 0.0}, m, out, bounds);
    out.advance = w;
    return out;
}

double line_width(std::string_view text, double height, double width_factor) {
    double h = positive_or_one(height);
    double wf = positive_or_one(width_factor);
    std::size_t count = 0;
    for (const ControlChar& c : decode_controls(text)) {
        if (!shows_blank(c.ch) && is_control(c.ch)) continue;
        if ((brivok_base::unicode::is_mark(c.ch) || brivok_base::unicode::is_ignorable(c.ch)) && !stroke_font::glyph(c.ch)) continue;
        ++count;
    }
    return static_cast<double>(count) * stroke_font::kAdvance * h * wf;
}

namespace ttf {

std::optional<double> width(const TextFont& font, std::string_view text, double height, double width_factor) {
    if (!font.face()) return std::nullopt;
    auto face = LoadedFace::get(*font.face());
    if (!face) return std::nullopt;
    auto fallback = fallback_face();
    LineInput in = make_input(text, face, positive_or_one(height), positive_or_one(width_factor), 0.0);
    LineOut line;
    lay_line(in, fallback.get(), line);
    return line.advance_x;
}

}  // namespace ttf
}  // namespace brivok_fonts
