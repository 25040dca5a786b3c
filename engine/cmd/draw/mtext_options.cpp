// The MTEXT options: the entity built from the box, the option sub-prompts, and the JSON readers
// of attachment, columns and paragraph formatting.
#include "engine/cmd/draw/mtext_options.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/draw/text.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/names.hpp"
#include "engine/cmd/kit/text_list.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"
#include "fonts/para.hpp"

namespace brivok_engine::cmd::mtext_opts {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = draw::msg;
using brivok_fonts::ListStyle;
using brivok_fonts::ParaAlign;
using brivok_fonts::ParaProps;
using brivok_fonts::TabStop;
using kit::message;
using Next = std::expected<std::optional<MTextAsk>, EngineError>;

constexpr std::string_view kMtextId = "mtext";
// The order is fixed: index plus 1 is the attachment number that attach_code returns, and mtext
// splits that number into a column and a row of three.
constexpr std::array<std::string_view, 9> kCodes = {"TL", "TC", "TR", "ML", "MC", "MR", "BL", "BC", "BR"};
// Line spacing factors a text takes, with a margin for factors computed from a distance.
constexpr double kMinSpacing = 0.25 - 1e-9;
constexpr double kMaxSpacing = 4.0 + 1e-9;
// Paragraph indents and tab positions, in text heights.
constexpr double kMaxParaValue = 1000.0;
constexpr std::size_t kMaxTabs = 64;

// A size that makes a drawing: finite, above 0, and within the largest size.
bool positive(double v) { return std::isfinite(v) && v > 0 && v <= kMaxSize; }
// Zero passes here, unlike in positive: a width of 0 is a text without a box width, and a gutter
// of 0 leaves no gap.
bool non_negative(double v) { return std::isfinite(v) && v >= 0 && v <= kMaxSize; }

// Keeps the attachment usable as an index into kCodes after subtracting 1; 0 becomes 1 and 12
// becomes 9.
std::uint8_t clamp_attach(std::uint8_t a) { return std::clamp<std::uint8_t>(a, 1, 9); }

std::string lower_trimmed(std::string_view s) {
    return brivok_base::ascii::lower(brivok_base::unicode::trim(s));
}

// The keyword or typed text of an answer; none for other inputs.
std::optional<std::string_view> word(const Input& in) {
    if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) return std::string_view(in.str());
    return std::nullopt;
}

Vec2 along(double rotation) { return Vec2::from_angle(rotation); }
// The text's upward direction, a quarter turn counter-clockwise from along: at rotation 0 along is
// (1, 0) and this is (0, 1).
Vec2 across(double rotation) {
    const Vec2 u = Vec2::from_angle(rotation);
    return {-u.y, u.x};
}
// The pick is projected on the text direction and the sign dropped, so it may lie on either side
// of the corner. At rotation 0 with the corner at (2, 1), a pick at (-3, 9) measures 5 along and 8
// across.
double distance_along(const MTextOpts& o, Vec2 c, Vec2 p) { return std::fabs((p - c).dot(along(o.rotation))); }
double distance_across(const MTextOpts& o, Vec2 c, Vec2 p) { return std::fabs((p - c).dot(across(o.rotation))); }

// A size picked in the drawing as the text keeps it: an annotative text keeps paper sizes, so
// every picked height, width, gutter and column height is divided alike.
double mtext_paper_size(const Session& session, const MTextOpts& o, double picked) {
    // Sizes typed as numbers do not come through here and are kept as entered.
    return picked / draw::annotative_factor(session, o.style);
}

// A sub-prompt of point, number and Enter with the first corner as its base point.
Prompt distance_prompt(std::string text, Vec2 corner) {
    Prompt p(std::move(text), Accept{.point = true, .number = true, .enter = true});
    p.base = corner;
    return p;
}

