// MLSTYLE: lists, creates, edits, renames and deletes the drawing's multiline styles, answering
// every request with the whole table. Every multiline carries its style's name and a copy of its
// definition, so a style that some multiline uses keeps its name and its drawn properties, and
// STANDARD and the current style cannot be deleted. Every check runs before the drawing changes.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/draw/mline.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/merge.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/value_forms.hpp"
#include "engine/cmd/kit/names.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::draw2 {

namespace mline {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = draw::msg;
namespace ascii = brivok_base::ascii;
using brivok_color::Color;
using brivok_doc::entity::mline::MLineCaps;
using brivok_doc::entity::mline::MLineElement;
using kit::message;

constexpr std::string_view kMlstyleId = "mlstyle";
constexpr std::size_t kMaxNameChars = 31;
constexpr std::size_t kMaxElements = 16;
constexpr std::size_t kMaxDescription = 255;
constexpr std::string_view kStandard = "STANDARD";

EngineError refused(std::string_view text) { return bad(kMlstyleId, text); }

// A message naming a style; a name read from a file may hold anything, so it is shown quoted.
EngineError said(fmt::format_string<std::string> pattern, std::string_view name) {
    return message(fmt::format(pattern, brivok_base::quote::text(name)));
}

// Names reach here trimmed and not empty.
bool name_ok(std::string_view name) {
    return brivok_base::utf8::count(name) <= kMaxNameChars && kit::plain_name(name);
}

std::string current_name(const brivok_doc::Drawing& d) { return d.header.str("CMLSTYLE", kStandard); }

// The JSON text of a refused value, kept to one readable line.
std::string shown(const Json& v) { return brivok_base::quote::text(v.dump()); }

std::expected<std::vector<MLineElement>, EngineError> elements_param(const Json& list) {
    if (!list.is_array()) return std::unexpected(refused(msg::kElementsArray));
    if (list.empty() || list.size() > kMaxElements) {
        return std::unexpected(refused(fmt::format(msg::kElementCount, kMaxElements)));
    }
    std::vector<MLineElement> out;
    for (const Json& item : list) {
        const Json* off = member(item, "offset");
        if (off == nullptr || !off->is_number()) return std::unexpected(refused(msg::kElementOffset));
        MLineElement e;
        e.offset = off->get<double>();
        if (!std::isfinite(e.offset) || std::fabs(e.offset) >= 1e12) return std::unexpected(refused(msg::kElementOffset));
        if (const Json* c = member(item, "color"); c != nullptr && !c->is_null()) {
            const auto color = color_value(*c);
            if (!color) return std::unexpected(refused(fmt::format(msg::kUnknownColour, shown(*c))));
            e.color = *color;
        }
        if (const Json* lt = member(item, "linetype"); lt != nullptr && !lt->is_null()) {
            if (!lt->is_string()) return std::unexpected(refused(msg::kElementLinetype));
            const std::string_view t = brivok_base::unicode::trim(lt->get_ref<const std::string&>());
            if (!kit::plain_name(t)) return std::unexpected(refused(msg::kElementLinetype));
            e.linetype = std::string(t);
        }
        out.push_back(std::move(e));
    }
    return out;
}

// The first style of the table whose name matches ignoring ASCII case, compared as stored.
std::vector<MLineStyle>::iterator find_stored(std::vector<MLineStyle>& table, std::string_view name) {
    return std::find_if(table.begin(), table.end(), [&](const MLineStyle& s) { return ascii::iequals(s.name, name); });
}

std::expected<Json, EngineError> list(const Session& session) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    return styles_value(**doc);
}

std::expected<Json, EngineError> remove(Session& session, std::string_view requested) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const MLineStyle* found = (*doc)->mline_style(requested);
    if (found == nullptr) {
        return std::unexpected(said(msg::kNoMlineStyle, brivok_base::unicode::trim(requested)));
    }
    const std::string stored = found->name;
    if (ascii::iequals(stored, kStandard) || ascii::iequals(stored, current_name(**doc))) {
        return std::unexpected(said(msg::kStyleProtected, stored));
    }
    if (mline_in_use(**doc, stored)) return std::unexpected(said(msg::kStyleInUseDelete, stored));
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    std::erase_if((*drawing)->mline_styles, [&](const MLineStyle& s) { return ascii::iequals(s.name, stored); });
    return styles_value(**drawing);
}

