// PROPERTIES and `properties.set`: the property records of objects (or the current settings when
// nothing is chosen), and the change of common properties and per-kind geometry of objects.
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <string>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/anno.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/kit/entity_layers.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/paragraphs.hpp"
#include "engine/cmd/kit/hatch_patterns.hpp"
#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/cmd/kit/object_edit.hpp"
#include "engine/cmd/props/msg.hpp"
#include "engine/cmd/props/props.hpp"
#include "engine/cmd/props/values.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::props {

namespace {

namespace ascii = brivok_base::ascii;
namespace ent = brivok_doc::entity;
using brivok_color::Color;
using brivok_geom::Mat3;
using brivok_geom::Vec2;
using brivok_geom::Vec3;
using Type = ent::EntityKind::Type;

constexpr std::string_view kSetId = "properties.set";
// Longer lines than this are refused by "length": they make no drawing.
constexpr double kMaxLength = 1e15;

// ---- the current settings ----

// The low 16 bits of an integer variable as a signed number; none when it is missing or no integer.
std::optional<std::int16_t> header_i16(const brivok_doc::Drawing& d, std::string_view name) {
    const auto* v = d.header.get(name);
    if (v == nullptr) return std::nullopt;
    const auto n = v->as_i64();
    if (!n) return std::nullopt;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(*n) & 0xFFFFu));
}

Json current_settings(const brivok_doc::Drawing& d) {
    Color colour;
    if (const auto n = header_i16(d, "CECOLOR")) {
        const auto aci = static_cast<std::uint16_t>(*n);
        if (aci == 0) colour = Color::by_block();
        if (aci >= 1 && aci <= 255) colour = Color::index(static_cast<std::uint8_t>(aci));
    }
    ent::Lineweight weight;
    if (const auto n = header_i16(d, "CELWEIGHT")) {
        if (*n == -3) weight = ent::Lineweight::default_weight();
        if (*n == -2) weight = ent::Lineweight::by_block();
        if (*n >= 0 && *n <= 211) weight = ent::Lineweight::mm100(static_cast<std::uint16_t>(*n));
    }
    return Json{{"selection", msg::kNoSelection},
                {"color", colour.name()},
                {"layer", d.header.str("CLAYER", "0")},
                {"linetype", d.header.str("CELTYPE", "ByLayer")},
                {"linetypeScale", d.header.f64("CELTSCALE", 1.0)},
                {"lineweight", weight.name()},
                {"textStyle", d.header.str("TEXTSTYLE", "Standard")},
                {"dimStyle", d.header.str("DIMSTYLE", "Standard")},
                {"textHeight", d.header.f64("TEXTSIZE", 0.2)}};
}

// ---- the per-object edit ----

// What the runner checked and resolved once for every target.
struct Resolved {
    std::optional<std::string> layer;
    std::optional<Color> colour;
    std::optional<std::string> linetype;
    std::optional<ent::Lineweight> lineweight;
    std::optional<ent::Transparency> transparency;
    std::optional<std::string> dim_style;
    brivok_doc::AnnoScale anno_scale;
    bool metric = false;  // a new built-in hatch pattern takes the metric sizes
};