// The answer given here is what the prompt shows; the matching ask function decides by itself what
// Enter does, so the two must agree.
Prompt keyword_prompt(std::string text, std::vector<std::string> keywords, std::string answer) {
    Prompt p(std::move(text), Accept{.enter = true});
    p.style = PromptStyle::Or;
    p.keywords = std::move(keywords);
    p.default_answer = std::move(answer);
    return p;
}

std::string four(double v) { return fmt::format("{:.4f}", v); }

// Creates the column settings on first use and otherwise returns the stored ones untouched, so
// opening Columns again keeps the earlier count and gutter. The reference points into the options
// and ends with them or with a reset of the columns.
ent::MTextColumns& columns_of(MTextOpts& o) {
    if (!o.columns) {
        o.columns.emplace();
        o.columns->type = ent::MTextColumnType::Dynamic;
        o.columns->count = 2;
        o.columns->gutter = o.height;
    }
    return *o.columns;
}

bool is_static(const MTextOpts& o) { return o.columns && o.columns->type == ent::MTextColumnType::Static; }

// Takes a picked distance from the corner in any direction, or a typed one. An accepted height
// becomes the text's height and also the drawing's TEXTSIZE.
Next ask_height(Session& session, const Input& in, MTextOpts& o, Vec2 c) {
    double h = 0;
    if (in.is(Input::Kind::Enter)) {
        // The header may hold a height of 0 or less, which makes no text.
        if (!positive(o.height)) return std::unexpected(message(msg::kPositiveHeight));
        return std::nullopt;
    }
    if (in.is(Input::Kind::Point)) {
        h = mtext_paper_size(session, o, c.dist(in.where()));
    } else if (in.is(Input::Kind::Text)) {
        auto d = units::parse_distance(in.str());
        if (!d) return std::unexpected(message(msg::kPositiveHeight));
        h = *d;
    } else {
        // Other inputs are ignored by asking the same question again.
        return MTextAsk::Height;
    }
    if (!positive(h)) return std::unexpected(message(msg::kPositiveHeight));
    // Set before the drawing is fetched, because input keeps this height even when doc_mut fails.
    o.height = h;
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    (*drawing)->header.set_f64("TEXTSIZE", h);
    return std::nullopt;
}

// Enter keeps the attachment; anything that is not one of the nine codes is refused.
Next ask_justify(const Input& in, MTextOpts& o) {
    if (in.is(Input::Kind::Enter)) return std::nullopt;
    auto w = word(in);
    auto a = w ? attach_code(*w) : std::nullopt;
    if (!a) return std::unexpected(message(msg::kInvalidOptionKeyword));
    o.attach = *a;
    return std::nullopt;
}

Next ask_spacing_type(const Input& in, MTextOpts& o) {
    // Enter keeps the type but still goes on to the factor, which is the second half of this
    // option.
    if (in.is(Input::Kind::Enter)) return MTextAsk::LineSpacingFactor;
    auto w = word(in);
    const std::string t = w ? lower_trimmed(*w) : std::string();
    // The prompt's keywords arrive in mixed case, so the comparison is made on the trimmed,
    // lower-case form, with the short forms beside it.
    if (t == "a" || t == "at" || t == "at least") {
        o.exact_spacing = false;
    } else if (t == "e" || t == "exactly") {
        o.exact_spacing = true;
    } else {
        return std::unexpected(message(msg::kInvalidOptionKeyword));
    }
    return MTextAsk::LineSpacingFactor;
}

