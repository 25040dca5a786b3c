// `tablestyle.cellstyle`: defining, changing and deleting the cell styles of a table style, the
// readers of their colour, lineweight and alignment values, and the typed menu that applies each
// answer at once.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "color/color.hpp"
#include "doc/color_json.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "doc/table_style.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/tables.hpp"
#include "engine/cmd/table/cells/cells.hpp"
#include "engine/cmd/table/msg.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::tables::cells {

namespace {

namespace ascii = brivok_base::ascii;
namespace cs = brivok_doc::tables::cellstyle;
using brivok_color::Color;
using brivok_doc::entity::Lineweight;

constexpr std::string_view kCellStyleId = "tablestyle.cellstyle";
// The upper limit, itself allowed, for text heights and margins.
constexpr double kMaxSize = 1e9;
// Counted in characters, not bytes, and applied when a new cell style is named.
constexpr std::size_t kMaxNameChars = 255;

// A JSON integer (written without fraction or exponent) that fits 64 signed bits.
std::optional<std::int64_t> whole(const Json& v) {
    // Unsigned is asked first because the JSON library counts unsigned values as integers too; one
    // above the signed maximum would otherwise change its value in the conversion. A number
    // written as 5.0 is stored as a fraction and gives nothing.
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return std::nullopt;
}

// ---- applying the members ----

using Applied = std::optional<std::string>;  // the refusal, if any

// Null leaves the height as it is.
Applied text_height(cs::CellStyle& c, const Json& v) {
    if (v.is_null()) return std::nullopt;
    // The type is tested before get, which throws on a value that is no number; the stand-by 0.0
    // is refused below.
    const double x = v.is_number() ? v.get<double>() : 0.0;
    // FP_NORMAL rules out zero, infinities, NaN and numbers too small for full precision; the
    // other tests leave what is above 0 and up to 1e9.
    if (!v.is_number() || std::fpclassify(x) != FP_NORMAL || x <= 0.0 || x > kMaxSize) {
        return msg::invalid_value("textHeight", v.dump());
    }
    c.textHeight = x;
    return std::nullopt;
}

// A margin member: null leaves it, else a number 0..1e9.
std::expected<std::optional<double>, std::string> margin(std::string_view key, const Json& v) {
    // An empty optional inside a successful result means "leave it", which the caller must tell
    // apart from the refusal.
    if (v.is_null()) return std::nullopt;
    const double x = v.is_number() ? v.get<double>() : -1.0;
    // Zero is a valid margin, unlike a text height. The range is written as a negated "inside"
    // test so that NaN, for which every comparison is false, is refused.
    if (!v.is_number() || !(x >= 0.0 && x <= kMaxSize)) return std::unexpected(msg::invalid_value(key, v.dump()));
    return x;
}

Applied fill(cs::CellStyle& c, const Json& v) {
    // Null, false and "none" in any letter case clear the fill. True is no colour and is refused
    // further down.
    if (v.is_null() || (v.is_boolean() && !v.get<bool>()) ||
        (v.is_string() && ascii::iequals(brivok_base::unicode::trim(v.get_ref<const std::string&>()), "none"))) {
        c.fill.reset();
        return std::nullopt;
    }
    const auto color = color_value(v);
    if (!color) return msg::invalid_fill(v.dump());
    c.fill = *color;
    return std::nullopt;
}

// The border indices a key of `borders` selects (lower-cased), as a bit set; 0 for none.
unsigned border_group(std::string_view key) {
    // Bit i stands for the border that border_at gives for i: top, insideH, bottom, left, insideV,
    // right from the lowest bit up. So "outside", 0b101101, is bits 0, 2, 3 and 5: top, bottom,
    // left and right. The names are in lower case because the caller lowers the key.
    static constexpr std::pair<std::string_view, unsigned> kGroups[] = {
        {"all", 0b111111}, {"outside", 0b101101}, {"inside", 0b010010}, {"top", 0b000001},   {"insideh", 0b000010},
        {"bottom", 0b000100}, {"left", 0b001000},  {"insidev", 0b010000}, {"right", 0b100000},
    };
    for (const auto& [name, bits] : kGroups) {
        if (name == key) return bits;
    }
    return 0;
}

cs::CellBorder& border_at(cs::CellBorders& b, int i) {
    // This order and the bits of border_group must change together; i has to be 0..5.
    cs::CellBorder* order[] = {&b.top, &b.insideH, &b.bottom, &b.left, &b.insideV, &b.right};
    return *order[i];
}

// Entries in ascending key order (the object's own order), a later group overriding an earlier.
Applied borders(cs::CellStyle& c, const Json& v) {
    // With "all" true and "left" false, "all" comes first and only the left border ends up hidden.
    // The order written in the call does not count: "bottom" comes before "outside", so "outside"
    // has the last word on the bottom border.
    for (const auto& [key, value] : v.items()) {
        const unsigned group = border_group(ascii::lower(key));
        if (group == 0) return msg::unknown_border(key);
        // Read once: every border of the group gets the same values.
        std::optional<bool> visible;
        // An optional left empty means the entry does not name that property, and the border keeps
        // its own.
        std::optional<Color> color;
        std::optional<Lineweight> weight;
        // A plain boolean is short for {"visible": ...}. A value that is neither boolean nor
        // object changes nothing.
        if (value.is_boolean()) {
            visible = value.get<bool>();
        } else if (value.is_object()) {
            // A `visible` that is not a boolean is ignored, while a colour or lineweight that does
            // not read refuses the call.
            if (const Json* b = member(value, "visible"); b != nullptr && b->is_boolean()) visible = b->get<bool>();
            if (const Json* col = member(value, "color")) {
                color = color_value(*col);
                if (!color) return msg::invalid_border_color(col->dump());
            }
            if (const Json* lw = member(value, "lineweight")) {
                weight = lineweight_value(*lw);
                if (!weight) return msg::invalid_lineweight(lw->dump());
            }
        }
        for (int i = 0; i < 6; ++i) {
            // Borders outside the group are left untouched.
            if ((group & (1u << i)) == 0) continue;
            cs::CellBorder& border = border_at(c.borders, i);
            if (visible) border.visible = *visible;
            if (color) border.color = *color;
            if (weight) border.lineweight = *weight;
        }
    }
    return std::nullopt;
}

Applied format(cs::CellStyle& c, const std::string& given) {
    // Compared trimmed and in lower case, but the refusal quotes the text as it was given.
    const std::string f = ascii::lower(brivok_base::unicode::trim(given));
    if (f == "general") {
        c.format = cs::CellFormat::General;
    } else if (f == "decimal" || f == "number") {
        c.format = cs::CellFormat::Decimal;
    } else if (f == "percent" || f == "percentage") {
        c.format = cs::CellFormat::Percent;
    } else if (f == "text") {
        c.format = cs::CellFormat::Text;
    } else {
        return msg::invalid_format(given);
    }
    return std::nullopt;
}

// Every member the params give, in the fixed order; the first refusal stops.
Applied apply(cs::CellStyle& c, const Json& params) {
    // A text style that is blank or not a string is ignored, and no check is made here that a
    // style of that name exists. The members before a refusal have already changed `c`, so callers
    // must pass a copy they can drop.
    if (const Json* v = member(params, "textStyle"); v != nullptr && v->is_string()) {
        const std::string_view t = brivok_base::unicode::trim(v->get_ref<const std::string&>());
        if (!t.empty()) c.textStyle = std::string(t);
    }
    if (const Json* v = member(params, "textHeight")) {
        if (auto bad = text_height(c, *v)) return bad;
    }
    if (const Json* v = member(params, "textColor")) {
        // Unlike the fill, the text colour has no value that clears it: what does not read as a
        // colour is refused.
        const auto color = color_value(*v);
        if (!color) return msg::invalid_text_color(v->dump());
        c.textColor = *color;
    }
    if (const Json* v = member(params, "fill")) {
        if (auto bad = fill(c, *v)) return bad;
    }
    if (const Json* v = member(params, "align")) {
        const auto a = align_value(*v);
        if (!a) return msg::invalid_align(v->dump());
        c.align = *a;
    }
    // `margin` comes first and sets both directions, then the single ones override it: margin 2
    // with marginV 1 ends as marginH 2 and marginV 1.
    for (std::string_view key : {"margin", "marginH", "marginV"}) {
        const Json* v = member(params, key);
        if (v == nullptr) continue;
        const auto m = margin(key, *v);
        if (!m) return m.error();
        if (!*m) continue;
        // Each test excludes the other direction's key, so "margin" passes both.
        if (key != "marginV") c.marginH = **m;
        if (key != "marginH") c.marginV = **m;
    }
    if (const Json* v = member(params, "borders"); v != nullptr && v->is_object()) {
        if (auto bad = borders(c, *v)) return bad;
    }
    if (const Json* v = member(params, "format"); v != nullptr && v->is_string()) {
        if (auto bad = format(c, v->get_ref<const std::string&>())) return bad;
    }
    if (const Json* v = member(params, "precision")) {
        // Read as a whole number, so 2 is accepted and 2.0 or "2" refused.
        const auto p = whole(*v);
        if (!p || *p < 0 || *p > 8) return msg::invalid_precision(v->dump());
        c.precision = static_cast<std::uint8_t>(*p);
    }
    if (const Json* v = member(params, "merge"); v != nullptr && v->is_boolean()) c.merge = v->get<bool>();
    return std::nullopt;
}

// The cell styles of a table style, in the order of its names, as the answer lists them.
struct CellStyles {
    // A reference into the drawing, valid only while its list of table styles stays unchanged.
    const brivok_doc::tables::TableStyle& style;
};

void serialize(brivok_base::json::Sink& sink, const CellStyles& c) {
    sink.begin_array();
    for (const std::string& n : c.style.cell_style_names()) serialize(sink, c.style.cell_style(n));
    sink.end_array();
}

std::string current_table_style(const brivok_doc::Drawing& drawing) {
    return drawing.header.str("CTABLESTYLE", "Standard");
}

// ---- the typed menu ----

enum class Option : std::uint8_t { Height, Color, Fill, Alignment, Margins, Borders, Format, Precision, Textstyle };

constexpr std::string_view kExit = "eXit";
// The menu's keywords in option order, eXit last.
const std::vector<std::string>& menu_keywords() {
    // The order must follow Option, because menu turns a keyword's position into the enumerator.
    // eXit has no enumerator and has to stay last.
    static const std::vector<std::string> kw = {"Height",  "Color",  "Fill",      "Alignment", "Margins",
                                                "Borders", "fOrmat", "Precision", "Textstyle", std::string(kExit)};
    return kw;
}

std::string_view option_prompt(Option o) {
    // The switch has no default and names each option; the empty text after it is reached only by
    // a value outside the enumeration.
    switch (o) {
    case Option::Height: return msg::kCellHeightPrompt;
    case Option::Color: return msg::kCellColorPrompt;
    case Option::Fill: return msg::kCellFillPrompt;
    case Option::Alignment: return msg::kCellAlignPrompt;
    case Option::Margins: return msg::kCellMarginPrompt;
    case Option::Borders: return msg::kCellBordersPrompt;
    case Option::Format: return msg::kCellFormatPrompt;
    case Option::Precision: return msg::kCellPrecisionPrompt;
    case Option::Textstyle: return msg::kCellTextStylePrompt;
    }
    return {};
}

// A decimal integer with an optional leading sign, else 99 (which the definition refuses).
std::int64_t precision_answer(std::string_view text) {
    // from_chars takes a minus sign but no plus, so a plus is removed here.
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used up: "+3" gives 3, while "3x", "3.5", an empty text and a number
    // too large for 64 bits give 99, which is above the highest precision of 8.
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? v : 99;
}

// Two optionals hold the machine's state: without `name_` it asks for the cell style's name, with
// `name_` alone it shows the menu, and with `asking_` set it waits for that option's value. Each
// value goes through define_cell_style as it is entered, so there is nothing left to store at the
// end.
class CellStyleM final : public Interactive {
public:
    explicit CellStyleM(std::string style) : style_(std::move(style)) {}

