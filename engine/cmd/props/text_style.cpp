// STYLE and its rows: create or change a text style and make it current, list, rename, delete
// and make current. Every refusal comes before the drawing is taken for writing.
#include <cmath>
#include <optional>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/dim_style.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/in_use.hpp"
#include "engine/cmd/kit/names.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/props/msg.hpp"
#include "engine/cmd/props/rename/rename.hpp"
#include "engine/cmd/props/styles.hpp"
#include "engine/cmd/props/values.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"
#include "fonts/text_font.hpp"

namespace brivok_engine::cmd::props {

namespace {

namespace ascii = brivok_base::ascii;
using brivok_doc::tables::TextStyle;

// Implements the text style commands over the drawing's text style table and the TEXTSTYLE header
// variable, which holds the current style by name. A call is read and checked first against the
// shared drawing or the parameters alone, then session.doc_mut() gives the drawing to write. Other
// objects refer to a style by its name, so a rename has to rewrite those references and a delete
// has to prove there are none. Most commands finish through styles_answer, which lists the table
// as it stands after the change. The rename checks are kept apart in rename_checked, which takes
// the table lookup and the messages from its caller.
constexpr double kMaxOblique = 85.0;
constexpr double kMaxWidthFactor = 100.0;

// A trimmed new style name, or "bad style name".
std::expected<std::string, EngineError> new_style_name(std::string_view id, std::string_view given) {
    // Trimming comes before the check, so the name that is validated is exactly the one returned.
    // The result is an own string and does not depend on the parameter text.
    const std::string_view name = brivok_base::unicode::trim(given);
    if (!valid_symbol_name(name)) return std::unexpected(bad(id, msg::kBadStyleName));
    return std::string(name);
}

}  // namespace

bool valid_symbol_name(std::string_view name) { return kit::plain_name(name); }

// Ignores case but does not trim: "STANDARD" matches, " Standard" does not.
bool is_standard_style(std::string_view name) { return ascii::iequals(name, "Standard"); }

// Reads and checks `from` and `to` and writes nothing; the caller does the rename with the
// returned pair. `has` looks a name up in the caller's table, `exists` builds the refusal for a
// taken name, `missing` is the refusal for an unknown `from`, and `word` names the kind of object
// in the xref refusal. `to` comes back trimmed, `from` as it was given.
std::expected<std::pair<std::string, std::string>, EngineError> rename_checked(
    Session& session, const kit::Params& p,
    brivok_base::FunctionRef<bool(const brivok_doc::Drawing&, std::string_view)> has,
    std::string (*exists)(std::string_view), std::string_view missing, std::string_view word) {
    const std::string_view id = p.id();
    auto from = p.text("from");
    if (!from) return std::unexpected(from.error());
    const auto given = p.text("to");
    if (!given) return std::unexpected(given.error());
    // A blank `to` is refused as a parameter here; past this point it would be judged as a style
    // name instead.
    if (brivok_base::unicode::trim(*given).empty()) return std::unexpected(p.refuse("to"));
    auto to = new_style_name(id, *given);
    if (!to) return std::unexpected(to.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    if (is_standard_style(*from)) return std::unexpected(bad(id, msg::kStandardRename));
    // Names that differ only in case skip the test for a taken name, so "notes" can become "Notes"
    // without colliding with itself. This test also comes before the one for `from`, so when `to`
    // is taken and `from` is unknown, the answer is that `to` exists.
    if (!ascii::iequals(*from, *to) && has(**doc, *to)) return std::unexpected(bad(id, exists(*to)));
    if (!has(**doc, *from)) return std::unexpected(bad(id, missing));
    // It would leave the xref: its objects would keep it, renamed, until the next load.
    if (auto why = brivok_engine::msg::xref_refusal(word, *from)) return std::unexpected(bad(id, *why));
    return std::pair(std::move(*from), std::move(*to));
}

// A drawing whose header has no TEXTSTYLE counts as having Standard current.
std::string current_text_style(const brivok_doc::Drawing& drawing) { return drawing.header.str("TEXTSTYLE", "Standard"); }

namespace {

// Collects the names in lower case, so a lookup in the set must lower its key too, as
// text_style_in_use does.
kit::FoldedNames folded_entity_text_styles(const brivok_doc::Drawing& drawing) {
    kit::FoldedNames out;
    kit::entity_text_styles(drawing, [&](const std::string& name) { out.insert(ascii::lower(name)); });
    return out;
}

// Looks for a use in two stages: first the references held by tables, then those held by entities.
// The entities are not consulted once a table reference has been found.
bool text_style_in_use(Session& session, const brivok_doc::Drawing& drawing, std::string_view name) {
    bool used = false;
    // Keeps `used` true after the first match, so later names cannot reset it.
    const auto same = [&](const std::string& n) { used = used || ascii::iequals(n, name); };
    kit::table_text_styles(drawing, same);
    if (used) return true;
    // The function handed over builds the folded set of entity names. When kept_names gives a set,
    // one lookup settles the question; when it gives nothing, the entities are walked directly
    // below.
    if (const auto kept = kit::kept_names(session, drawing, kit::UsedNames::TextStyles, &folded_entity_text_styles)) {
        return kept->contains(ascii::lower(name));
    }
    kit::entity_text_styles(drawing, same);
    return used;
}

}  // namespace


namespace {

// The text styles: {current, styles: [records in table order]}, members by name.
struct TextStylesRecord {
    const brivok_doc::Drawing* drawing;
    std::string_view current;
};

// Writes one object per style in table order, with the keys in alphabetical order. A new member
// belongs at its alphabetical place.
void serialize(brivok_base::json::Sink& sink, const TextStylesRecord& r) {
    const std::string_view current = r.current;
    const auto number = [&](std::string_view key, double v) {
        sink.key(key);
        // JSON has no form for infinity or NaN, so such a value is written as null and the output
        // stays parseable.
        if (std::isfinite(v)) {
            sink.number(v);
        } else {
            sink.null();
        }
    };
    sink.begin_array();
    for (const TextStyle& s : r.drawing->text_styles) {
        sink.begin_object();
        sink.member("annotative", s.annotative);
        sink.member("backwards", s.backwards);
        sink.member("bigFont", std::string_view(s.bigFont));
        // Ignores case because the header can hold another spelling than the table: with "notes"
        // in the header, the style "Notes" is still marked current.
        sink.member("current", ascii::iequals(s.name, current));
        sink.member("font", std::string_view(s.font));
        number("height", s.height);
        sink.member("name", std::string_view(s.name));
        number("oblique", units::shown_degrees(s.oblique));
        // Derived from the font that the name resolves to; the style itself has no such field
        // here.
        sink.member("trueType", !brivok_fonts::TextFont::resolve(s.font).is_stroke());
        sink.member("upsideDown", s.upsideDown);
        sink.member("vertical", s.vertical);
        number("widthFactor", s.widthFactor);
        sink.end_object();
    }
    sink.end_array();
}

// The listing every text style command answers: {current, styles}.
kit::Answer styles_answer(const brivok_doc::Drawing& drawing) {
    const std::string current = current_text_style(drawing);
    kit::Answer a = kit::Answer::object();
    a.set("current", current);
    a.record("styles", TextStylesRecord{&drawing, current});
    return a;
}

// The keys of `style` in their order. A blank font leaves the font alone.
constexpr kit::Param kStyleParams[] = {
    kit::text("name").required().bare_refusal(),
    kit::text("font"),
    kit::text("bigFont"),
    kit::number("height").zero_or_positive(),
    kit::number("widthFactor").positive().must_be(msg::kWidthFactorRule),
    kit::number("oblique").must_be(msg::kObliqueRule),
    kit::boolean("backwards"),
    kit::boolean("upsideDown"),
    kit::boolean("vertical"),
    kit::boolean("annotative"),
    kit::boolean("current")};

// What a STYLE call sets; an absent value leaves its field alone.
struct TextStyleChange {
    // An empty string is not the same as an absent value: an empty bigFont clears the field, while
    // a blank font is dropped in apply.
    std::optional<std::string> font, bigFont;
    std::optional<double> height, widthFactor, oblique;
    std::optional<bool> backwards, upsideDown, vertical, annotative;
};

// Collects the optional parameters without touching the drawing and stops at the first one
// refused. `name` and `current` are not handled here; run_style reads them itself.
std::expected<TextStyleChange, EngineError> text_style_change(const kit::Params& p) {
    TextStyleChange c;
    // The three helpers differ only in type. Each passes a refusal on and otherwise stores the
    // optional as it came, so an absent key stays empty.
    const auto text = [&](std::string_view k, std::optional<std::string>& out) -> std::expected<void, EngineError> {
        auto v = p.opt_text(k);
        if (!v) return std::unexpected(v.error());
        out = std::move(*v);
        return {};
    };
    const auto number = [&](std::string_view k, std::optional<double>& out) -> std::expected<void, EngineError> {
        auto v = p.opt_number(k);
        if (!v) return std::unexpected(v.error());
        out = *v;
        return {};
    };
    const auto flag = [&](std::string_view k, std::optional<bool>& out) -> std::expected<void, EngineError> {
        auto v = p.opt_boolean(k);
        if (!v) return std::unexpected(v.error());
        out = *v;
        return {};
    };
    if (auto r = text("font", c.font); !r) return std::unexpected(r.error());
    if (auto r = text("bigFont", c.bigFont); !r) return std::unexpected(r.error());
    if (auto r = number("height", c.height); !r) return std::unexpected(r.error());
    if (auto r = number("widthFactor", c.widthFactor); !r) return std::unexpected(r.error());
    // The schema only asks for a value above zero, so the upper limit is checked here. The limit
    // itself is allowed: 100 passes and 100.5 is refused.
    if (c.widthFactor && *c.widthFactor > kMaxWidthFactor) return std::unexpected(p.refuse("widthFactor"));
    if (auto r = number("oblique", c.oblique); !r) return std::unexpected(r.error());
    // The limit holds for both directions and includes its ends: -85 and 85 pass, 85.5 and -90 are
    // refused.
    if (c.oblique && std::fabs(*c.oblique) > kMaxOblique) return std::unexpected(p.refuse("oblique"));
    if (auto r = flag("backwards", c.backwards); !r) return std::unexpected(r.error());
    if (auto r = flag("upsideDown", c.upsideDown); !r) return std::unexpected(r.error());
    if (auto r = flag("vertical", c.vertical); !r) return std::unexpected(r.error());
    if (auto r = flag("annotative", c.annotative); !r) return std::unexpected(r.error());
    return c;
}

// Writes only the values that were given, so the same function serves a new style, which keeps its
// defaults elsewhere, and an existing one. It cannot fail; the ranges were checked in
// text_style_change.
void apply(TextStyle& s, const TextStyleChange& c) {
    if (c.font) {
        const std::string_view f = brivok_base::unicode::trim(*c.font);
        if (!f.empty()) s.font = std::string(f);
    }
    if (c.bigFont) s.bigFont = *c.bigFont;
    if (c.height) s.height = *c.height;
    if (c.widthFactor) s.widthFactor = *c.widthFactor;
    // The parameter is in degrees and the field in radians; the listing turns it back with
    // units::shown_degrees.
    if (c.oblique) s.oblique = *c.oblique * kRadians;
    s.backwards = c.backwards.value_or(s.backwards);
    s.upsideDown = c.upsideDown.value_or(s.upsideDown);
    s.vertical = c.vertical.value_or(s.vertical);
    s.annotative = c.annotative.value_or(s.annotative);
}

// Creates the style or changes the existing one of that name. The state before the change is kept
// for comparison, because the follow-up work is needed only when an existing style really changed.
std::expected<kit::Answer, EngineError> run_style(Session& session, const kit::Params& p) {
    const auto given = p.text("name");
    if (!given) return std::unexpected(given.error());
    auto name = new_style_name(p.id(), *given);
    if (!name) return std::unexpected(name.error());
    const auto change = text_style_change(p);
    if (!change) return std::unexpected(change.error());
    // Read before the drawing is taken for writing, so a wrong `current` is refused with nothing
    // changed.
    const auto current = p.opt_boolean("current");
    if (!current) return std::unexpected(current.error());
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    const TextStyle* found = brivok_doc::tables::find_named(drawing.text_styles, *name);
    // A copy, not the pointer: apply writes into the same row, and adding a row could move the
    // table's storage.
    const std::optional<TextStyle> before = found != nullptr ? std::optional<TextStyle>(*found) : std::nullopt;
    TextStyle* style = brivok_doc::tables::find_or_add_named(drawing.text_styles, *name);
    apply(*style, *change);
    // A file read keeps with a style the family and flags of its face (another application's
    // data): left to a new face, other programs would still draw the old one.
    if (before && before->font != style->font) {
        drawing.forget_kept_app(brivok_doc::Drawing::Named::TextStyle, style->name, "ACAD");
    }
    // The dimensions whose text it draws are drawn anew.
    if (before && !(*before == *style)) {
        const std::string changed = style->name;
        // The effective style decides: the dimension's own overrides are laid over its dimension
        // style first. A dimension whose style uses another text style but which overrides it with
        // the changed one is therefore redrawn, and one that overrides it away is not.
        redraw_dimensions(drawing, [&](const brivok_doc::entity::Dimension& dim) {
            const brivok_doc::tables::DimStyle* ds = drawing.dim_style(dim.style);
            // A dimension that names a missing dimension style is judged by the default one, so
            // its overrides still count.
            const brivok_doc::tables::DimStyle base = ds != nullptr ? *ds : brivok_doc::tables::DimStyle();
            return brivok_doc::tables::same_name(base.with_overrides(dim.overrides).textStyle, changed);
        });
    }
    // Without `current` the style becomes current. The header takes the name as typed in this
    // call, after trimming, which may differ in case from the stored one.
    if (current->value_or(true)) drawing.header.set_str("TEXTSTYLE", *name);
    return styles_answer(drawing);
}

constexpr kit::Param kStyleRenameParams[] = {kit::text("from").required().bare_refusal(),
                                             kit::text("to").required().bare_refusal()};

// Renames the row first and then each place that refers to the style by name. A new kind of object
// that stores a text style name needs its own step here, or it would go on naming a style that no
// longer exists.
std::expected<kit::Answer, EngineError> run_style_rename(Session& session, const kit::Params& p) {
    const auto names = rename_checked(
        session, p, [](const brivok_doc::Drawing& d, std::string_view n) { return d.text_style(n) != nullptr; },
        &msg::text_style_exists, msg::kNoSuchStyle, "text style");
    if (!names) return std::unexpected(names.error());
    const std::string& from = names->first;
    const std::string& to = names->second;
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    // The result is used without a null test because rename_checked has already found `from` in
    // this table.
    brivok_doc::tables::find_named(drawing.text_styles, from)->name = to;
    drawing.rename_kept(brivok_doc::Drawing::Named::TextStyle, from, to);
    // The fallback "Standard" of current_text_style cannot match here, since rename_checked
    // refuses to rename Standard. A header without TEXTSTYLE is thus left as it is.
    if (ascii::iequals(current_text_style(drawing), from)) drawing.header.set_str("TEXTSTYLE", to);
    // Matches without regard to case and then writes the new spelling whole, so references in
    // mixed case end up alike.
    auto follow = [&](std::string& field) {
        if (ascii::iequals(field, from)) field = to;
    };
    rename::follow_dim_names(drawing, rename::Ref::TextStyle, from, to);
    for (auto& s : drawing.mleader_styles) follow(s.textStyle);
    for (auto& s : drawing.table_styles) {
        for (auto& c : s.cellStyles) follow(c.textStyle);
    }
    for (auto& l : drawing.linetypes) {
        for (auto& e : l.elements) {
            // Only some linetype elements carry a text style; one without it has nothing to
            // follow.
            if (e.style) follow(*e.style);
        }
    }
    rename::repoint(drawing, rename::Ref::TextStyle, from, to);
    return styles_answer(drawing);
}

// Shared by `style.current` and `style.delete`, so a change here affects both.
constexpr kit::Param kStyleNameParams[] = {kit::text("name").required().bare_refusal()};

std::expected<kit::Answer, EngineError> run_style_list(Session& session, const kit::Params&) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    return styles_answer(**doc);
}

// The order of the checks decides which refusal is given: Standard, then current, then in use, and
// only then unknown. A name that objects still refer to but the table lacks is therefore reported
// as in use.
std::expected<kit::Answer, EngineError> run_style_delete(Session& session, const kit::Params& p) {
    const auto name = p.text("name");
    if (!name) return std::unexpected(name.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& shared = **doc;
    if (is_standard_style(*name)) return std::unexpected(p.bad(msg::kStandardDelete));
    if (ascii::iequals(current_text_style(shared), *name)) return std::unexpected(p.bad(msg::kCurrentTextStyle));
    if (text_style_in_use(session, shared, *name)) return std::unexpected(p.bad(msg::text_style_in_use(*name)));
    if (shared.text_style(*name) == nullptr) return std::unexpected(p.bad(msg::no_text_style(*name)));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    // Compares without case, like the checks above, and removes every row that matches.
    std::erase_if((*d)->text_styles, [&](const TextStyle& s) { return ascii::iequals(s.name, *name); });
    // Built from the drawing just written, not from `shared`, which was obtained before the write.
    return styles_answer(**d);
}

// Makes an existing style current and never adds one, unlike `style`, which creates a missing
// style.
std::expected<kit::Answer, EngineError> run_style_current(Session& session, const kit::Params& p) {
    const auto name = p.text("name");
    if (!name) return std::unexpected(name.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const TextStyle* style = (*doc)->text_style(*name);
    if (style == nullptr) return std::unexpected(p.bad(msg::no_text_style(*name)));
    // Copied before the drawing is taken for writing, so the name does not hang on the row found
    // in the shared drawing. The header then gets the table's spelling: for "notes" it is set to
    // "Notes" if that is how the style is stored.
    const std::string stored = style->name;
    if (auto why = brivok_engine::msg::xref_refusal("text style", stored)) return std::unexpected(p.bad(*why));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    (*d)->header.set_str("TEXTSTYLE", stored);
    // Gives an empty answer, not the listing the other commands here return.
    return kit::Answer();
}

}  // namespace

// Registers the commands when this object is constructed. `style.list` is the only one with undo
// off, as it only reads the drawing. The keys a schema lists must agree with those its function
// reads from the parameters.
const kit::Register text_style_commands{
    kit::Command("style", "Text Style...", {.enabled = &has_doc, .undo = true})
        .menu({"Format", "Text Style..."})
        .aliases({"st"})
        .params(
            "{name, font?, bigFont?, height?, widthFactor?, oblique? (degrees), backwards?, upsideDown?, vertical?, "
            "annotative?, current?} → styles")
        .machine(nullptr)
        .schema(kStyleParams)
        .run(&run_style),
    kit::Command("style.list", "List Text Styles", {.enabled = &has_doc, .undo = false})
        .params("{} \u2192 text styles")
        .machine(nullptr)
        .run(&run_style_list),
    kit::Command("style.rename", "Rename Text Style", {.enabled = &has_doc, .undo = true})
        .params("{from, to}")
        .machine(nullptr)
        .schema(kStyleRenameParams)
        .run(&run_style_rename),
    kit::Command("style.current", "Set Current Text Style", {.enabled = &has_doc, .undo = true})
        .params("{name}")
        .machine(nullptr)
        .schema(kStyleNameParams)
        .run(&run_style_current),
    kit::Command("style.delete", "Delete Text Style", {.enabled = &has_doc, .undo = true})
        .params("{name} (not Standard, the current style or one in use)")
        .machine(nullptr)
        .schema(kStyleNameParams)
        .run(&run_style_delete),
};

}  // namespace brivok_engine::cmd::props