// Reads either a factor, marked by a trailing x, or a distance between baselines that is turned
// into a factor with the current height.
Next ask_spacing_factor(const Input& in, MTextOpts& o) {
    if (in.is(Input::Kind::Enter)) return std::nullopt;
    if (!in.is(Input::Kind::Text)) return MTextAsk::LineSpacingFactor;
    const std::string_view t = brivok_base::unicode::trim(in.str());
    std::optional<double> factor;
    // The suffix is cut off before parsing, so 1.5x is the factor 1.5. Without it, 0.5 at height
    // 0.2 is a distance and gives 0.5 / (0.2 * 5 / 3) = 1.5.
    if (!t.empty() && (t.back() == 'x' || t.back() == 'X')) {
        factor = units::parse_distance(t.substr(0, t.size() - 1));
    } else if (auto d = units::parse_distance(t)) {
        // A distance between baselines: a factor of 1 is 5/3 of the text height.
        factor = *d / (o.height * 5.0 / 3.0);
    }
    // A height of 0 can make the quotient infinite or NaN. The negated range test refuses both,
    // which two plain comparisons for being outside the range would not do for NaN.
    if (!factor || !(*factor >= kMinSpacing && *factor <= kMaxSpacing)) {
        return std::unexpected(message(msg::kLineSpacingFactor));
    }
    o.line_spacing = *factor;
    return std::nullopt;
}

Next ask_rotation(Session& session, const Input& in, MTextOpts& o, Vec2 c) {
    if (in.is(Input::Kind::Enter)) return std::nullopt;
    if (in.is(Input::Kind::Point)) {
        // A pick sets the direction from the first corner to the picked point, in radians.
        o.rotation = brivok_geom::norm_angle(c.angle_to(in.where()));
        return std::nullopt;
    }
    if (!in.is(Input::Kind::Text)) return MTextAsk::Rotation;
    auto a = session.angle_settings().direction(in.str());
    // Checked before norm_angle, so that only a finite angle is normalized and stored.
    if (!a || !std::isfinite(*a)) return std::unexpected(message(msg::kRequiresAngle));
    o.rotation = brivok_geom::norm_angle(*a);
    return std::nullopt;
}

// Looks the name up in the drawing's text styles without regard to ASCII case, and takes over the
// style's fixed height if it has one.
Next ask_style(Session& session, const Input& in, MTextOpts& o) {
    if (in.is(Input::Kind::Enter)) return std::nullopt;
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    auto w = word(in);
    // The whole line is the name; one typed in double quotes, as names with spaces are on other
    // prompts, is that name too.
    const std::string_view name =
        w ? kit::unquoted(*w) : std::string_view();
    const auto& styles = (*doc)->text_styles;
    // Tested before the search: it lists the names and leaves the prompt open instead of choosing
    // a style.
    if (name == "?") {
        std::vector<std::string_view> names;
        for (const auto& s : styles) names.push_back(s.name);
        session.echo(fmt::format(msg::kTextStyles, fmt::join(names, ", ")));
        return MTextAsk::Style;
    }
    for (const auto& s : styles) {
        if (brivok_base::ascii::iequals(s.name, name)) {
            // The refusal is asked for the name as stored in the drawing, and before any option
            // changes.
            if (auto why = brivok_engine::msg::xref_refusal("text style", s.name)) {
                return std::unexpected(message(*why));
            }
            // Stores the drawing's spelling rather than the typed one, so a typed "standard" that
            // matches "Standard" is kept as "Standard".
            o.style = s.name;
            // A style that fixes a height gives it to the text; Height can still change it.
            if (auto fixed = draw::fixed_height(session, s.name)) o.height = *fixed;
            return std::nullopt;
        }
    }
    return std::unexpected(message(fmt::format(msg::kCannotFindStyle, brivok_base::quote::text(name))));
}

// Measures a pick along the text direction only, so its offset across the lines does not count.
// Enter leaves the width as it is, set or unset.
Next ask_width(const Session& session, const Input& in, MTextOpts& o, Vec2 c) {
    if (in.is(Input::Kind::Enter)) return std::nullopt;
    double w = 0;
    if (in.is(Input::Kind::Point)) {
        w = mtext_paper_size(session, o, distance_along(o, c, in.where()));
    } else if (in.is(Input::Kind::Text)) {
        auto d = units::parse_distance(in.str());
        if (!d) return std::unexpected(message(msg::kNonNegativeWidth));
        w = *d;
    } else {
        return MTextAsk::Width;
    }
    if (!non_negative(w)) return std::unexpected(message(msg::kNonNegativeWidth));
    o.width = w;
    return std::nullopt;
}