    std::string name() const override { return "TABLESTYLE.CELLSTYLE"; }

    Prompt prompt(const Session&) const override {
        constexpr Accept kText{.text = true, .enter = true};
        // The default shown must match the name that input takes for an empty answer.
        if (!name_) return Prompt(msg::cell_style_name_prompt(style_), kText).with_default("Data");
        if (!asking_) return Prompt(std::string(msg::kEnterOption), kText).kw(menu_keywords()).with_default(std::string(kExit));
        return Prompt(std::string(option_prompt(*asking_)), kText);
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        const bool text = in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword);
        // Input that is neither text, keyword nor Enter leaves the same prompt standing.
        if (!text && !in.is(Input::Kind::Enter)) return Step::Continue;
        const std::string answer = text ? std::string(brivok_base::unicode::trim(in.str())) : std::string();
        if (!name_) {
            name_ = answer.empty() ? "Data" : answer;
            // An empty definition creates the cell style under this name, or stores a known one
            // unchanged. A missing table style or a full list thus ends the command here, before
            // any setting is asked for.
            if (auto r = set(session, Json::object()); !r) {
                session.echo(r.error().text());
                return Step::Cancel;
            }
            return Step::Continue;
        }
        if (!asking_) return menu(session, in, answer);
        const Option o = *asking_;
        // Reset before the answer is judged, so the menu comes back after a refused value as well
        // as after a good one.
        asking_.reset();
        // Enter without a value leaves the setting as it is.
        if (!text) return Step::Continue;
        auto member = send(o, answer);
        // Empty only for a height or margin that does not read as a distance; other bad values are
        // refused by the definition.
        if (!member) {
            session.echo(std::string(msg::kRequiresNumber));
            return Step::Continue;
        }
        if (auto r = set(session, *member); !r) {
            session.echo(r.error().kind() == EngineError::Kind::BadParams ? r.error().detail() : r.error().text());
        }
        return Step::Continue;
    }

private:
    StepResult menu(Session& session, const Input& in, const std::string& answer) {
        // Enter takes the default shown, eXit.
        if (in.is(Input::Kind::Enter)) return Step::Done;
        // A fed text is matched as the command line would match it.
        const auto k = in.is(Input::Kind::Keyword) ? std::optional(in.str()) : prompt(session).match_keyword(answer);
        if (!k) {
            session.echo(std::string(msg::kInvalidOption));
            return Step::Continue;
        }
        const auto& kw = menu_keywords();
        const auto at = std::find(kw.begin(), kw.end(), *k);
        // eXit must be caught before the cast below, as its position lies past the last
        // enumerator.
        if (at == kw.end() || *at == kExit) return Step::Done;
        // "fOrmat" is at position 6, which is Option::Format.
        asking_ = static_cast<Option>(at - kw.begin());
        return Step::Continue;
    }