std::expected<Json, EngineError> rename(Session& session, std::string_view old_name, std::string_view requested) {
    const std::string_view new_name = brivok_base::unicode::trim(requested);
    if (new_name.empty() || brivok_base::utf8::count(new_name) > kMaxNameChars) {
        return std::unexpected(refused(msg::kRenameName));
    }
    // The new name passes the same test as a created one: a stored name is always one that create
    // accepts, and one the drawing's file formats can hold.
    if (!name_ok(new_name)) return std::unexpected(refused(msg::kStyleName));
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    brivok_doc::Drawing& d = **drawing;
    const MLineStyle* found = d.mline_style(old_name);
    if (found == nullptr) return std::unexpected(said(msg::kNoMlineStyle, old_name));
    const std::string stored = found->name;
    if (ascii::iequals(stored, kStandard)) return std::unexpected(message(msg::kStandardRename));
    if (const MLineStyle* other = d.mline_style(new_name); other != nullptr && !ascii::iequals(other->name, stored)) {
        return std::unexpected(said(msg::kStyleExists, new_name));
    }
    if (mline_in_use(d, stored)) return std::unexpected(said(msg::kStyleInUseRename, stored));
    find_stored(d.mline_styles, stored)->name = std::string(new_name);
    d.rename_kept(brivok_doc::Drawing::Named::MLineStyle, stored, new_name);
    if (ascii::iequals(current_name(d), stored)) d.header.set_str("CMLSTYLE", new_name);
    return styles_value(d);
}

std::expected<Json, EngineError> create_or_edit(Session& session, const Json& params, std::string_view name) {
    std::optional<std::vector<MLineElement>> elements;
    if (const Json* list = member(params, "elements"); list != nullptr && !list->is_null()) {
        auto read = elements_param(*list);
        if (!read) return std::unexpected(read.error());
        elements = std::move(*read);
    }
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    if (elements) {
        // Each element names a linetype of the drawing, in the table's spelling: one it does not
        // hold has no record for a saved file to refer to.
        for (MLineElement& e : *elements) {
            if (ascii::iequals(e.linetype, "ByLayer") || ascii::iequals(e.linetype, "ByBlock")) continue;
            const auto* lt = (*doc)->linetype(e.linetype);
            if (lt == nullptr) return std::unexpected(refused(fmt::format(msg::kElementLinetypeNotLoaded, e.linetype)));
            e.linetype = lt->name;
        }
    }
    const MLineStyle* existing = (*doc)->mline_style(name);
    MLineStyle style;
    if (existing != nullptr) {
        style = *existing;
    } else {
        if (auto from = str_param(params, "copyFrom")) {
            auto found = style_named(session, *from);
            if (!found) return std::unexpected(found.error());
            style = std::move(*found);
        }
        style.name = std::string(name);
    }
    if (auto text = str_param(params, "description")) {
        style.description = std::string(brivok_base::utf8::first_chars(*text, kMaxDescription));
    }
    if (elements) style.elements = std::move(*elements);
    if (const Json* fill = member(params, "fill"); fill != nullptr && !fill->is_null()) {
        if (fill->is_boolean()) {
            if (!fill->get<bool>()) {
                style.fill.reset();
            } else if (!style.fill) {
                style.fill = Color::by_layer();
            }
        } else {
            const auto color = color_value(*fill);
            if (!color) return std::unexpected(refused(fmt::format(msg::kUnknownFill, shown(*fill))));
            style.fill = *color;
        }
    }
    if (const Json* joints = member(params, "joints"); joints != nullptr && joints->is_boolean()) {
        style.joints = joints->get<bool>();
    }
    auto start = caps_param(params, "startCaps", style.startCaps);
    if (!start) return std::unexpected(start.error());
    auto end = caps_param(params, "endCaps", style.endCaps);
    if (!end) return std::unexpected(end.error());
    style.startCaps = *start;
    style.endCaps = *end;
    style = std::move(style).sanitized();
    if (existing != nullptr) {
        MLineStyle a = style;
        MLineStyle b = *existing;
        a.description.clear();
        b.description.clear();
        if (a != b && mline_in_use(**doc, existing->name)) {
            return std::unexpected(said(msg::kStyleInUseChange, existing->name));
        }
    }
    if (existing == nullptr && (*doc)->mline_styles.size() >= kit::kMaxMlineStyles) {
        return std::unexpected(message(kit::msg::too_many_mline_styles(kit::kMaxMlineStyles)));
    }
    const bool current = bool_or(params, "current", true);
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    brivok_doc::Drawing& d = **drawing;
    if (auto it = find_stored(d.mline_styles, style.name); it != d.mline_styles.end()) {
        *it = style;
    } else {
        d.mline_styles.push_back(style);
    }
    if (current) d.header.set_str("CMLSTYLE", style.name);
    return styles_value(d);
}

}  // namespace

Json styles_value(const brivok_doc::Drawing& drawing) {
    Json styles = Json::array();
    for (const MLineStyle& s : drawing.mline_styles) styles.push_back(brivok_doc::json::to_value(s));
    return Json{{"current", current_name(drawing)}, {"styles", std::move(styles)}};
}