Next ask_column_type(const Input& in, MTextOpts& o) {
    if (in.is(Input::Kind::Enter)) return std::nullopt;
    auto w = word(in);
    const std::string t = w ? lower_trimmed(*w) : std::string();
    ent::MTextColumnType type{};
    // Drops all column settings, so a later choice of a type starts again from the defaults of
    // columns_of.
    if (t == "n" || t == "no") {
        o.columns.reset();
        return std::nullopt;
    } else if (t == "d" || t == "dynamic") {
        type = ent::MTextColumnType::Dynamic;
    } else if (t == "s" || t == "static") {
        type = ent::MTextColumnType::Static;
    } else {
        return std::unexpected(message(msg::kInvalidOptionKeyword));
    }
    ent::MTextColumns& cols = columns_of(o);
    // These prompts ask for one height shared by the columns, so heights of single columns from
    // earlier settings must not remain.
    cols.heights.clear();
    cols.type = type;
    cols.autoHeight = type == ent::MTextColumnType::Dynamic;
    return MTextAsk::ColumnWidth;
}

// The type chosen just before decides what the answer means: the total width over all static
// columns, or the width of one dynamic column.
Next ask_column_width(const Session& session, const Input& in, MTextOpts& o, Vec2 c) {
    const bool total = is_static(o);
    double w = 0;
    if (in.is(Input::Kind::Enter)) {
        if (!o.width) return std::unexpected(message(msg::kPositiveValue));
        // Has to give the same value as the default that prompt shows for this question.
        w = total ? std::max(*o.width, o.total_width) : *o.width;
    } else if (in.is(Input::Kind::Point)) {
        w = mtext_paper_size(session, o, distance_along(o, c, in.where()));
    } else if (in.is(Input::Kind::Text)) {
        // Unreadable text becomes 0, which the check below refuses together with inputs of other
        // kinds.
        w = units::parse_distance(in.str()).value_or(0.0);
    }
    if (!positive(w)) return std::unexpected(message(msg::kPositiveValue));
    if (total) {
        // The width of one column cannot be known yet; ask_gutter works it out once the count and
        // the gutter are there.
        o.total_width = w;
        return MTextAsk::ColumnCount;
    }
    o.width = w;
    return MTextAsk::Gutter;
}

// The count offered and taken on Enter, shared by prompt and ask_column_count. A stored count
// below 3 gives 2, so 1 becomes 2 while 5 stays 5.
std::uint16_t default_count(const MTextOpts& o) {
    return o.columns && o.columns->count >= 3 ? o.columns->count : 2;
}

Next ask_column_count(const Input& in, MTextOpts& o) {
    std::uint16_t n = default_count(o);
    if (!in.is(Input::Kind::Enter)) {
        auto d = in.is(Input::Kind::Text) ? units::parse_distance(in.str()) : std::nullopt;
        // The range is tested before the conversion to 16 bits, and floor refuses fractions such
        // as 2.5. A typed 1 is accepted although the default is never below 2.
        if (!d || !(*d >= 1 && *d <= kMaxColumns) || std::floor(*d) != *d) {
            return std::unexpected(message(msg::kColumnCount));
        }
        n = static_cast<std::uint16_t>(*d);
    }
    columns_of(o).count = n;
    return MTextAsk::Gutter;
}