    // The one-member object an answer sends, or none for a distance that does not read.
    static std::optional<Json> send(Option o, const std::string& answer) {
        switch (o) {
        case Option::Height:
        case Option::Margins: {
            // Heights and margins are read as distances in the program's notation and sent as
            // plain numbers; an infinite or undefined one is turned away, since JSON has no form
            // for it.
            const auto d = units::parse_distance(answer);
            if (!d || !std::isfinite(*d)) return std::nullopt;
            // A braced pair whose first part is a string becomes an object with one member, not an
            // array.
            return Json{{o == Option::Height ? "textHeight" : "margin", *d}};
        }
        case Option::Color: return Json{{"textColor", answer}};
        case Option::Fill: return Json{{"fill", answer}};
        case Option::Alignment: return Json{{"align", answer}};
        case Option::Borders:
            // "off" in any letter case hides all six borders; any other text shows them.
            return Json{{"borders", {{"all", {{"visible", !ascii::iequals(answer, "off")}}}}}};
        case Option::Format: return Json{{"format", answer}};
        case Option::Precision: return Json{{"precision", precision_answer(answer)}};
        case Option::Textstyle: return Json{{"textStyle", answer}};
        }
        return std::nullopt;
    }

    // The members defined on the machine's table style and cell style.
    std::expected<void, EngineError> set(Session& session, Json members) const {
        // The document is fetched anew for each setting, so the machine holds no pointer into it
        // between inputs.
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        // `members` is taken by value, so the two names can be added without changing the caller's
        // object.
        members["style"] = style_;
        members["name"] = name_.value_or("Data");
        auto r = define_cell_style(**d, members);
        if (!r) return std::unexpected(r.error());
        return {};
    }

