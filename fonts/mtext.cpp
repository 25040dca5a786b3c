/*
 * Lays out text with inline formatting codes, in two stages. Constructing a PreparedMText parses
 * the contents, sets up styles and faces and breaks every paragraph into lines, all without regard
 * to position. lay then assigns those lines to columns, aligns them and maps them to the page;
 * place, bounds and lines all go through it and so agree on where a line goes. visible_mtext and
 * plain_mtext are a separate, lighter walk over the codes that yields only the characters shown.
 */
#include "fonts/mtext.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "fonts/font_db.hpp"
#include "fonts/internal/mtext_parse.hpp"
#include "fonts/internal/stroke_font.hpp"
#include "fonts/internal/text_engine.hpp"

namespace brivok_fonts {

using namespace internal;

// Joins the outlines of all pieces by copying. The outline index in a TextGlyph counts within its
// own piece, so with several pieces it does not index this list.
std::vector<std::vector<std::vector<Vec2>>> MTextLayout::outlines() const {
    std::vector<std::vector<std::vector<Vec2>>> out;
    for (const auto& p : pieces) out.insert(out.end(), p.shaped.outlines.begin(), p.shaped.outlines.end());
    return out;
}

// Holds the strokes of stroke-font glyphs as well as underlines and stack bars, since all of them
// go into Shaped::strokes.
std::vector<std::vector<Vec2>> MTextLayout::decorations() const {
    std::vector<std::vector<Vec2>> out;
    for (const auto& p : pieces) out.insert(out.end(), p.shaped.strokes.begin(), p.shaped.strokes.end());
    return out;
}

namespace mtext {

namespace {

// Codes that take an argument up to ";".
bool has_argument(char32_t k) {
    // Case matters: p takes an argument, while P is a paragraph break.
    switch (k) {
        case 'A': case 'C': case 'c': case 'F': case 'f': case 'H': case 'Q': case 'T': case 'W': case 'p':
            return true;
        default:
            return false;
    }
}

// A stack touching a digit is parted from it by a space, or 10 and a half would read 101/2.
bool parts_from_stack(char32_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// A walk over the codes without any layout. Each result names its byte range in contents; a
// parting space has an empty range. parts_before tells which character in front of a stack calls
// for such a space, and null stands for the digit test.
std::vector<MTextChar> visible_mtext(std::string_view contents, bool (*parts_before)(char32_t)) {
    if (parts_before == nullptr) parts_before = parts_from_stack;
    // Decoded with the byte offset of every character (and of the end), so that each visible
    // character can name the bytes it comes from.
    std::u32string s;
    std::vector<std::size_t> at;
    s.reserve(contents.size());
    at.reserve(contents.size() + 1);
    for (std::size_t b = 0; b < contents.size();) {
        at.push_back(b);
        s.push_back(brivok_base::utf8::next(contents, b));
    }
    // One entry more than there are characters, so at[to] is valid even for a range that ends with
    // the text.
    at.push_back(contents.size());

    std::vector<MTextChar> out;
    out.reserve(s.size());
    // The parting space after a stack takes no bytes: it sits where the digit after the stack begins.
    bool after_stack = false;
    // from and to are character indices, turned into byte offsets here. Behind a stack the test is
    // for a digit, whatever parts_before says.
    const auto put = [&](char32_t c, std::size_t from, std::size_t to) {
        if (after_stack && parts_from_stack(c)) out.push_back({U' ', at[from], at[from]});
        after_stack = false;
        out.push_back({c, at[from], at[to]});
    };
    const std::size_t n = s.size();
    std::size_t i = 0;
    // Without a closing semicolon the rest of the contents counts as the argument.
    auto skip_argument = [&] {
        while (i < n && s[i] != ';') ++i;
        if (i < n) ++i;
    };
    while (i < n) {
        char32_t c = s[i];
        // Dropped without clearing after_stack, so a digit is still parted from a stack when a
        // closing brace stands between them.
        if (c == '{' || c == '}' || c == '\r') {
            ++i;
            continue;
        }
        // A backslash that ends the contents is shown as itself.
        if (c != '\\' || i + 1 >= n) {
            put(c, i, i + 1);
            ++i;
            continue;
        }
        char32_t k = s[i + 1];
        // From here on the backslash is at i - 2.
        i += 2;
        switch (k) {
            case 'P': case 'N': case 'X': put('\n', i - 2, i); continue;
            case '~': put(0x00A0, i - 2, i); continue;
            case '\\': case '{': case '}': put(k, i - 2, i); continue;
            case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': continue;
            case 'S': {
                // Numerator "/" denominator, whatever the stack's kind; escapes resolved. The space
                // parting it from a digit before it takes no bytes, at the stack's code.
                const std::size_t first = out.size();
                const std::size_t code_at = at[i - 2];
                // Asked before the stack's own characters are appended, while the last entry is
                // still the one in front of it.
                const bool after_digit = !out.empty() && parts_before(out.back().c);
                // Cleared so that put adds no space of its own before the numerator. Of two stacks
                // in a row, the second would otherwise be parted twice, here and by the insertion
                // below.
                after_stack = false;
                bool split = false;
                while (i < n && s[i] != ';') {
                    // An escaped separator is an ordinary character and does not split the stack.
                    if (s[i] == '\\' && i + 1 < n) {
                        put(s[i + 1], i, i + 2);
                        i += 2;
                        continue;
                    }
                    // Only the first separator becomes the slash; later ones are shown as written.
                    if (!split && (s[i] == '^' || s[i] == '/' || s[i] == '#')) {
                        put('/', i, i + 1);
                        split = true;
                    } else {
                        put(s[i], i, i + 1);
                    }
                    ++i;
                }
                if (i < n) ++i;
                // An empty stack shows nothing and needs no parting space on either side.
                if (out.size() > first) {
                    if (after_digit) {
                        out.insert(out.begin() + static_cast<std::ptrdiff_t>(first), MTextChar{U' ', code_at, code_at});
                    }
                    after_stack = true;
                }
                continue;
            }
            case 'U': case 'u':
                // The escape is read from its backslash, and e->second is its length in
                // characters. A sequence that is no valid escape falls through and is shown as
                // written.
                if (auto e = unicode_escape(s, i - 2)) {
                    put(e->first, i - 2, i - 2 + e->second);
                    i = i - 2 + e->second;
                    continue;
                }
                break;
            default:
                if (has_argument(k)) {
                    skip_argument();
                    continue;
                }
                break;
        }
        // An unknown code stays visible, backslash included.
        put('\\', i - 2, i - 1);
        put(k, i - 1, i);
    }
    return out;
}

std::string plain_mtext(std::string_view contents, bool (*parts_before)(char32_t)) {
    std::string out;
    out.reserve(contents.size());
    for (const MTextChar& ch : visible_mtext(contents, parts_before)) brivok_base::utf8::append(out, ch.c);
    return out;
}

namespace {

constexpr double kStackScale = 0.7;  // stacks are drawn at 0.7 of the height (dimension tolerances rely on it)
// Distance between baselines in capital heights at a line spacing of 1: capitals of 3 give a pitch
// of 5.
constexpr double kLinePitch = 5.0 / 3.0;
constexpr double kDefaultTab = 4.0;  // text heights between default tab stops
// No dynamic column is opened past this number; the remaining lines go on down the last one.
constexpr std::size_t kMaxColumns = 1000;
// The tangent grows without limit towards 90 degrees; at 85 it is about 11.4.
constexpr double kMaxOblique = 85.0 * 3.141592653589793 / 180.0;

double positive_or_one(double v) { return std::isfinite(v) && v > 0.0 ? v : 1.0; }

}  // namespace

// Named, not anonymous: PreparedMText::State, a class with linkage, holds a Layouter, which then
// needs linkage too (compiled in a batch, the file is no longer the main file and GCC warns).
namespace layout {

// The state of the first stage. The steps build on each other: h, doc and base_face come first,
// then make_styles, then the fallback, then layout_paragraph for each paragraph in order, which
// appends to lines.
struct Layouter {
    // Only a reference, so the parameters must live as long as the Layouter; State keeps both
    // together.
    const MTextParams& p;
    MDocument doc;
    // Parallel to doc.formats: an item's format index is valid for both lists.
    std::vector<StyleRec> styles;
    std::vector<std::optional<MTextColor>> colors;
    std::shared_ptr<const LoadedFace> base_face;
    std::shared_ptr<const LoadedFace> fallback;
    // Placed glyphs hold bare pointers to their faces; these references keep the faces alive as
    // long as the lines are.
    std::vector<std::shared_ptr<const LoadedFace>> faces_kept;
    // The base text height, by which tab stops, indents and paragraph spacing are multiplied.
    double h = 1.0;

    explicit Layouter(const MTextParams& params) : p(params) {}

    std::unordered_map<std::uint64_t, int> color_slots;  // packed colour → index in colors

    // -1 stands for text without a colour of its own; equal colours share one slot.
    int color_index(const std::optional<MTextColor>& c) {
        if (!c) return -1;
        // With kind and aci at 0, the colour 1, 2, 3 packs to 0x010203.
        std::uint64_t key = (static_cast<std::uint64_t>(c->kind) << 48) | (static_cast<std::uint64_t>(c->aci) << 24) |
                            (static_cast<std::uint64_t>(c->r) << 16) | (static_cast<std::uint64_t>(c->g) << 8) | c->b;
        // The offered index is the one the colour gets if it is new; a known key keeps its old
        // one.
        auto [it, added] = color_slots.try_emplace(key, static_cast<int>(colors.size()));
        if (added) colors.push_back(c);
        return it->second;
    }

    std::shared_ptr<const LoadedFace> face_for(const MFormat& f, std::map<std::string, std::shared_ptr<const LoadedFace>>& cache) {
        if (f.font.empty()) return base_face;
        std::string key = f.font;
        // The suffix keeps requests for the same name apart: a bold family ends in |fb, an upright
        // one in |f, and a name that is no family in |F.
        key += f.family ? (f.bold ? (f.italic ? "|fbi" : "|fb") : (f.italic ? "|fi" : "|f")) : "|F";
        auto it = cache.find(key);
        // A cached null is an answer as well: the name has no face, the style uses the stroke
        // font, and the search is not repeated.
        if (it != cache.end()) return it->second;
        std::shared_ptr<const LoadedFace> face;
        std::optional<ttf::Face> found;
        if (f.family && !TextFont::is_stroke_name(f.font)) found = FontDb::system().find_styled(f.font, f.bold, f.italic);
        // Also reached when the styled search finds nothing: the name is then resolved without
        // bold and italic.
        if (!found) found = TextFont::resolve(f.font).face();
        if (found) face = LoadedFace::get(*found);
        cache.emplace(key, face);
        return face;
    }

    void make_styles() {
        std::map<std::string, std::shared_ptr<const LoadedFace>> cache;
        styles.reserve(doc.formats.size());
        for (const MFormat& f : doc.formats) {
            StyleRec st;
            st.face = face_for(f, cache);
            if (st.face) faces_kept.push_back(st.face);
            st.height = f.height;
            st.width_factor = f.width_factor;
            st.shear = std::tan(f.oblique);
            st.tracking = f.tracking;
            st.underline = f.underline;
            st.overline = f.overline;
            st.strike = f.strike;
            st.color = color_index(f.color);
            st.stack_align = f.stack_align;
            styles.push_back(st);
        }
    }

    // Whether shaping may look for a character in the fallback face: some character that is no
    // tab, control or inline object is missing from the stroke font, or is in a style of a font
    // face (told by the shaper alone, as looking in a face costs about what finding the fallback
    // does). Most texts of the stroke font need none, and finding the face takes locks every
    // thread shares.
    bool may_fall_back() const {
        auto missing = [](char32_t c, const StyleRec& st) {
            if (c == kObject || c == '\t' || c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
            return st.face != nullptr || stroke_font::glyph(c) == nullptr;
        };
        for (const MParagraph& para : doc.paragraphs) {
            for (const MItem& it : para.items) {
                // In doubt the answer is true, as an unneeded fallback costs only time while a
                // missing one could leave characters undrawn.
                if (it.format >= styles.size()) return true;
                const StyleRec& st = styles[it.format];
                if (missing(it.ch, st)) return true;
                if (it.stack == kNoStack || it.stack >= doc.stacks.size()) continue;
                // A stack's parts are shaped as lines of their own, tabs as spaces.
                for (const std::u32string* part : {&doc.stacks[it.stack].num, &doc.stacks[it.stack].den})
                    for (char32_t c : *part)
                        if ((c >= 0x20 || c == '\t') && missing(c == '\t' ? U' ' : c, st)) return true;
            }
        }
        return false;
    }

    // One line of plain characters in one style.
    LineOut simple_line(const std::u32string& text, const StyleRec& style) {
        // Serves the parts of a stack. Other control characters are dropped, and with tabs turned
        // into spaces the line needs no tab stops. Empty text gives a line of width 0.
        std::vector<Atom> atoms;
        for (char32_t c : text)
            if (c >= 0x20 || c == '\t') atoms.push_back({c == '\t' ? U' ' : c, 0, 0});
        std::vector<StyleRec> one{style};
        ShapedPara para = shape_paragraph(atoms, one, fallback.get());
        LineOut out;
        build_line(para, atoms, one, 0, para.clusters.size(), LineSpec{}, out);
        return out;
    }

    // Builds a stack as an inline object in the frame build_line expects, with its left edge at x
    // = 0 and the baseline at y = 0. width is what the shaper later uses as its advance.
    Placement stack_box(const MStack& st, const StyleRec& style, double& width) {
        const double c = style.height;
        // At a height of 10 the parts are 7 high and the gap is 1.
        const double s = kStackScale * c;
        const double g = 0.1 * c;
        StyleRec part = style;
        part.height = s;
        // build_line runs the style's decorations across the whole stack, so the parts must not
        // draw them again.
        part.underline = part.overline = part.strike = false;
        LineOut num = simple_line(st.num, part);
        LineOut den = simple_line(st.den, part);
        const double wn = num.advance_x;
        const double wd = den.advance_x;
        Placement box;
        // Oblique text slants the stack as a whole: a part raised or lowered moves along the
        // slant, and so do the bar and the slash, or the slanted parts would run into them.
        auto slant = [&](Vec2 p) { return Vec2{p.x + style.shear * p.y, p.y}; };
        // Each glyph already slants from its own baseline; the shift adds only what the height of
        // that baseline contributes.
        auto put = [&](const LineOut& l, double x, double y) {
            const Vec2 shift = slant({x, y});
            for (Placed q : l.placement.glyphs) {
                q.origin += shift;
                box.glyphs.push_back(q);
            }
            for (Deco d : l.placement.decos) {
                d.a += shift;
                d.b += shift;
                box.decos.push_back(d);
            }
        };
        // Side by side: at a height of 10 the numerator sits at 3, so that its top is level with
        // the capitals, the denominator sits at 0, and the slash takes 3.5 between them, with a
        // tenth of that left free at each end.
        if (st.kind == '#') {
            const double sw = 0.5 * s;
            put(num, 0.0, c - s);
            put(den, wn + sw, 0.0);
            box.decos.push_back({slant({wn + 0.1 * sw, 0.0}), slant({wn + 0.9 * sw, c}), style.color});
            width = wn + sw + wd;
            return box;
        }
        double bar = 0.0;
        double num_base = 0.0;
        double den_base = 0.0;
        // 0 sets the denominator on the baseline, 2 levels the numerator's top with the capitals,
        // anything else puts the bar at half height. At a height of 10 the denominator, bar and
        // numerator are at 0, 8, 9, then at -6, 2, 3, and otherwise at -3, 5, 6.
        if (style.stack_align == 0) {
            den_base = 0.0, bar = s + g, num_base = bar + g;
        } else if (style.stack_align == 2) {
            num_base = c - s, bar = num_base - g, den_base = bar - g - s;
        } else {
            bar = c / 2.0, num_base = bar + g, den_base = bar - g - s;
        }
        width = std::max(wn, wd);
        // With a bar both parts are centred over the common width; without one they are flush left
        // at the same heights.
        if (st.kind == '/') {
            put(num, (width - wn) / 2.0, num_base);
            put(den, (width - wd) / 2.0, den_base);
            box.decos.push_back({slant({0.0, bar}), slant({width, bar}), style.color});
        } else {
            put(num, 0.0, num_base);
            put(den, 0.0, den_base);
        }
        return box;
    }

    // A finished line that still lacks its place on the page: lay adds the column, the baseline
    // and the alignment shift.
    struct Line {
        LineOut out;
        double start_x = 0.0;
        double right_edge = 0.0;  // the paragraph's right limit, or +inf without a box width
        ParaAlign align = ParaAlign::None;
        double cap = 0.0;
        bool para_first = false;
        bool column_break = false;
        double space_before = 0.0;
        double space_after = 0.0;
        // Its characters: items [from, to) of paragraph `para`.
        std::size_t para = 0;
        std::size_t from = 0;
        std::size_t to = 0;
    };

    // The characters of a line as a single-line text shows them, in UTF-8.
    std::string line_text(const Line& line) const {
        const std::vector<MItem>& items = doc.paragraphs[line.para].items;
        std::string out;
        // A fraction written out beside a digit is parted from it, as in the plain text.
        const auto part_from_digit = [&out] {
            // Looking at the last byte is enough, since no byte of a multi-byte UTF-8 sequence
            // falls in the range of the digits.
            if (!out.empty() && parts_from_stack(static_cast<unsigned char>(out.back()))) out += ' ';
        };
        bool after_stack = false;
        for (std::size_t i = line.from; i < line.to && i < items.size(); ++i) {
            const MItem& it = items[i];
            const bool stack = it.stack != kNoStack && it.stack < doc.stacks.size();
            // Covers both sides: a stack after a digit, and a digit after a stack.
            if (stack || (after_stack && parts_from_stack(it.ch))) part_from_digit();
            after_stack = stack;
            if (stack) {
                for (char32_t c : doc.stacks[it.stack].num) brivok_base::utf8::append(out, c);
                out += '/';
                for (char32_t c : doc.stacks[it.stack].den) brivok_base::utf8::append(out, c);
            } else if (it.ch == '\t') {
                out += ' ';
            } else if (it.ch >= 0x20 && it.ch != kObject) {
                brivok_base::utf8::append(out, it.ch);
            }
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }

    std::vector<Line> lines;
    std::vector<Placement> objects;
    std::vector<double> object_widths;

    // Callback for the shaper, with the Layouter itself as ctx. The widths have to be filled in
    // before the paragraph is shaped; an unknown index has no width.
    static double object_width(const void* ctx, std::uint32_t i) {
        const auto* self = static_cast<const Layouter*>(ctx);
        return i < self->object_widths.size() ? self->object_widths[i] : 0.0;
    }

    // Shapes one paragraph, breaks it to the column width (0 means no limit) and appends its
    // lines.
    void layout_paragraph(const MParagraph& para, double col_width) {
        std::vector<Atom> atoms;
        atoms.reserve(para.items.size());
        // Reused from paragraph to paragraph: build_line copies an object's glyphs into the line,
        // so finished lines do not refer to these lists.
        objects.clear();
        object_widths.clear();
        for (const MItem& it : para.items) {
            Atom a{it.ch, it.format, 0};
            if (it.stack != kNoStack && it.stack < doc.stacks.size()) {
                double w = 0.0;
                objects.push_back(stack_box(doc.stacks[it.stack], styles[it.format], w));
                object_widths.push_back(w);
                a.object = static_cast<std::uint32_t>(objects.size() - 1);
            }
            // Exactly one atom for each item, so an atom index is an item index; Line::from and
            // Line::to depend on it.
            atoms.push_back(a);
        }
        const ParaProps& pp = para.props;
        std::vector<TabStopRec> tabs;
        for (const TabStop& t : pp.tabs)
            if (std::isfinite(t.position)) tabs.push_back({t.position * h, static_cast<std::uint8_t>(t.kind)});
        // next_stop needs ascending stops. The stable sort keeps the first of two stops at one
        // position in front, and stop_at returns that one.
        std::stable_sort(tabs.begin(), tabs.end(), [](const auto& a, const auto& b) { return a.pos < b.pos; });
        auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
        const double left = finite(pp.left_indent) * h;
        // The first indent counts from the left indent: with h = 3, a left indent of 2 and a first
        // indent of -2 start the first line at 0 and the others at 6.
        const double first_start = left + finite(pp.first_indent) * h;
        // Without a column width the edge is infinite, which turns off wrapping and justification
        // alike. A negative right indent counts as 0.
        const double right_edge = col_width > 0.0 ? col_width - std::max(0.0, finite(pp.right_indent)) * h
                                                  : std::numeric_limits<double>::infinity();

        ShapedPara shaped = shape_paragraph(atoms, styles, fallback.get(), &Layouter::object_width, this);
        LineSpec spec;
        spec.tabs = &tabs;
        spec.default_tab = kDefaultTab * h;
        spec.objects = &objects;

        // Break into lines.
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        const std::size_t n = shaped.clusters.size();
        if (n == 0) {
            // An empty paragraph still yields a line, so that it takes up its height.
            ranges.emplace_back(0, 0);
        } else if (!std::isfinite(right_edge)) {
            ranges.emplace_back(0, n);
        } else {
            std::u32string chars;
            chars.reserve(atoms.size());
            for (const Atom& a : atoms) chars.push_back(a.ch);
            std::vector<bool> brk = brivok_base::unicode::line_break_opportunities(chars);
            std::size_t start = 0;
            // Greedy breaking. x is the pen and visible the end of the last cluster that is not
            // white space, so a space hanging over the edge does no harm. With an edge of 10 and
            // words of width 4 parted by spaces of 1, visible is 4 and 9 at the two breaks and 14
            // at the end, so the line ends before the third word.
            while (start < n) {
                double x = ranges.empty() ? first_start : left;
                double visible = x;
                std::size_t end = n;
                std::size_t last_ok = 0;
                for (std::size_t i = start; i < n; ++i) {
                    const Cluster& c = shaped.clusters[i];
                    if (i > start && brk[c.atom_begin]) {
                        if (visible > right_edge + 1e-9) {
                            // When not even the first piece fits there is no earlier break, and
                            // the line takes that piece whole, past the edge.
                            end = last_ok > start ? last_ok : i;
                            break;
                        }
                        last_ok = i;
                    }
                    if (c.kind == Cluster::Kind::Tab) {
                        double stop = x;
                        for (const auto& t : tabs)
                            if (t.pos > x + 1e-9) {
                                stop = t.pos;
                                break;
                            }
                        // No stop of the paragraph lies past the pen, so the default interval
                        // applies, as in next_stop.
                        if (stop == x) stop = (std::floor((x + 1e-9) / spec.default_tab) + 1.0) * spec.default_tab;
                        x = std::max(x, stop);
                    } else {
                        x += c.advance;
                    }
                    if (c.kind != Cluster::Kind::Space) visible = x;
                    // No break follows the last cluster to trigger the test above, so an overflow
                    // at the end of the paragraph is caught here.
                    if (i + 1 == n && visible > right_edge + 1e-9 && last_ok > start) end = last_ok;
                }
                // end is past start in each case, so every pass takes at least one cluster and the
                // loop ends.
                ranges.emplace_back(start, end);
                start = end;
            }
        }

        for (std::size_t r = 0; r < ranges.size(); ++r) {
            // The white space at which a line wraps takes no room: a right-to-left paragraph
            // shows it at the line's left end, where it would push the line off its margin.
            auto& [from, to] = ranges[r];
            if (r + 1 < ranges.size())
                while (to > from && shaped.clusters[to - 1].kind == Cluster::Kind::Space) --to;
            Line line;
            line.start_x = r == 0 ? first_start : left;
            line.right_edge = right_edge;
            line.align = pp.align;
            line.para_first = r == 0;
            line.column_break = r == 0 && para.column_break;
            line.space_before = std::max(0.0, finite(pp.space_before)) * h;
            // Only the paragraph's last line carries the space after it; lay adds it to the next
            // paragraph's space before.
            line.space_after = r + 1 == ranges.size() ? std::max(0.0, finite(pp.space_after)) * h : 0.0;
            spec.start_x = line.start_x;
            spec.justify = 0;
            spec.justify_extra = 0.0;
            // The first build measures the natural width; only a line to be justified is built
            // again with the missing width.
            build_line(shaped, atoms, styles, ranges[r].first, ranges[r].second, spec, line.out);
            const bool last = r + 1 == ranges.size();
            int mode = 0;
            if (std::isfinite(right_edge)) {
                // Distributed text stretches its last line too, while justified text leaves that
                // line as it is.
                if (pp.align == ParaAlign::Distributed) mode = 2;
                else if (pp.align == ParaAlign::Justified && !last) mode = 1;
            }
            if (mode != 0 && line.out.end_x < right_edge) {
                spec.justify = mode;
                // A line ending at 8.5 before an edge of 10 has 1.5 to spread.
                spec.justify_extra = right_edge - line.out.end_x;
                build_line(shaped, atoms, styles, ranges[r].first, ranges[r].second, spec, line.out);
            }
            // A line without clusters has no capital height of its own and takes the paragraph's.
            line.cap = line.out.cap > 0.0 ? line.out.cap : para.height;
            // Works only because para is an element of doc.paragraphs; a copy must not be passed
            // in.
            line.para = static_cast<std::size_t>(&para - doc.paragraphs.data());
            // A line without clusters keeps from and to at 0, by which lay recognises it.
            if (ranges[r].second > ranges[r].first) {
                line.from = atoms.size();
                for (std::size_t c = ranges[r].first; c < ranges[r].second; ++c) {
                    line.from = std::min<std::size_t>(line.from, shaped.clusters[c].atom_begin);
                    line.to = std::max<std::size_t>(line.to, shaped.clusters[c].atom_end);
                }
            }
            lines.push_back(std::move(line));
        }
    }
};

}  // namespace layout

// The parameters are kept with the lines laid out by them, which refer to them.
struct PreparedMText::State {
    // Must stay declared before L, which is constructed after it and refers to it.
    MTextParams p;
    layout::Layouter L;
    explicit State(const MTextParams& params) : p(params), L(p) {}
};

// Defined where State is complete, which the unique_ptr needs to destroy it. A move hands over the
// pointer only, so State keeps its address and the reference in L stays valid.
PreparedMText::PreparedMText(PreparedMText&&) noexcept = default;
PreparedMText& PreparedMText::operator=(PreparedMText&&) noexcept = default;
PreparedMText::~PreparedMText() = default;

PreparedMText::PreparedMText(std::string_view contents, const MTextParams& params)
    : s_(std::make_unique<State>(params)) {
    const MTextParams& p = s_->p;
    layout::Layouter& L = s_->L;
    L.h = positive_or_one(p.height);
    const double wf = positive_or_one(p.width_factor);
    const double oblique = std::isfinite(p.oblique) ? std::clamp(p.oblique, -kMaxOblique, kMaxOblique) : 0.0;
    const double col_width = std::isfinite(p.width) && p.width > 0.0 ? p.width : 0.0;

    MFormat base;
    base.height = L.h;
    base.width_factor = wf;
    base.oblique = oblique;
    L.doc = parse_mtext(contents, base);
    L.base_face = p.font.face() ? LoadedFace::get(*p.font.face()) : nullptr;
    // The order matters: the styles use base_face, may_fall_back reads the styles, and shaping
    // needs the fallback in place.
    L.make_styles();
    if (L.may_fall_back()) L.fallback = fallback_face();
    for (const MParagraph& para : L.doc.paragraphs) L.layout_paragraph(para, col_width);
}

MTextLayout PreparedMText::place(Vec2 insert, double rotation, int attach) const {
    return lay(insert, rotation, attach, true);
}

brivok_geom::Bounds2 PreparedMText::bounds(Vec2 insert, double rotation, int attach) const {
    return lay(insert, rotation, attach, false).bounds;
}

std::vector<MTextLine> PreparedMText::lines(Vec2 insert, double rotation, int attach) const {
    std::vector<MTextLine> out;
    (void)lay(insert, rotation, attach, false, &out);
    return out;
}

// The second stage, working only on what the constructor prepared, so one text can be placed many
// times. With lines given it fills in just the text lines and leaves the result empty; otherwise
// points chooses between drawing with bounds and bounds alone.
MTextLayout PreparedMText::lay(Vec2 insert, double rotation_in, int attach_in, bool points,
                               std::vector<MTextLine>* lines) const {
    const MTextParams& p = s_->p;
    const layout::Layouter& L = s_->L;
    MTextLayout result;
    const double rotation = std::isfinite(rotation_in) ? rotation_in : 0.0;
    const double spacing = positive_or_one(p.line_spacing);
    const double col_width = std::isfinite(p.width) && p.width > 0.0 ? p.width : 0.0;
    // Attachments run from 1 to 9 in rows of three from the top left; 0 counts as 1 and larger
    // values as 9.
    int attach = attach_in == 0 ? 1 : std::min<int>(attach_in, 9);

    // Columns: which column each line goes to, and its baseline within the column.
    const bool columned = p.columns && col_width > 0.0;
    const MTextColumnSpec* cs = columned ? &*p.columns : nullptr;
    const std::size_t count = cs ? std::max<std::size_t>(1, cs->count) : 1;
    const bool dynamic = cs && cs->type == MTextColumnType::Dynamic;
    // Depth a column may reach, infinite when nothing limits it. A dynamic column may have a
    // height of its own and otherwise uses the common one.
    auto capacity = [&](std::size_t col) {
        if (!cs) return std::numeric_limits<double>::infinity();
        double hgt = cs->height;
        if (dynamic && col < cs->heights.size()) hgt = cs->heights[col];
        if (!dynamic && col + 1 >= count) return std::numeric_limits<double>::infinity();  // the last takes the rest
        return std::isfinite(hgt) && hgt > 0.0 ? hgt : std::numeric_limits<double>::infinity();
    };
    // Static columns without a height share the lines evenly.
    std::size_t per_column = 0;
    if (cs && !dynamic && !(std::isfinite(cs->height) && cs->height > 0.0))
        per_column = (L.lines.size() + count - 1) / count;

    std::vector<std::size_t> col_of(L.lines.size(), 0);
    std::vector<double> base_of(L.lines.size(), 0.0);
    std::vector<double> depth(1, 0.0);  // per used column: from the top to its last baseline
    {
        std::size_t col = 0;
        std::size_t in_col = 0;
        double y = 0.0;  // baseline of the previous line in the column
        for (std::size_t i = 0; i < L.lines.size(); ++i) {
            const auto& line = L.lines[i];
            // The line's own capitals set the distance to the one above, so a line of larger text
            // keeps further away.
            const double pitch = kLinePitch * line.cap * spacing;
            const double gap = line.para_first && i > 0 ? line.space_before + L.lines[i - 1].space_after : 0.0;
            // The first line of a column hangs from the top by its capital height, without
            // paragraph spacing. Three lines with capitals of 3 at a spacing of 1 have their
            // baselines at -3, -8 and -13.
            double base = in_col == 0 ? -line.cap : y - pitch - gap;
            const bool can_move = cs && (dynamic ? col + 1 < kMaxColumns : col + 1 < count);
            bool move = false;
            // A line that is first in its column stays there even if it is too tall, as moving it
            // would leave an empty column behind.
            if (can_move && in_col > 0) {
                if (line.column_break) move = true;
                else if (per_column > 0) move = in_col >= per_column;
                else move = -base > capacity(col) + 1e-9;
            }
            if (move) {
                ++col;
                in_col = 0;
                depth.push_back(0.0);
                base = -line.cap;
            }
            col_of[i] = col;
            base_of[i] = base;
            depth[col] = -base;
            y = base;
            ++in_col;
        }
    }
    const std::size_t used = depth.size();
    // Dynamic columns count only when used, while static ones take up their width even when empty.
    const std::size_t ncols = cs ? (dynamic ? used : std::max(count, used)) : 1;
    const double gutter = cs && std::isfinite(cs->gutter) && cs->gutter > 0.0 ? cs->gutter : 0.0;

    double box_w = 0.0;
    if (col_width > 0.0) {
        // Three columns of 10 with a gutter of 2 make a box 34 wide.
        box_w = static_cast<double>(ncols) * col_width + static_cast<double>(ncols - 1) * gutter;
    } else {
        for (const auto& line : L.lines) box_w = std::max(box_w, line.out.end_x);
    }
    // The box reaches to the lowest last baseline of the columns, without descenders.
    double box_h = *std::max_element(depth.begin(), depth.end());
    if (cs && !dynamic && std::isfinite(cs->height) && cs->height > 0.0) box_h = std::max(box_h, cs->height);

    // Attachment 6 gives column 2 and row 1: the right edge at half height.
    const int acol = (attach - 1) % 3;
    const int arow = (attach - 1) / 3;
    // The attachment point is moved to the origin first, so the rotation turns the box about it,
    // and only then does it go to insert. For attachment 9 the box moves left by its full width
    // and up by its full height.
    const Mat3 m = Mat3::translation(-acol * box_w / 2.0, arow * box_h / 2.0)
                       .then(Mat3::rotate_about({0.0, 0.0}, rotation))
                       .then(Mat3::translation(insert));
    const ParaAlign default_align = acol == 0 ? ParaAlign::Left : acol == 1 ? ParaAlign::Center : ParaAlign::Right;

    // Where line i's glyphs go: its column, its alignment in the column or box, its baseline.
    auto line_offset = [&](std::size_t i) {
        const auto& line = L.lines[i];
        // Without a column width the line's own edge is infinite, so alignment goes by the widest
        // line instead.
        const double right = col_width > 0.0 ? line.right_edge : box_w;
        ParaAlign align = line.align == ParaAlign::None ? default_align : line.align;
        double shift = 0.0;
        // For an edge of 10 and a line ending at 8.5 the shift is 1.5 to the right and 0.75 to the
        // centre. Left, justified and distributed lines are not shifted.
        if (align == ParaAlign::Right) shift = right - line.out.end_x;
        else if (align == ParaAlign::Center) shift = (right - line.out.end_x) / 2.0;
        std::size_t col = col_of[i];
        // Counts the columns from the right: of three, column 0 goes to place 2.
        if (cs && cs->flow_reversed) col = ncols - 1 - std::min(col, ncols - 1);
        const double col_x = static_cast<double>(col) * (col_width + gutter);
        return Vec2{col_x + shift, base_of[i]};
    };

    if (lines != nullptr) {
        for (std::size_t i = 0; i < L.lines.size(); ++i) {
            const auto& line = L.lines[i];
            MTextLine out;
            out.text = L.line_text(line);
            out.start = m.apply(line_offset(i) + Vec2{line.start_x, 0.0});
            // The format of its first character, or where an empty paragraph begins.
            const std::vector<MItem>& items = L.doc.paragraphs[line.para].items;
            const std::size_t first = line.from < line.to ? line.from : 0;
            // The size of the list marks a line without any item, which then gets the base height.
            const std::size_t style = first < items.size() ? items[first].format : L.doc.formats.size();
            if (style < L.doc.formats.size()) {
                const MFormat& f = L.doc.formats[style];
                out.height = f.height;
                out.width_factor = f.width_factor;
                out.oblique = f.oblique;
            } else {
                out.height = L.h;
            }
            lines->push_back(std::move(out));
        }
        return result;
    }
    // Matches no colour index, not even the -1 for no colour.
    int current = -2;
    // Opens a new piece at each change of colour, also on the way back to an earlier one: red,
    // blue, red gives three pieces in drawing order. The reference holds only until the next piece
    // is opened, as that can move the vector.
    auto piece_for = [&](int color) -> Shaped& {
        if (color != current || result.pieces.empty()) {
            current = color;
            MTextPiece piece;
            if (color >= 0) piece.color = L.colors[static_cast<std::size_t>(color)];
            result.pieces.push_back(std::move(piece));
        }
        return result.pieces.back().shaped;
    };
    // Adds the points drawing would add, without building any pieces.
    if (!points) {
        for (std::size_t i = 0; i < L.lines.size(); ++i) {
            const auto& line = L.lines[i];
            const Vec2 offset = line_offset(i);
            for (const Placed& g : line.out.placement.glyphs) glyph_bounds(g, offset, m, result.bounds);
            for (const Deco& d : line.out.placement.decos) deco_bounds(d, offset, m, result.bounds);
        }
        return result;
    }
    if (L.colors.empty()) {
        // One piece takes every glyph: room for about two strokes a glyph.
        std::size_t marks = 0;
        for (const auto& line : L.lines) marks += 2 * line.out.placement.glyphs.size() + line.out.placement.decos.size();
        piece_for(-1).strokes.reserve(marks);
    }
    for (std::size_t i = 0; i < L.lines.size(); ++i) {
        const auto& line = L.lines[i];
        const Vec2 offset = line_offset(i);
        for (const Placed& g : line.out.placement.glyphs) emit_glyph(g, offset, m, piece_for(g.color), result.bounds);
        for (const Deco& d : line.out.placement.decos) emit_deco(d, offset, m, piece_for(d.color), result.bounds);
    }
    // Pieces that received nothing (a colour code around white space) are dropped.
    std::erase_if(result.pieces, [](const MTextPiece& piece) { return piece.shaped.empty(); });
    for (auto& piece : result.pieces) piece.shaped.advance = 0.0;
    return result;
}

// Prepares the text for a single use. To place the same contents more than once, keep a
// PreparedMText and call place on it.
MTextLayout layout_mtext_with(std::string_view contents, const MTextParams& p) {
    return PreparedMText(contents, p).place(p.insert, p.rotation, p.attach);
}

std::vector<MTextLine> mtext_lines(std::string_view contents, const MTextParams& p) {
    return PreparedMText(contents, p).lines(p.insert, p.rotation, p.attach);
}

}  // namespace mtext
}  // namespace brivok_fonts