Next ask_gutter(const Session& session, const Input& in, MTextOpts& o, Vec2 c) {
    // The value Enter keeps: the stored gutter, or the text height while there are no columns.
    double g = o.columns ? o.columns->gutter : o.height;
    if (in.is(Input::Kind::Point)) {
        g = mtext_paper_size(session, o, distance_along(o, c, in.where()));
    } else if (in.is(Input::Kind::Text)) {
        // An unreadable distance becomes -1 so that the check below refuses it; 0 would not do, as
        // it is a valid gutter.
        g = units::parse_distance(in.str()).value_or(-1.0);
    } else if (!in.is(Input::Kind::Enter)) {
        g = -1.0;
    }
    if (!non_negative(g)) return std::unexpected(message(msg::kGutterWidth));
    // Static columns get their own width here. A total of 10 with 3 columns and a gutter of 0.5
    // leaves (10 - 2 * 0.5) / 3 = 3 for each; with a gutter of 5 nothing is left and the answer is
    // refused.
    if (is_static(o)) {
        // is_static has already established that the columns exist. The lower bound of 1 keeps the
        // division below away from zero.
        const double n = std::max<double>(o.columns->count, 1);
        const double w = (o.total_width - (n - 1) * g) / n;
        if (!positive(w)) return std::unexpected(message(msg::kColumnsDontFit));
        o.width = w;
    }
    columns_of(o).gutter = g;
    return MTextAsk::ColumnHeight;
}

// Last step of the columns flow. A pick is measured across the lines, since a column's height runs
// at right angles to the text direction.
Next ask_column_height(const Session& session, const Input& in, MTextOpts& o, Vec2 c) {
    double h = 0;
    if (in.is(Input::Kind::Enter)) {
        // Enter needs a height stored earlier; without one the value is 0 and is refused.
        h = o.columns ? o.columns->height : 0.0;
    } else if (in.is(Input::Kind::Point)) {
        h = mtext_paper_size(session, o, distance_across(o, c, in.where()));
    } else if (in.is(Input::Kind::Text)) {
        h = units::parse_distance(in.str()).value_or(0.0);
    }
    if (!positive(h)) return std::unexpected(message(msg::kPositiveValue));
    columns_of(o).height = h;
    return std::nullopt;
}

// A paragraph number: absent, or a finite number of at most 1000 in magnitude.
std::expected<std::optional<double>, EngineError> para_number(const kit::Params& p, std::string_view key) {
    auto v = p.opt_number(key);
    if (!v) return std::unexpected(v.error());
    // The negated test refuses NaN as well. Negative numbers pass, because a first-line indent may
    // be negative; json_paragraphs raises the other plain indents to 0.
    if (*v && !(std::fabs(**v) <= kMaxParaValue)) return std::unexpected(p.refuse(key));
    return *v;
}

// Accepts singular and plural names in any ASCII case. No result means an unknown name, which the
// caller refuses as a bad parameter.
std::optional<ListStyle> list_style(std::string_view name) {
    const std::string n = brivok_base::ascii::lower(name);
    if (n == "bullet" || n == "bullets") return ListStyle::Bullet;
    if (n == "number" || n == "numbers" || n == "numbered") return ListStyle::Number;
    if (n == "lower" || n == "letter" || n == "letters") return ListStyle::LowerLetters;
    if (n == "upper") return ListStyle::UpperLetters;
    return std::nullopt;
}

std::optional<ParaAlign> para_align(std::string_view name) {
    const std::string n = brivok_base::ascii::lower(name);
    if (n == "left" || n == "l") return ParaAlign::Left;
    if (n == "center" || n == "centre" || n == "c") return ParaAlign::Center;
    if (n == "right" || n == "r") return ParaAlign::Right;
    if (n == "justify" || n == "j") return ParaAlign::Justified;
    if (n == "distributed" || n == "d") return ParaAlign::Distributed;
    return std::nullopt;
}

// Cuts the contents at each \P mark and leaves the marks out. Empty contents give one empty
// paragraph, and a mark at the very end gives an empty last one.
std::vector<std::string> paragraphs(std::string_view contents) {
    std::vector<std::string> out;
    for (;;) {
        const std::size_t at = contents.find("\\P");
        // Without another mark the position is npos, and substr then takes the whole rest.
        out.emplace_back(contents.substr(0, at));
        if (at == std::string_view::npos) return out;
        contents.remove_prefix(at + 2);
    }
}