    // Fixed when the command starts; a later change of the current table style does not redirect
    // the settings.
    std::string style_;
    std::optional<std::string> name_;
    // The option whose value is awaited; empty while the menu or the name is asked for.
    std::optional<Option> asking_;
};

}  // namespace

std::optional<Color> color_value(const Json& v) {
    // The kind of value decides the reader: an object, a text, or a whole number, of which 0 and
    // 256 are already outside the range.
    if (v.is_object()) {
        auto c = brivok_doc::json::read_color(v);
        return c ? std::optional(*c) : std::nullopt;
    }
    if (v.is_string()) return Color::parse(v.get_ref<const std::string&>());
    if (const auto i = whole(v); i && *i >= 1 && *i <= 255) return Color::index(static_cast<std::uint8_t>(*i));
    return std::nullopt;
}

std::optional<Lineweight> lineweight_value(const Json& v) {
    auto millimetres = [](double mm) -> std::optional<Lineweight> {
        // Tested before the conversion, because casting a negative, huge or undefined number to 16
        // bits would have no defined result.
        if (!std::isfinite(mm) || mm < 0.0 || mm > 2.11) return std::nullopt;
        // Works in hundredths of a millimetre: 0.26 becomes 26, and the step through the DXF value
        // below brings it to the standard 25.
        const auto h = static_cast<std::uint16_t>(std::round(mm * 100.0));
        // The nearest standard weight, the thinner on a tie.
        return Lineweight::mm100(static_cast<std::uint16_t>(Lineweight::mm100(h).to_dxf()));
    };
    if (v.is_number()) return millimetres(v.get<double>());
    if (!v.is_string()) return std::nullopt;
    // Lowered once, so that ByLayer and a unit written as MM match the forms below.
    std::string t = ascii::lower(brivok_base::unicode::trim(v.get_ref<const std::string&>()));
    if (t == "bylayer") return Lineweight::by_layer();
    if (t == "byblock") return Lineweight::by_block();
    if (t == "default") return Lineweight::default_weight();
    while (t.ends_with("mm")) t.resize(t.size() - 2);
    // Trimmed again because removing the unit from "0.25 mm" leaves a space at the end.
    const auto mm = units::parse_number(brivok_base::unicode::trim(t));
    return mm ? millimetres(*mm) : std::nullopt;
}