std::optional<double> number_at(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    if (v == nullptr || !v->is_number()) return std::nullopt;
    const double x = v->get<double>();
    return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
}
std::optional<double> positive_at(const Json& params, std::string_view key) {
    const auto v = number_at(params, key);
    return v && *v > 0.0 ? v : std::nullopt;
}
std::optional<double> non_negative_at(const Json& params, std::string_view key) {
    const auto v = number_at(params, key);
    return v && *v >= 0.0 ? std::optional<double>(*v + 0.0) : std::nullopt;  // -0 stored as 0
}
std::optional<bool> flag_at(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    return v != nullptr && v->is_boolean() ? std::optional<bool>(v->get<bool>()) : std::nullopt;
}
const std::string* text_at(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    return v != nullptr && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

// Replaces x and y of the point when the value reads as one; z stays.
void set_xy(Vec3& p, const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    if (v == nullptr) return;
    if (const auto q = point_value(*v)) {
        p.x = q->x;
        p.y = q->y;
    }
}

void set_line(ent::Line& l, const Json& params) {
    set_xy(l.a, params, "start");
    set_xy(l.b, params, "end");
    const auto length_given = number_at(params, "length");
    const auto angle_given = number_at(params, "angle");
    if (!length_given && !angle_given) return;
    const double dx = l.b.x - l.a.x;
    const double dy = l.b.y - l.a.y;
    const double run = std::hypot(dx, dy);
    const double length = length_given && *length_given > 0.0 && *length_given < kMaxLength ? *length_given : run;
    // The direction kept as it is, or turned exactly at quarter turns: an angle of 90 gives a
    // vertical line, not one 3e-16 off.
    const brivok_geom::Vec2 dir = angle_given ? brivok_geom::Vec2::from_angle(*angle_given * kRadians)
                                  : run > 0.0 ? brivok_geom::Vec2{dx / run, dy / run}
                                              : brivok_geom::Vec2{1.0, 0.0};
    const double x = l.a.x + length * dir.x;
    const double y = l.a.y + length * dir.y;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    l.b.x = x;
    l.b.y = y;
}

// The sizes of a circle other than its radius, in the order they are applied, each with the
// radius it gives.
struct CircleSize {
    std::string_view key;
    double (*radius)(double);
};
constexpr CircleSize kCircleSizes[] = {
    {"diameter", [](double v) { return v * 0.5; }},
    {"circumference", [](double v) { return v / (2.0 * std::numbers::pi); }},
    {"area", [](double v) { return std::sqrt(v / std::numbers::pi); }},
};

void set_circle(ent::Circle& c, const Json& params) {
    set_xy(c.center, params, "center");
    if (const auto v = positive_at(params, "radius")) c.radius = *v;
    for (const CircleSize& size : kCircleSizes) {
        if (const auto v = positive_at(params, size.key)) c.radius = size.radius(*v);
    }
}

void set_arc(ent::Arc& a, const Json& params) {
    set_xy(a.center, params, "center");
    if (const auto v = positive_at(params, "radius")) a.radius = *v;
    if (const auto v = number_at(params, "startAngle")) a.start = brivok_geom::norm_angle(*v * kRadians);
    if (const auto v = number_at(params, "endAngle")) a.end = brivok_geom::norm_angle(*v * kRadians);
}

// The point a text's "position" places: its insertion point for left baseline, aligned and fit
// text, else its alignment point when it has one.
Vec3 reference_point(const ent::Text& t) {
    const bool by_insert = (t.halign == ent::HAlign::Left && t.valign == ent::VAlign::Baseline) ||
                           t.halign == ent::HAlign::Aligned || t.halign == ent::HAlign::Fit;
    return by_insert || !t.alignPt ? t.insert : *t.alignPt;
}

// An aligned or fit text runs from its insertion point to its second point, whatever its
// rotation says: that point turns with it, at the same distance.
void turn_text(ent::Text& t, double rotation) {
    t.rotation = rotation;
    if ((t.halign != ent::HAlign::Aligned && t.halign != ent::HAlign::Fit) || !t.alignPt) return;
    const double run = std::hypot(t.alignPt->x - t.insert.x, t.alignPt->y - t.insert.y);
    if (!(run > 1e-12)) return;
    const Vec2 to = Vec2::from_angle(rotation);
    t.alignPt->x = t.insert.x + run * to.x;
    t.alignPt->y = t.insert.y + run * to.y;
}

void set_text(ent::Text& t, const Json& params) {
    if (const auto* v = text_at(params, "text")) t.value = *v;
    if (const auto v = positive_at(params, "height")) t.height = *v;
    if (const auto v = number_at(params, "rotation")) turn_text(t, units::direction_of_degrees(*v));
    if (const auto v = positive_at(params, "widthFactor")) t.widthFactor = *v;
    const Json* position = member(params, "position");
    if (position == nullptr) return;
    if (const auto p = point_value(*position)) {
        const Vec3 ref = reference_point(t);
        const double dx = p->x - ref.x;
        const double dy = p->y - ref.y;
        t.insert.x += dx;
        t.insert.y += dy;
        if (t.alignPt) {
            t.alignPt->x += dx;
            t.alignPt->y += dy;
        }
    }
}

void set_mtext(ent::MText& m, const Json& params) {
    if (const auto* v = text_at(params, "text")) m.contents = kit::paragraph_breaks(*v);
    if (const auto v = positive_at(params, "height")) m.height = *v;
    if (const auto v = non_negative_at(params, "width")) m.width = *v;
    if (const auto v = number_at(params, "rotation")) m.rotation = units::direction_of_degrees(*v);
}

// A new rotation or scale carries every attribute along: each is mapped by the change from the
// reference's old transform to its new one, so mirroring and unequal scales keep the attributes
// where the block puts them. A reference whose old transform cannot be inverted (a zero scale)
// leaves its attributes where they are.
void set_insert(ent::Insert& r, const Json& params) {
    const ent::Insert before = r;
    if (const auto v = number_at(params, "rotation")) r.rotation = *v * kRadians;
    if (const auto v = number_at(params, "scale"); v && *v != 0.0) r.scale = Vec3{*v, *v, *v};
    if (r.rotation == before.rotation && r.scale == before.scale) return;
    const auto old_inverse = before.transform({0.0, 0.0}).inverse();
    if (!old_inverse) return;
    const Mat3 change = old_inverse->then(r.transform({0.0, 0.0}));
    for (auto& a : r.attribs) {
        ent::EntityKind text(a.text);
        text.transform(change);
        if (const auto* moved = text.get_if<Type::Text>()) a.text = *moved;
    }
}

void set_hatch(ent::Hatch& h, const Json& params, bool metric) {
    if (const auto* name = text_at(params, "pattern")) {
        if (!ascii::iequals(*name, h.pattern)) h.patternLines = kit::hatch_patterns::lines_for(*name, metric);
        h.pattern = ascii::upper(*name);
        h.solid = h.pattern == "SOLID";
        if (!h.solid) h.gradient.reset();
    }
    if (const auto v = positive_at(params, "scale")) h.scale = *v;
    if (const auto v = number_at(params, "angle")) h.angle = *v * kRadians;
}

void set_entity(ent::Entity& e, const Json& params, const Resolved& r) {
    ent::Common& c = e.common;
    if (const auto on = flag_at(params, "annotative")) brivok_doc::anno::set_annotative(e, *on, r.anno_scale);
    if (r.layer) c.layer = *r.layer;
    if (r.colour) c.color = *r.colour;
    if (r.linetype) c.linetype = *r.linetype;
    if (r.lineweight) c.lineweight = *r.lineweight;
    if (const auto v = positive_at(params, "ltscale")) c.ltscale = *v;
    if (r.transparency) c.transparency = *r.transparency;
    if (const auto v = flag_at(params, "visible")) c.visible = *v;

    ent::EntityKind& k = e.kind;
    if (auto* l = k.get_if<Type::Line>()) {
        set_line(*l, params);
    } else if (auto* ci = k.get_if<Type::Circle>()) {
        set_circle(*ci, params);
    } else if (auto* a = k.get_if<Type::Arc>()) {
        set_arc(*a, params);
    } else if (auto* p = k.get_if<Type::LwPolyline>()) {
        if (const auto v = non_negative_at(params, "width")) kit::set_global_width(*p, *v);
        if (const auto v = flag_at(params, "closed")) p->closed = *v;
    } else if (auto* t = k.get_if<Type::Text>()) {
        set_text(*t, params);
    } else if (auto* m = k.get_if<Type::MText>()) {
        set_mtext(*m, params);
    } else if (auto* i = k.get_if<Type::Insert>()) {
        set_insert(*i, params);
    } else if (auto* d = k.get_if<Type::Dimension>()) {
        // Drawn again only when something changed: the same text or style is no edit.
        if (const auto* v = text_at(params, "textOverride"); v != nullptr && *v != d->text) {
            d->text = *v;
            d->block.reset();
        }
        if (r.dim_style && *r.dim_style != d->style) {
            d->style = *r.dim_style;
            d->block.reset();
        }
    } else if (auto* h = k.get_if<Type::Hatch>()) {
        set_hatch(*h, params, r.metric);
    }
}

// The layer "layer" names, trimmed: an existing one as given, a new one only when the layer
// table could keep it (a blank name or one with "|" would be lost on saving). No object is put on
// an xref's layer, which the saved file leaves out.
std::expected<std::optional<std::string>, EngineError> layer_param(const brivok_doc::Drawing& d, const Json& params) {
    const auto* v = text_at(params, "layer");
    if (v == nullptr) return std::nullopt;
    std::string name(brivok_base::unicode::trim(*v));
    const auto* found = d.layer(name);
    if (found == nullptr && !kit::layers::valid_name(name)) {
        return std::unexpected(bad(kSetId, kit::layers::msg::kInvalidName));
    }
    if (found != nullptr) {
        if (auto why = brivok_engine::msg::xref_refusal("layer", found->name)) {
            return std::unexpected(bad(kSetId, *why));
        }
    }
    return name;
}

std::expected<std::optional<std::string>, EngineError> linetype_param(const brivok_doc::Drawing& d,
                                                                      const Json& params) {
    const auto* v = text_at(params, "linetype");
    if (v == nullptr) return std::nullopt;
    if (ascii::iequals(*v, "ByLayer") || ascii::iequals(*v, "ByBlock")) return *v;
    const auto* lt = d.linetype(*v);
    if (lt == nullptr) return std::unexpected(bad(kSetId, msg::linetype_not_loaded(*v)));
    if (auto why = brivok_engine::msg::xref_refusal("linetype", lt->name)) return std::unexpected(bad(kSetId, *why));
    return lt->name;
}

std::expected<std::optional<std::string>, EngineError> dim_style_param(const brivok_doc::Drawing& d,
                                                                       const Json& params) {
    const auto* v = text_at(params, "dimStyle");
    if (v == nullptr) return std::nullopt;
    const auto* style = d.dim_style(*v);
    if (style == nullptr) return std::unexpected(bad(kSetId, msg::no_dim_style(*v)));
    if (auto why = brivok_engine::msg::xref_refusal("dimension style", style->name)) {
        return std::unexpected(bad(kSetId, *why));
    }
    return style->name;
}

// A new pattern for a hatch among the targets must be one it can be drawn with: SOLID, a
// built-in or loaded pattern, or the one that hatch carries already. Any other name would leave
// the hatch with no pattern lines, drawn as nothing and saved so.
std::optional<EngineError> unknown_pattern(const brivok_doc::Drawing& d, const Json& params,
                                           std::span<const Handle> targets) {
    const auto* name = text_at(params, "pattern");
    if (name == nullptr) return std::nullopt;
    const std::string upper = ascii::upper(*name);
    if (kit::hatch_patterns::known(upper)) return std::nullopt;
    for (Handle h : targets) {
        const auto e = d.entity(h);
        const auto* hatch = e ? e->kind.get_if<Type::Hatch>() : nullptr;
        if (hatch != nullptr && !ascii::iequals(hatch->pattern, *name)) {
            return bad(kSetId, msg::unknown_pattern(*name));
        }
    }
    return std::nullopt;
}

}  // namespace