// The first tab stops, sorted; each from 0 to 1000.
std::expected<std::vector<TabStop>, EngineError> tab_stops(const kit::Params& p, const std::vector<double>& tabs) {
    std::vector<TabStop> out;
    for (double d : tabs) {
        // Reading ends at the limit, so positions after the 64th kept one are neither checked nor
        // refused.
        if (out.size() == kMaxTabs) break;
        if (!(d >= 0 && d <= kMaxParaValue)) return std::unexpected(p.refuse("tabs"));
        out.push_back(TabStop{d});
    }
    // Sorting makes the given order irrelevant: 8, 2, 5 becomes 2, 5, 8. strong_order ranks every
    // double, as a sort needs.
    std::ranges::stable_sort(out, [](const TabStop& a, const TabStop& b) {
        return std::strong_order(a.position, b.position) < 0;
    });
    return out;
}

}  // namespace

MTextOpts MTextOpts::from_drawing(const Session& session) {
    MTextOpts o;
    // The style comes first because the height is looked up for it.
    o.style = draw::text_style_name(session);
    o.height = draw::new_text_height(session, o.style);
    return o;
}

// Turns the opposite corner into distances along and across the text, measured from the first
// corner, and places the insertion point in that frame. Only the width of the box is stored; its
// height serves to find the insertion point.
ent::MText MTextOpts::mtext(Vec2 corner, std::optional<Vec2> opposite, std::string contents) const {
    const std::uint8_t a = clamp_attach(attach);
    Vec2 at = corner;
    double box_width = width.value_or(0.0);
    if (opposite) {
        // Example at rotation 0 with corners (2, 1) and (8, 5) and attachment 5: u is 6 and v is
        // 4, the middle column and row give x 3 and y 2, so the text sits at (5, 3) with width 6.
        const Vec2 d = *opposite - corner;
        const double u = d.dot(along(rotation)), v = d.dot(across(rotation));
        // The first corner is 0 in this frame, so taking the smaller and larger of 0 and the
        // distance lets the opposite corner lie on any side.
        const double umin = std::min(u, 0.0), umax = std::max(u, 0.0);
        const double vmin = std::min(v, 0.0), vmax = std::max(v, 0.0);
        // Undoes the numbering of kCodes: attachment 6 (MR) gives column 2 and row 1.
        const int column = (a - 1) % 3, row = (a - 1) / 3;
        const double x = column == 0 ? umin : column == 1 ? (umin + umax) / 2 : umax;
        // Row 0 is the top row and takes the larger value, because across points up from the text.
        const double y = row == 0 ? vmax : row == 1 ? (vmin + vmax) / 2 : vmin;
        at = corner + along(rotation) * x + across(rotation) * y;
        // The picked box replaces the Width option's value.
        box_width = umax - umin;
    }
    ent::MText t;
    t.insert = at.to3();
    t.height = height;
    t.width = box_width;
    t.attach = a;
    t.rotation = rotation;
    t.style = style;
    t.contents = std::move(contents);
    t.lineSpacing = line_spacing;
    t.lineSpacingExact = exact_spacing;
    // Column settings need a box width, so they are left off a text without one.
    if (box_width > 0) t.columns = columns;
    return t;
}

// Line spacing and Columns open at their first question. Their later questions have no keyword
// here and are reached through the next step that input returns.
std::optional<MTextAsk> from_keyword(std::string_view keyword) {
    if (keyword == "Height") return MTextAsk::Height;
    if (keyword == "Justify") return MTextAsk::Justify;
    if (keyword == "Line spacing") return MTextAsk::LineSpacingType;
    if (keyword == "Rotation") return MTextAsk::Rotation;
    if (keyword == "Style") return MTextAsk::Style;
    if (keyword == "Width") return MTextAsk::Width;
    if (keyword == "Columns") return MTextAsk::ColumnType;
    return std::nullopt;
}