std::optional<std::uint8_t> align_value(const Json& v) {
    // Numbers must be whole: 5 is accepted and 5.0 refused.
    if (v.is_number()) {
        const auto i = whole(v);
        if (i && *i >= 1 && *i <= 9) return static_cast<std::uint8_t>(*i);
        return std::nullopt;
    }
    if (!v.is_string()) return std::nullopt;
    // "Top-Left", "top left" and "TOPLEFT" all come down to "topleft". A text without letters,
    // such as "5", leaves this empty and matches nothing.
    std::string letters;
    for (char ch : v.get_ref<const std::string&>()) {
        if (ascii::is_alpha(ch)) letters += ascii::lower(ch);
    }
    static constexpr std::string_view kForms[][4] = {
        {"tl", "topleft"},        {"tc", "topcenter"},    {"tr", "topright"},
        {"ml", "middleleft"},     {"mc", "center", "middle", "middlecenter"}, {"mr", "middleright"},
        {"bl", "bottomleft"},     {"bc", "bottomcenter"}, {"br", "bottomright"},
    };
    // The codes run row by row from the top left, so row code - 1 of the table holds the forms of
    // `code`: "center" is in the fifth row and gives 5.
    for (std::uint8_t code = 1; code <= 9; ++code) {
        for (std::string_view form : kForms[code - 1]) {
            // Rows with fewer than four forms are filled up with empty ones. Without the first
            // test a text without letters would match one of these and give code 1.
            if (!form.empty() && form == letters) return code;
        }
    }
    return std::nullopt;
}