bool mline_in_use(const brivok_doc::Drawing& drawing, std::string_view name) {
    auto uses = [&](const brivok_doc::store::EntityStore& store) {
        for (const auto& e : store) {
            const auto* m = e->kind.get_if<ent::EntityKind::Type::MLine>();
            if (m != nullptr && ascii::iequals(m->style, name)) return true;
        }
        return false;
    };
    if (uses(drawing.model)) return true;
    for (const auto& layout : drawing.layouts) {
        if (uses(layout.entities)) return true;
    }
    for (const auto& [block_name, block] : drawing.blocks) {
        if (block && uses(block->entities)) return true;
    }
    return false;
}

std::optional<Color> color_value(const Json& value) {
    if (value.is_string()) return Color::parse(value.get_ref<const std::string&>());
    if (value.is_number_integer()) {
        // Negative integers are not numbers of colours; as unsigned they would wrap.
        if (value.is_number_unsigned() || value.get<std::int64_t>() >= 0) {
            const std::uint64_t n = value.get<std::uint64_t>();
            if (n <= 65535) return Color::parse(std::to_string(n));
        }
    }
    return std::nullopt;
}

std::expected<MLineCaps, EngineError> caps_param(const Json& params, std::string_view key, MLineCaps start) {
    const Json* v = member(params, key);
    if (v == nullptr || v->is_null()) return start;
    if (!v->is_object()) return std::unexpected(refused(fmt::format(msg::kMustBeObject, key)));
    const std::pair<std::string_view, bool*> flags[] = {
        {"line", &start.line}, {"outerArc", &start.outerArc}, {"innerArcs", &start.innerArcs}};
    for (const auto& [k, out] : flags) {
        const Json* b = member(*v, k);
        if (b == nullptr || b->is_null()) continue;
        if (!b->is_boolean()) return std::unexpected(refused(fmt::format(msg::kCapFlag, key, k)));
        *out = b->get<bool>();
    }
    if (const Json* a = member(*v, "angle"); a != nullptr && !a->is_null()) {
        if (!a->is_number()) return std::unexpected(refused(msg::kCapAngles));
        const double degrees = a->get<double>();
        if (!(degrees >= 10.0 && degrees <= 170.0)) return std::unexpected(refused(msg::kCapAngles));
        start.angle = degrees * 0.017453292519943295;
    }
    return start;
}

}  // namespace mline

namespace {

// The style's nested values (elements, caps), its fill (a colour or false) and `delete` are
// read as given where the style takes them, in its own words. The row's text opens with the
// listing's form and its result, after which no key is read as one.
constexpr kit::Param kMlstyleParams[] = {
    kit::text("name").unlisted(),      kit::text("description").unlisted(), kit::value("elements").unlisted(),
    kit::value("fill").unlisted(),     kit::boolean("joints").unlisted(),   kit::value("startCaps").unlisted(),
    kit::value("endCaps").unlisted(),  kit::text("copyFrom").unlisted(),    kit::boolean("current").unlisted(),
    kit::value("delete").unlisted(),   kit::text("rename").unlisted(),
};

std::expected<Json, EngineError> mlstyle(Session& session, const Json& params) {
    using namespace mline;
    const auto target = opt_str("mlstyle", params, "delete");
    if (!target) return std::unexpected(target.error());
    if (*target) return remove(session, **target);
    const auto given = str_param(params, "name");
    const std::string_view name = given ? brivok_base::unicode::trim(*given) : std::string_view();
    if (name.empty()) return list(session);
    if (!name_ok(name)) return std::unexpected(refused(draw::msg::kStyleName));
    if (auto to = str_param(params, "rename")) return rename(session, name, *to);
    return create_or_edit(session, params, name);
}

// {} -> styles | {name, description?, elements?, fill?, joints?, startCaps?, endCaps?, copyFrom?,
// current?} | {delete} | {name, rename}
std::expected<kit::Answer, EngineError> run_mlstyle(Session& session, const kit::Params& p) {
    // A delete reads nothing else; every other form has its plain values checked first, and the
    // readers then take the call as given.
    if (!p.has("delete")) {
        for (std::string_view key : {"name", "rename", "copyFrom", "description"}) {
            if (auto t = p.opt_text(key); !t) return std::unexpected(t.error());
        }
        for (std::string_view key : {"joints", "current"}) {
            if (auto b = p.opt_boolean(key); !b) return std::unexpected(b.error());
        }
    }
    auto r = mlstyle(session, p.whole());
    if (!r) return std::unexpected(r.error());
    return kit::Answer::value(std::move(*r));
}

}  // namespace

const kit::Register mlstyle_commands{
    kit::Command("mlstyle", "Multiline Style...", {.enabled = &has_doc, .undo = true})
        .menu({"Format", "Multiline Style..."})
        .params(
            "{} → styles | {name, description?, elements?: [{offset, color?, linetype?}], fill?: color|false, "
            "joints?, startCaps?/endCaps?: {line?, outerArc?, innerArcs?, angle? (degrees)}, copyFrom?, current? "
            "(default true)} | {delete: name} | {name, rename: newName}")
        .schema(kMlstyleParams)
        .run(&run_mlstyle),
};

}  // namespace brivok_engine::cmd::draw2