Prompt prompt(MTextAsk ask, const MTextOpts& o, Vec2 corner) {
    switch (ask) {
    // Four decimals are for display only; on Enter ask_height leaves the stored height at full
    // precision.
    case MTextAsk::Height: return distance_prompt("Specify height", corner).with_default(four(o.height));
    case MTextAsk::Justify:
        return keyword_prompt("Enter justification", {kCodes.begin(), kCodes.end()},
                              std::string(kCodes[clamp_attach(o.attach) - 1]));
    case MTextAsk::LineSpacingType:
        return keyword_prompt("Enter line spacing type", {"At least", "Exactly"},
                              o.exact_spacing ? "Exactly" : "At least");
    case MTextAsk::LineSpacingFactor:
        // The x marks the default as a factor, in the form ask_spacing_factor reads; without it
        // the same number would mean a distance.
        return Prompt("Enter line spacing factor or distance", Accept{.number = true, .enter = true})
            .with_default(trim(o.line_spacing) + "x");
    case MTextAsk::Rotation:
        // The rotation is stored in radians and shown in degrees.
        return distance_prompt("Specify rotation angle", corner).with_default(trim(o.rotation * units::kDegreesPerRadian));
    case MTextAsk::Style: {
        // The answer is a style's name: typed text must reach the option even when it spells a
        // command that may run inside another ("Z" would start ZOOM at a prompt taking no text),
        // and a name may hold spaces, so the typed line is one name.
        Prompt p = keyword_prompt("Enter style name", {"?"}, o.style);
        p.accept.text = true;
        return std::move(p).whole_line();
    }
    case MTextAsk::Width: return distance_prompt("Specify width", corner);
    case MTextAsk::ColumnType:
        return keyword_prompt("Enter column type", {"Dynamic", "Static", "No"},
                              !o.columns ? "No" : is_static(o) ? "Static" : "Dynamic");
    case MTextAsk::ColumnWidth: {
        const bool total = is_static(o);
        Prompt p = distance_prompt(total ? "Specify total width" : "Specify column width", corner);
        // Computed as ask_column_width does on Enter, so change both together. With a width of 3
        // and an earlier total of 10, static columns show 10.0000 and dynamic ones 3.0000.
        if (o.width && *o.width > 0) p.default_answer = four(total ? std::max(*o.width, o.total_width) : *o.width);
        return p;
    }
    case MTextAsk::ColumnCount:
        return Prompt("Specify number of columns", Accept{.number = true, .enter = true})
            .with_default(std::to_string(default_count(o)));
    case MTextAsk::Gutter:
        // The same fallback to the text height as in ask_gutter.
        return distance_prompt("Specify gutter width", corner).with_default(four(o.columns ? o.columns->gutter : o.height));
    case MTextAsk::ColumnHeight: {
        Prompt p = distance_prompt("Specify column height", corner);
        // No default is shown before a height is stored, as Enter would then be refused.
        if (o.columns && o.columns->height > 0) p.default_answer = four(o.columns->height);
        return p;
    }
    }
    return Prompt();
}

// Hands the answer to the function for the open question, which edits a copy of the options; the
// copy replaces the caller's options at the end.
Next input(MTextAsk ask, Session& session, const Input& in, MTextOpts& opts, Vec2 corner) {
    // A refused answer changes no option.
    MTextOpts o = opts;
    // The inner function lets each case return its result while the copying back stays in one
    // place. A result without a next question still counts as success, so closing an option stores
    // its changes too.
    Next next = [&]() -> Next {
        switch (ask) {
        case MTextAsk::Height: return ask_height(session, in, o, corner);
        case MTextAsk::Justify: return ask_justify(in, o);
        case MTextAsk::LineSpacingType: return ask_spacing_type(in, o);
        case MTextAsk::LineSpacingFactor: return ask_spacing_factor(in, o);
        case MTextAsk::Rotation: return ask_rotation(session, in, o, corner);
        case MTextAsk::Style: return ask_style(session, in, o);
        case MTextAsk::Width: return ask_width(session, in, o, corner);
        case MTextAsk::ColumnType: return ask_column_type(in, o);
        case MTextAsk::ColumnWidth: return ask_column_width(session, in, o, corner);
        case MTextAsk::ColumnCount: return ask_column_count(in, o);
        case MTextAsk::Gutter: return ask_gutter(session, in, o, corner);
        case MTextAsk::ColumnHeight: return ask_column_height(session, in, o, corner);
        }
        return std::nullopt;
    }();
    // The height stays even when the drawing to record it in is missing.
    if (next || ask == MTextAsk::Height) opts = std::move(o);
    return next;
}