// Finds the table style, then either erases the cell style or builds the changed one on copies,
// and recalculates at the end. Refusals come before anything is written, so a refused call leaves
// the drawing as it was.
std::expected<std::string, EngineError> define_cell_style(brivok_doc::Drawing& drawing, const Json& params) {
    auto refuse = [](std::string_view message) { return std::unexpected(bad(kCellStyleId, message)); };
    std::string style_name;
    // A style that is missing, blank or not a string means the current table style.
    if (const Json* s = member(params, "style"); s != nullptr && s->is_string()) {
        style_name = std::string(brivok_base::unicode::trim(s->get_ref<const std::string&>()));
    }
    if (style_name.empty()) style_name = current_table_style(drawing);
    // Points into the drawing's own list, which must not grow or shrink while the pointer is in
    // use.
    auto* style = brivok_doc::tables::find_named(drawing.table_styles, style_name);
    if (style == nullptr) return refuse(msg::kNoSuchTableStyle);
    const auto given = str_param(params, "name");
    const std::string name = given ? std::string(brivok_base::unicode::trim(*given)) : std::string();
    if (name.empty()) return refuse(msg::kCellStyleNameRequired);

    auto own = [&](std::string_view n) { return brivok_doc::tables::find_named(style->cellStyles, n) != nullptr; };
    // Built-in names count as known even when the table style stores no entry for them.
    const bool builtin = cs::CellStyle::is_builtin(name);
    const auto remove = opt_bool(kCellStyleId, params, "delete");
    if (!remove) return std::unexpected(remove.error());
    if (remove->value_or(false)) {
        // Other members of the call are ignored when deleting. Names are compared by same_name, as
        // find_named's callers expect of table names, not byte by byte.
        const auto removed = std::erase_if(style->cellStyles, [&](const cs::CellStyle& c) {
            return brivok_doc::tables::same_name(c.name, name);
        });
        // Deleting a built-in name that has no stored entry succeeds and changes nothing.
        if (removed == 0 && !builtin) return refuse(msg::no_cell_style_named(name));
    } else {
        const bool known = builtin || own(name);
        // The limit stops new names only; a cell style that is already stored can still be changed
        // when the list is full.
        if (!known && style->cellStyles.size() >= brivok_doc::tables::TableStyle::kMaxCellStyles) return refuse(msg::kTooManyCellStyles);
        // A copy of the present values, so members the call leaves out keep them.
        cs::CellStyle c = style->cell_style(name);
        // Cut by characters, so a name in a multi-byte script is not broken inside a character.
        if (!known) c.name = std::string(brivok_base::utf8::first_chars(name, kMaxNameChars));
        if (auto message = apply(c, params)) return refuse(*message);
        // The list keeps 64 entries (as the drawing files do): an override of a built-in name
        // that would need a 65th is refused rather than dropped on the quiet.
        const cs::CellStyle stored = c.sanitized();
        // The entry is set on a copy of the table style and read back; only when it is found there
        // unchanged does the copy replace the original.
        brivok_doc::tables::TableStyle changed = *style;
        changed.set_cell_style(stored);
        if (changed.cell_style(stored.name) != stored) return refuse(msg::kTooManyCellStyles);
        *style = std::move(changed);
    }
    // Formula results take the new formats.
    const std::string stored = style->name;
    // Runs after a deletion too, since cells of that style may then show another format.
    recalc_tables_of(drawing, stored);
    return stored;
}