namespace {

constexpr kit::Param kPropertiesParams[] = {kit::handles()};

// A colour, transparency or lineweight is read as given by its own reader, and a name that names
// no layer, linetype or dimension style is refused in the command's words. Every other value
// has its shape checked, and a geometry field of the right shape but for another kind of object
// is passed over. The geometry fields the row sums up are read though it does not list them.
constexpr kit::Param kSetParams[] = {
    kit::handles(),
    kit::text("layer"),
    kit::value("color"),
    kit::text("linetype"),
    kit::value("lineweight"),
    kit::number("ltscale").positive(),
    kit::value("transparency"),
    kit::boolean("visible"),
    kit::boolean("annotative").unlisted(),
    kit::text("dimStyle").unlisted(),
    kit::point("start").unlisted(),
    kit::point("end").unlisted(),
    kit::number("length").positive().unlisted(),
    kit::number("angle").unlisted(),
    kit::point("center").unlisted(),
    kit::number("radius").positive().unlisted(),
    kit::number("diameter").positive().unlisted(),
    kit::number("circumference").positive().unlisted(),
    kit::number("area").positive().unlisted(),
    kit::number("startAngle").unlisted(),
    kit::number("endAngle").unlisted(),
    kit::text("text").unlisted(),
    kit::number("height").positive().unlisted(),
    kit::number("rotation").unlisted(),
    kit::number("widthFactor").positive().unlisted(),
    kit::point("position").unlisted(),
    kit::number("width").zero_or_positive().unlisted(),
    kit::boolean("closed").unlisted(),
    // A reference takes a negative scale (mirrored), a hatch only a positive one.
    kit::number("scale").unlisted(),
    kit::text("textOverride").unlisted(),
    kit::text("pattern").unlisted(),
};

// Each value that has a shape of its own, checked by its entry; the setters then take the call
// as given.
std::optional<EngineError> refused_shape(const kit::Params& p) {
    for (const kit::Param& e : p.schema()) {
        std::optional<EngineError> err;
        switch (e.shape) {
            case kit::Shape::Text:
                if (auto v = p.opt_text(e.key); !v) err = std::move(v.error());
                break;
            case kit::Shape::Boolean:
                if (auto v = p.opt_boolean(e.key); !v) err = std::move(v.error());
                break;
            case kit::Shape::Number:
                if (auto v = p.opt_number(e.key); !v) err = std::move(v.error());
                break;
            case kit::Shape::Point:
                if (auto v = p.opt_point(e.key); !v) err = std::move(v.error());
                break;
            default: break;
        }
        if (err) return err;
    }
    return std::nullopt;
}

std::expected<kit::Answer, EngineError> run_get(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& d = **doc;
    if (targets->empty()) return kit::answer_of(current_settings(d));
    Json objects = Json::array();
    for (Handle h : *targets) {
        if (const auto e = d.entity(h)) objects.push_back(entity_props(d, *e));
    }
    return kit::answer_of(Json{{"count", objects.size()}, {"objects", std::move(objects)}});
}

std::expected<kit::Answer, EngineError> run_set(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    const Json& params = p.whole();
    if (targets->empty()) return std::unexpected(bad(kSetId, brivok_engine::msg::kNothingSelected));
    Resolved r;
    if (const Json* v = member(params, "color")) {
        r.colour = colour_value(*v);
        if (!r.colour) return std::unexpected(bad(kSetId, msg::kBadColour));
    }
    if (const Json* v = member(params, "transparency")) {
        r.transparency = transparency_param(*v);
        if (!r.transparency) return std::unexpected(bad(kSetId, msg::kBadTransparency));
    }
    if (const Json* v = member(params, "lineweight")) {
        r.lineweight = kit::layers::parse_lw(*v);
        if (!r.lineweight) return std::unexpected(bad(kSetId, msg::kBadLineweight));
    }
    if (auto e = refused_shape(p)) return std::unexpected(std::move(*e));
    // Beyond their shapes: a line this long makes no drawing, and no scale is 0 (a reference's
    // may be negative, a mirror).
    if (auto length = p.opt_number("length"); *length && **length >= kMaxLength)
        return std::unexpected(p.bad(kit::msg::must_be("length", "less than 1e15")));
    if (auto scale = p.opt_number("scale"); *scale && **scale == 0.0)
        return std::unexpected(p.bad(kit::msg::must_be("scale", "a number other than 0")));
    // A size so small that its radius rounds to 0 would leave a circle of no size.
    for (const CircleSize& size : kCircleSizes) {
        if (auto v = p.opt_number(size.key); *v && !(size.radius(**v) > 0.0))
            return std::unexpected(p.bad(kit::msg::must_be(size.key, "large enough to give a radius above 0")));
    }
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    // Every name is checked against the drawing before anything changes.
    auto linetype = linetype_param(**doc, params);
    if (!linetype) return std::unexpected(linetype.error());
    r.linetype = std::move(*linetype);
    auto layer = layer_param(**doc, params);
    if (!layer) return std::unexpected(layer.error());
    r.layer = std::move(*layer);
    auto dim_style = dim_style_param(**doc, params);
    if (!dim_style) return std::unexpected(dim_style.error());
    r.dim_style = std::move(*dim_style);
    if (auto e = unknown_pattern(**doc, params, *targets)) return std::unexpected(std::move(*e));

    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    if (r.layer) (*d)->ensure_layer(*r.layer);
    r.anno_scale = (*d)->current_anno_scale();
    r.metric = kit::hatch_patterns::metric(**d);
    // Objects on locked layers stay as they are and are not counted.
    const std::vector<Handle> editable = kit::unlocked(session, *targets);
    bool text_breaks = false;
    const auto* new_text = text_at(params, "text");
    const bool breaks = new_text != nullptr && new_text->find_first_of("\r\n") != std::string::npos;
    // Only the objects an edit changed are counted: a key that does not fit an object's kind, or
    // a value it holds already, changes nothing there, and an answer of 0 says nothing was applied.
    std::size_t changed = 0;
    for (Handle h : editable) {
        const brivok_doc::Drawing& drawing = **d;
        auto done = (*d)->modify_entity_changed(h, [&](ent::Entity& e) {
            const std::string was = e.common.layer;
            set_entity(e, params, r);
            kit::layers::moved_from(drawing, e, was);
            // A new style or text puts the text where the dimension is now drawn with it.
            if (auto* dim = e.kind.get_if<Type::Dimension>(); dim != nullptr && !dim->block) kit::settle_dim_text(drawing, e, *dim);
            if (breaks && e.kind.type() == Type::Text) text_breaks = true;
        });
        if (!done) return std::unexpected(EngineError::from(done.error()));
        if (*done) ++changed;
    }
    kit::Answer a = kit::Answer::object();
    a.set("changed", changed);
    // A single-line text keeps its line breaks as given, as TEXT does; the file writers turn them
    // into spaces, which is said.
    if (text_breaks) {
        session.echo(std::string(kit::msg::kTextLineBreaks));
        a.set("message", kit::msg::kTextLineBreaks);
    }
    return a;
}

}  // namespace

const kit::Register properties_commands{
    kit::Command("properties", "Properties", {.enabled = &has_doc})
        .menu({"Modify", "Properties"})
        .aliases({"pr", "props", "ch"})
        .params("{handles?} → properties of the selection")
        .machine(nullptr)
        .schema(kPropertiesParams)
        .run(&run_get),
    kit::Command("properties.set", "Set Properties", {.enabled = &has_doc, .undo = true})
        .params(
            "{handles?, layer?, color?, linetype?, lineweight?, ltscale?, transparency?: \"ByLayer\" | \"ByBlock\" | "
            "0..90, visible?, <geometry fields: radius, center, start, end, text, height, rotation…>}")
        .machine(nullptr)
        .schema(kSetParams)
        .run(&run_set),
};

}  // namespace brivok_engine::cmd::props