// Returns the index in kCodes plus 1, so " mc " gives 5.
std::optional<std::uint8_t> attach_code(std::string_view code) {
    const std::string_view t = brivok_base::unicode::trim(code);
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        if (brivok_base::ascii::iequals(t, kCodes[i])) return static_cast<std::uint8_t>(i + 1);
    }
    return std::nullopt;
}

// Works in one of two ways: with a list style the paragraphs are split and labelled, otherwise one
// paragraph code is put in front of the contents. The first parameter found bad, in reading order,
// decides the error.
std::expected<std::string, EngineError> json_paragraphs(const kit::Params& p, std::string contents) {
    auto list = p.opt_text("list");
    if (!list) return std::unexpected(list.error());
    if (*list) {
        auto style = list_style(**list);
        if (!style) return std::unexpected(p.refuse("list"));
        auto indent = para_number(p, "indent");
        if (!indent) return std::unexpected(indent.error());
        // Returns here, so firstIndent, rightIndent, align and tabs are not read for a list. The
        // indent defaults to 3 text heights, against 0 for plain paragraphs.
        return brivok_fonts::para::list_contents(paragraphs(contents), *style, indent->value_or(3.0));
    }
    ParaProps props;
    auto indent = para_number(p, "indent");
    if (!indent) return std::unexpected(indent.error());
    auto first = para_number(p, "firstIndent");
    if (!first) return std::unexpected(first.error());
    auto right = para_number(p, "rightIndent");
    if (!right) return std::unexpected(right.error());
    // Negative left and right indents become 0, while the first-line indent keeps its sign: -2
    // stays -2.
    props.left_indent = std::max(indent->value_or(0.0), 0.0);
    props.first_indent = first->value_or(0.0);
    props.right_indent = std::max(right->value_or(0.0), 0.0);
    auto align = p.opt_text("align");
    if (!align) return std::unexpected(align.error());
    if (*align) {
        auto a = para_align(**align);
        if (!a) return std::unexpected(p.refuse("align"));
        props.align = *a;
    }
    auto tabs = kit::opt_number_list(p, "tabs");
    if (!tabs) return std::unexpected(tabs.error());
    if (*tabs) {
        auto stops = tab_stops(p, **tabs);
        if (!stops) return std::unexpected(stops.error());
        props.tabs = std::move(*stops);
    }
    // Parameters that amount to the defaults, such as an indent of 0, leave the contents without a
    // code.
    if (props == ParaProps{}) return contents;
    return props.code() + contents;
}

std::string trim(double value) {
    // The fixed four decimals guarantee a point, where the removal of zeros stops: 100 goes from
    // 100.0000 to 100. and then to 100, keeping its own zeros. 1.5 gives 1.5.
    std::string s = fmt::format("{:.4f}", value);
    while (!s.empty() && s.back() == '0') s.pop_back();
    while (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// The height is checked first, so a text with a bad height and a bad width reports the height.
std::optional<Undrawable> undrawable(const ent::MText& t) {
    if (!positive(t.height)) return Undrawable::Height;
    if (!non_negative(t.width)) return Undrawable::Size;
    // Columns matter only with a width, the same condition under which mtext keeps them. Their
    // total width is tested as well, since a width within the limit for one column can exceed it
    // in total.
    if (t.columns && t.width > 0) {
        if (!non_negative(t.columns->total_width(t.width)) || !non_negative(t.columns->max_height())) {
            return Undrawable::Size;
        }
    }
    return std::nullopt;
}

}  // namespace brivok_engine::cmd::mtext_opts