namespace {

// The values of several forms (colours, lineweights, alignments, the nested borders) are handed
// to the definition as given; null keeps its meaning there ("fill": null clears the fill).
constexpr kit::Param kCellstyleDefParams[] = {
    kit::text("style"),
    // Shown as required; its absence is refused by the definition, after the table style's.
    kit::text("name").defaulted().refused_as(msg::kCellStyleNameRequired),
    kit::text("textStyle"),
    kit::value("textHeight"),
    kit::value("textColor"),
    kit::value("fill"),
    kit::value("align"),
    kit::value("margin"),
    kit::value("marginH"),
    kit::value("marginV"),
    kit::value("borders"),
    kit::text("format"),
    kit::value("precision"),
    kit::boolean("merge"),
    kit::boolean("delete"),
};

// Turns the checked parameters back into the JSON object that define_cell_style reads, so the
// command and the typed menu follow the same rules.
std::expected<kit::Answer, EngineError> run_tablestyle_cellstyle(Session& session, const kit::Params& p) {
    Json call = Json::object();
    // The loop follows the parameter table, so a parameter added there is passed on without a
    // change here.
    for (const kit::Param& entry : kCellstyleDefParams) {
        const std::string key(entry.key);
        switch (entry.shape) {
        case kit::Shape::Text: {
            auto v = p.opt_text(key);
            if (!v) return std::unexpected(v.error());
            // A text that was not given leaves its key out, which the definition reads as "keep".
            if (*v) call[key] = std::move(**v);
            break;
        }
        case kit::Shape::Boolean: {
            auto v = p.opt_boolean(key);
            if (!v) return std::unexpected(v.error());
            if (*v) call[key] = **v;
            break;
        }
        default: {
            // A null pointer here may mean a missing value or a JSON null, so given_null is asked
            // as well. The two must stay apart: "fill" as null clears the fill, while no "fill"
            // keeps it.
            auto v = p.opt_value(key);
            if (!v) return std::unexpected(v.error());
            auto null = p.given_null(key);
            if (!null) return std::unexpected(null.error());
            if (*v != nullptr) {
                call[key] = **v;
            } else if (*null) {
                call[key] = nullptr;
            }
            break;
        }
        }
    }
    // The document is opened for change only after all parameters have been read without an error.
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    auto stored = define_cell_style(**d, call);
    if (!stored) return std::unexpected(stored.error());
    kit::Answer a = kit::Answer::object();
    // The lookup is used without a null test because the definition has just returned this name
    // from a style in the same list.
    a.set("style", *stored).record("cellStyles", CellStyles{*brivok_doc::tables::find_named((*d)->table_styles, *stored)});
    return a;
}

}  // namespace

std::expected<void, EngineError> tablestyle_cell_style(brivok_doc::Drawing& drawing, std::string_view style,
                                                       const Json& params) {
    const Json* given = member(params, "cellStyle");
    // No `cellStyle`, or one that is not an object, counts as success with nothing to do.
    if (given == nullptr || !given->is_object()) return {};
    Json copy = *given;
    // Overrides a `style` inside the object, so the cell style lands in the table style the caller
    // named.
    copy["style"] = std::string(style);
    auto r = define_cell_style(drawing, copy);
    if (!r) return std::unexpected(r.error());
    return {};
}

namespace {

// TABLESTYLE's cell styles follow CELLSTYLE's rule.
const bool cell_style_rule_set = (kit::tables::set_tablestyle_cell_style(&tablestyle_cell_style), true);

}  // namespace

MachineResult cellstyle_machine(Session& session) {
    auto doc = session.doc();
    // Without a document the machine still starts, with "Standard"; its first definition then
    // fails to get the document and ends it.
    return std::make_unique<CellStyleM>(doc ? current_table_style(**doc) : std::string("Standard"));
}

// The schema is the same table that the run function loops over, so the parameters declared and
// those passed on stay in step.
const kit::Register cellstyle_commands{
    kit::Command("tablestyle.cellstyle", "Table Cell Style", {.enabled = &has_doc, .undo = true})
        .params(
            "{style? (table style; default current), name (cell style: Title, Header, Data or your own), "
            "textStyle?, textHeight?, textColor?, fill?: color | \"none\", align?: TL|TC|TR|ML|MC|MR|BL|BC|BR or "
            "1..9, margin?, marginH?, marginV?, borders?: {all|outside|inside|top|insideH|bottom|left|insideV|right: "
            "{visible?, color?, lineweight? (mm or ByBlock)}}, format?: general|decimal|percent|text, precision? "
            "(0..8), merge?: bool, delete?: bool} \u2192 cellStyles")
        .schema(kCellstyleDefParams)
        .machine(&cellstyle_machine)
        .run(&run_tablestyle_cellstyle),
};

}  // namespace brivok_engine::cmd::tables::cells
