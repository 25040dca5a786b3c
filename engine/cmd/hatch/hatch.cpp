// HATCH and GRADIENT from parameters: the settings of a run, the hatch made of each group of
// loops, and the hatches added behind everything drawn in the current space.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/store.hpp"
#include "engine/cmd/hatch/hatch.hpp"
#include "engine/cmd/hatch/msg.hpp"
#include "engine/cmd/hatch/patfile/patfile.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/object_edit.hpp"
#include "engine/cmd/kit/plane.hpp"
#include "engine/cmd/kit/value_forms.hpp"
#include "engine/session.hpp"
#include "geom/polyline.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::hatch {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;
using brivok_color::Color;

namespace {

// Radians per degree, for parameters given in degrees.
constexpr double kDegree = brivok_geom::kPi / 180.0;

// A header value read as a real number: integers converted, texts parsed; points, unreadable
// texts and non-finite values count as absent.
std::optional<double> header_real(const brivok_doc::Drawing* d, std::string_view name) {
    // A null drawing is accepted and reads as an absent value, so `HatchSettings::current` need
    // not test for a document before each lookup.
    if (d == nullptr) return std::nullopt;
    const auto* v = d->header.get(name);
    if (v == nullptr || v->if_point() != nullptr) return std::nullopt;
    auto x = v->as_f64();
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
}

std::optional<std::int64_t> header_int(const brivok_doc::Drawing* d, std::string_view name) {
    if (d == nullptr) return std::nullopt;
    const auto* v = d->header.get(name);
    return v ? v->as_i64() : std::nullopt;
}

// A colour text that cannot be parsed gives the fallback, the same as no text; it is not an error.
Color color_of(const std::optional<std::string>& given, std::uint8_t fallback) {
    if (given) {
        if (auto c = Color::parse(*given)) return *c;
    }
    return Color::index(fallback);
}

}  // namespace

// Case, spaces, tabs, underscores and hyphens are ignored, so "Bottom-Left", "bottom_left" and
// "bottomLeft" all become "bottomleft". Other words give nothing, and the caller decides whether
// to refuse them: `make` does, `HatchSettings::from` falls back to Current.
std::optional<OriginMode> parse_origin_mode(std::string_view text) {
    std::string w;
    for (char c : ascii::trim(text)) {
        if (c == ' ' || c == '\t' || c == '_' || c == '-') continue;
        w.push_back(ascii::lower(c));
    }
    if (w == "current" || w == "usecurrent") return OriginMode::Current;
    if (w == "bottomleft") return OriginMode::BottomLeft;
    if (w == "bottomright") return OriginMode::BottomRight;
    if (w == "topright") return OriginMode::TopRight;
    if (w == "topleft") return OriginMode::TopLeft;
    if (w == "center" || w == "centre") return OriginMode::Center;
    return std::nullopt;
}

// Corners and centre are those of the one box around all the loops together, not of a single loop
// or of the filled area. `given` comes back for Current and when there are no bounds to measure.
Vec2 origin_for(OriginMode mode, std::span<const HatchLoop> loops, Vec2 given) {
    // The box of what the loops bound, their arcs' bulges included: the vertices alone leave
    // out a circle's lower and upper halves.
    brivok_geom::Bounds2 b;
    // The `true` closes the polyline, so the stretch from the last vertex back to the first counts
    // too.
    for (const auto& l : loops) b = b.union_with(brivok_geom::Polyline{l.vertices, true}.bounds());
    if (b.is_empty() || mode == OriginMode::Current) return given;
    // Halfway between two values without overflow at extreme coordinates. With opposite signs the
    // difference could overflow, so halves are added: -4 and 10 give -2 + 5 = 3. With equal signs
    // the difference is harmless: 2 and 10 give 2 + 4 = 6.
    auto middle = [](double lo, double hi) { return (lo < 0) != (hi < 0) ? lo / 2 + hi / 2 : lo + (hi - lo) / 2; };
    switch (mode) {
        case OriginMode::BottomLeft: return b.min;
        case OriginMode::BottomRight: return {b.max.x, b.min.y};
        case OriginMode::TopRight: return b.max;
        case OriginMode::TopLeft: return {b.min.x, b.max.y};
        case OriginMode::Center: return {middle(b.min.x, b.max.x), middle(b.min.y, b.max.y)};
        case OriginMode::Current: break;
    }
    return given;
}

// Each entry has a different capital (B, R, T, G, C, U). `origin_keyword` compares these strings
// exactly, so a change of wording or capitals must be made in both.
std::vector<std::string> origin_keywords() {
    return {"Bottom left", "bottom Right", "Top left", "top riGht", "Center", "Use current"};
}

// "Use current" gives nothing, just as an unknown keyword does, so a caller that must tell them
// apart tests for it first.
std::optional<OriginMode> origin_keyword(std::string_view keyword) {
    if (keyword == "Bottom left") return OriginMode::BottomLeft;
    if (keyword == "bottom Right") return OriginMode::BottomRight;
    if (keyword == "Top left") return OriginMode::TopLeft;
    if (keyword == "top riGht") return OriginMode::TopRight;
    if (keyword == "Center") return OriginMode::Center;
    return std::nullopt;
}

// Without `separate` the result is one group even when there are no loops, so a caller must look
// inside the groups to learn whether anything was found.
std::vector<std::vector<HatchLoop>> object_groups(std::vector<HatchLoop> loops, bool separate) {
    std::vector<std::vector<HatchLoop>> groups;
    if (!separate) {
        groups.push_back(std::move(loops));
        return groups;
    }
    for (auto& l : loops) {
        // Alone in its group, the loop is an outline of its own, even if it was an island among
        // the others.
        l.outer = true;
        groups.push_back({std::move(l)});
    }
    return groups;
}

// Starts from the struct's own defaults and replaces each one that the drawing's header gives a
// usable value for. Without a document the defaults stand.
HatchSettings HatchSettings::current(const Session& session, bool gradient) {
    auto doc = session.doc();
    const brivok_doc::Drawing* d = doc ? doc->get() : nullptr;
    HatchSettings s;
    s.metric = d != nullptr && patfile::metric(*d);
    if (d != nullptr) {
        // Read like the parameter, so that any spelling of "solid" fills. A file's pattern that is
        // not loaded now has no lines: the default stands, or every new hatch would be drawn as nothing.
        if (const auto* h = d->header.get("HPNAME"); h && h->if_text()) {
            if (std::string name = ascii::upper(*h->if_text()); kit::hatch_patterns::known(name)) s.pattern = std::move(name);
        }
        if (auto p = d->header.point("HPORIGIN"); p && std::isfinite(p->x) && std::isfinite(p->y)) s.origin = p->xy();
    }
    if (auto h = header_real(d, "HPSCALE")) s.scale = *h;
    // Keeps the scale above zero whatever the header holds: a stored 0 or -2 becomes 1e-9.
    s.scale = std::max(s.scale, 1e-9);
    // Taken as it stands, since the header's angle is already in radians; the `angle` parameter is
    // in degrees and is converted in `from`.
    if (auto h = header_real(d, "HPANG")) s.angle = *h;
    if (auto h = header_int(d, "HPASSOC")) s.associative = *h != 0;
    if (auto h = header_int(d, "HPSEPARATE")) s.separate = *h != 0;
    // The range is tested before the cast, so no number without a mode gets into the enum. A
    // stored 7 is ignored and the default mode stays.
    if (auto h = header_int(d, "HPORIGINMODE"); h && *h >= 0 && *h <= 5) s.origin_mode = static_cast<OriginMode>(*h);
    if (auto h = header_int(d, "HPISLANDDETECTION")) {
        // Out-of-range styles are pulled to the nearest end instead of being ignored: 7 becomes 2
        // and -1 becomes 0.
        s.style = static_cast<std::uint8_t>(std::clamp<std::int64_t>(*h, 0, 2));
    }
    // `gradient` is set exactly when this flag is true, which is what lets `from` dereference it
    // without a test. The two colour numbers are also the fallbacks there.
    if (gradient) {
        ent::Gradient g;
        g.name = "LINEAR";
        g.color1 = Color::index(5);
        g.color2 = Color::index(7);
        g.centered = true;
        s.gradient = std::move(g);
    }
    return s;
}

// Parameters are laid over the header's settings. Each read can fail, which is returned at once,
// or find the key absent, which leaves the header's value standing.
std::expected<HatchSettings, EngineError> HatchSettings::from(const Session& session, const kit::Params& p,
                                                              bool gradient) {
    HatchSettings s = current(session, gradient);
    auto pattern = p.opt_text("pattern");
    if (!pattern) return std::unexpected(pattern.error());
    // Stored in capitals because both the pattern lookup and the "SOLID" comparison in `hatch` use
    // that form.
    if (*pattern) s.pattern = ascii::upper(**pattern);
    auto scale = p.opt_number("scale");
    if (!scale) return std::unexpected(scale.error());
    if (*scale) s.scale = std::max(**scale, 1e-9);
    auto angle = p.opt_number("angle");
    if (!angle) return std::unexpected(angle.error());
    if (*angle) s.angle = **angle * kDegree;
    auto associative = p.opt_boolean("associative");
    if (!associative) return std::unexpected(associative.error());
    if (*associative) s.associative = **associative;
    auto separate = p.opt_boolean("separate");
    if (!separate) return std::unexpected(separate.error());
    if (*separate) s.separate = **separate;
    auto origin = p.opt_point("origin");
    if (!origin) return std::unexpected(origin.error());
    auto mode = p.opt_text("originMode");
    if (!mode) return std::unexpected(mode.error());
    if (*origin) {
        // A given origin is the origin: no mode moves it.
        s.origin = **origin;
        s.origin_mode = OriginMode::Current;
    } else if (*mode) {
        // An unknown word falls back to Current here, so a caller that wants it refused must check
        // beforehand, as `make` does. The header's origin stays in `s.origin` for modes that end
        // up using it.
        s.origin_mode = parse_origin_mode(**mode).value_or(OriginMode::Current);
    }
    auto style = p.opt_text("style");
    if (!style) return std::unexpected(style.error());
    // Unknown style words become 0, normal; `make` refuses them before getting here.
    if (*style) s.style = island_style(**style).value_or(0);
    if (gradient) {
        auto name = p.opt_text("name");
        if (!name) return std::unexpected(name.error());
        auto color1 = p.opt_text("color1");
        if (!color1) return std::unexpected(color1.error());
        auto color2 = p.opt_text("color2");
        if (!color2) return std::unexpected(color2.error());
        if (*name) s.gradient->name = **name;
        s.gradient->color1 = color_of(*color1, 5);
        s.gradient->color2 = color_of(*color2, 7);
        // The angle is kept twice, for the hatch and for its gradient. When it is not given, the
        // gradient keeps its own default and does not take the header's angle.
        if (*angle) s.gradient->angle = **angle * kDegree;
    }
    return s;
}

// Takes the loops by value, since it may strip their links and then moves them into the hatch.
ent::Hatch HatchSettings::hatch(std::vector<HatchLoop> loops) const {
    if (!associative) {
        // A hatch that is not associative must not keep links to the objects that bounded it.
        for (auto& l : loops) l.sources.clear();
    }
    ent::Hatch h;
    // A gradient hatch carries the pattern name "SOLID" and the solid flag, whatever pattern the
    // settings hold.
    h.pattern = gradient ? "SOLID" : pattern;
    h.solid = gradient.has_value() || pattern == "SOLID";
    // Must come before the loops are moved away on the next line: measured afterwards, they would
    // be empty and a corner or centre mode would fall back to the given origin.
    h.origin = origin_for(origin_mode, loops, origin);
    h.loops = std::move(loops);
    h.scale = scale;
    h.angle = angle;
    h.associative = associative;
    h.style = style;
    // A placeholder level; `add_hatches` overwrites it with the height of the boundary.
    h.elevation = 0.0;
    h.gradient = gradient;
    // A gradient or solid fill draws no lines: only a user pattern's are kept there, as before.
    h.patternLines = patfile::lines_for(pattern, metric && !h.solid);
    return h;
}

// The first source that still leads to an entity decides the height for the whole group, measured
// at its loop's first vertex. Loops without such a source give 0.
double height_of(const Session& session, std::span<const HatchLoop> loops) {
    auto d = session.doc();
    if (!d) return 0.0;
    for (const HatchLoop& l : loops) {
        for (Handle h : l.sources) {
            if (const auto e = (*d)->entity(h)) return curves::height_at(e->kind, l.vertices.empty() ? Vec2{} : l.vertices.front().p);
        }
    }
    return 0.0;
}

// Returns the new handles in the order of the groups. The space is settled once for the whole
// call, then each group is built, placed and sent to the back in turn.
std::expected<std::vector<Handle>, EngineError> add_hatches(Session& session, const HatchSettings& settings,
                                                            std::vector<std::vector<HatchLoop>> groups) {
    // Without `separate`, the loops of all groups go into a single hatch: three picked points give
    // one hatch, not three.
    if (!settings.separate) {
        std::vector<HatchLoop> all;
        for (auto& g : groups) std::move(g.begin(), g.end(), std::back_inserter(all));
        groups.clear();
        groups.push_back(std::move(all));
    }
    std::vector<Handle> out;
    brivok_doc::Space space = session.space();
    // Hatches bounded only by objects of one other space lie there, beside them; with objects of
    // several spaces they stay in the current one.
    std::optional<Handle> source;
    if (auto d = session.doc()) {
        bool one_space = true;
        for (const auto& g : groups) {
            for (const auto& l : g) {
                for (Handle h : l.sources) {
                    if (!source) source = h;
                    // Each source is compared with the first one found, so a single object from
                    // another space is enough to clear the flag.
                    one_space = one_space && (*d)->space_of(h) == (*d)->space_of(*source);
                }
            }
        }
        // Dropping `source` also turns off the move further down, so the hatches stay where
        // `add_entity` put them.
        if (!one_space) source.reset();
        if (source) space = (*d)->space_of(*source).value_or(space);
    }
    // A hatch follows objects of its own space only: links to objects elsewhere (given by
    // handle) would be taken for erased boundaries at once.
    if (auto d = session.doc()) {
        if (const auto* store = (*d)->space(space)) {
            for (auto& g : groups) {
                for (auto& l : g) std::erase_if(l.sources, [&](Handle h) { return !store->contains(h); });
            }
        }
    }
    for (auto& g : groups) {
        // Covers a point that found no loops, and a merged group that came out empty.
        if (g.empty()) continue;
        // Measured before `settings.hatch`, which takes the loops and, for a hatch that is not
        // associative, clears the very sources the height is read from.
        const double z = height_of(session, g);
        ent::Hatch made = settings.hatch(std::move(g));
        made.elevation = z;
        auto h = session.add_entity(ent::EntityKind::of<ent::EntityKind::Type::Hatch>(std::move(made)));
        if (!h) return std::unexpected(h.error());
        if (source) {
            const Handle one[] = {*h};
            // The handle has to stay valid through this move, as it is used below to reorder the
            // hatch and is returned to the caller.
            if (auto moved = kit::beside_source(session, *source, one); !moved) return std::unexpected(moved.error());
        }
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        // Looked up in the space settled above, where the hatch now lies. Since each one goes to
        // the back in turn, the last made ends up lowest.
        if (auto* store = (*d)->space_mut(space)) store->send_to_back(*h);
        out.push_back(*h);
    }
    return out;
}

namespace {

// HATCH's keys, in the row's order; GRADIENT reads them too, and its own.
constexpr kit::Param kHatchParams[] = {
    kit::points("points"),
    kit::handles(),
    kit::text("pattern"),
    kit::number("scale").positive(),
    kit::number("angle"),
    kit::boolean("associative"),
    kit::boolean("separate"),
    kit::point("origin"),
    kit::text("originMode"),
    kit::text("style"),
    // Pattern definitions to load before hatching (hatch.patterns' row names them).
    kit::text("patternFile").unlisted().must_be("a file path"),
    kit::text("patternText").unlisted(),
    // A gradient's own; a hatch passes over them.
    kit::text("name").unlisted(),
    kit::text("color1").unlisted(),
    kit::text("color2").unlisted(),
};
// GRADIENT's row names its colours and angle; the hatch keys it reads as well stay unlisted.
constexpr kit::Param kGradientParams[] = {
    kit::points("points"),
    kit::handles(),
    kit::text("color1"),
    kit::text("color2"),
    kit::number("angle"),
    kit::text("pattern").unlisted(),
    kit::number("scale").positive().unlisted(),
    kit::boolean("associative").unlisted(),
    kit::boolean("separate").unlisted(),
    kit::point("origin").unlisted(),
    kit::text("originMode").unlisted(),
    kit::text("style").unlisted(),
    kit::text("name").unlisted(),
};

// Shared by both commands. Parameters are checked and loops collected first, and the drawing is
// touched only by `add_hatches` near the end, so a refusal before that adds nothing. When `points`
// are given, `handles` are not read.
std::expected<kit::Answer, EngineError> make(Session& session, const kit::Params& p, bool gradient) {
    // Read only for its error, so that a bad scale is reported ahead of the other parameters.
    if (auto s = p.opt_number("scale"); !s) return std::unexpected(s.error());
    auto style = p.opt_text("style");
    if (!style) return std::unexpected(style.error());
    // Checked here because `HatchSettings::from` would quietly take an unknown style as normal;
    // the same holds for the origin mode below.
    if (*style && !island_style(**style)) return std::unexpected(p.bad(msg::kStyle));
    auto mode = p.opt_text("originMode");
    if (!mode) return std::unexpected(mode.error());
    if (*mode && !parse_origin_mode(**mode)) return std::unexpected(p.bad(msg::kOriginMode));
    // `points` of the wrong shape are refused: taken as absent, the selection would be hatched.
    auto points = p.opt_points("points");
    if (!points) return std::unexpected(points.error());
    auto settings = HatchSettings::from(session, p, gradient);
    if (!settings) return std::unexpected(settings.error());
    // A pattern asked for by name must be one there are lines for: a hatch of an unknown name
    // would be drawn and saved as nothing. A gradient draws no pattern.
    if (auto named = p.opt_text("pattern"); !gradient && named && *named) {
        // Already in capitals, so "ansi31" is looked up as "ANSI31".
        const std::string& name = settings->pattern;
        if (!kit::hatch_patterns::known(name)) {
            return std::unexpected(p.bad(msg::unknown_pattern(name)));
        }
    }
    std::vector<std::vector<HatchLoop>> groups;
    if (*points) {
        // Tested before the finder is built, so an oversized list costs no search. Exactly the
        // maximum is still accepted.
        if ((*points)->size() > kMaxInternalPoints) {
            return std::unexpected(p.bad(msg::too_many_points(kMaxInternalPoints)));
        }
        // One finder serves all the points, because it holds the regions already taken.
        auto finder = LoopFinder::make(session);
        if (!finder) return std::unexpected(finder.error());
        for (Vec2 pt : **points) {
            // A point in a region already taken adds nothing: the same loops twice cancel out.
            if (finder->seen(pt)) continue;
            auto loops = finder->at(pt);
            if (!loops) return std::unexpected(loops.error());
            // Has to come before the loops are moved into `groups`, or the finder would remember
            // an empty list.
            finder->remember(*loops);
            groups.push_back(std::move(*loops));
        }
    } else {
        auto handles = p.handles();
        if (!handles) return std::unexpected(handles.error());
        auto loops = loops_from_handles(session, *handles);
        if (!loops) return std::unexpected(loops.error());
        // Objects are split here, one loop to a group. Points are already grouped one per pick,
        // and `add_hatches` joins those when separate hatches are not wanted.
        groups = object_groups(std::move(*loops), settings->separate);
    }
    // Testing `groups` for emptiness is not enough: `object_groups` returns one empty group when
    // no loops were found.
    const bool any = std::any_of(groups.begin(), groups.end(), [](const auto& g) { return !g.empty(); });
    if (!any) return std::unexpected(p.bad(msg::kNoInput));
    auto made = add_hatches(session, *settings, std::move(groups));
    if (!made) return std::unexpected(made.error());
    kit::Answer a = kit::Answer::object();
    // The answer has both keys either way: `handle` is the first hatch or null, `handles` the full
    // list.
    if (made->empty()) {
        a.set_null("handle");
    } else {
        a.set("handle", made->front());
    }
    a.set("handles", std::span<const Handle>(*made));
    return a;
}

// Definitions are loaded before `make`, so `pattern` may name one that arrives in the same call.
std::expected<kit::Answer, EngineError> run_hatch(Session& session, const kit::Params& p) {
    auto text = kit::support_text(p, "patternFile", "patternText");
    if (!text) return std::unexpected(text.error());
    if (*text) {
        const patfile::Loaded loaded = patfile::load((*text)->first);
        // Refused only when not a single pattern was added; a text that is readable in part goes
        // on with what it gave.
        if (loaded.added.empty()) return std::unexpected(p.bad(msg::nothing_read((*text)->second, loaded.warnings)));
    }
    return make(session, p, false);
}

std::expected<kit::Answer, EngineError> run_gradient(Session& session, const kit::Params& p) {
    return make(session, p, true);
}

}  // namespace

// The spans refer to constant arrays that last as long as the program, so callers may keep them.
std::span<const kit::Param> settings_schema(bool gradient) {
    if (gradient) return kGradientParams;
    return kHatchParams;
}

// Constructing this object registers both commands. The text in `params`, the schema arrays and
// the keys read in `make` and `HatchSettings::from` describe the same parameters, so a new key has
// to be added to each of them.
const kit::Register hatch_commands{
    kit::Command("hatch", "Hatch...", {.enabled = &has_doc, .undo = true})
        .menu({"Draw", "Hatch..."})
        .aliases({"h", "bh", "-hatch"})
        .params(
            "{points?: [[x,y]] (internal points) | handles?: [hex] (closed objects), pattern?: \"ANSI31\", scale?, "
            "angle? (degrees), associative? (HPASSOC), separate? (HPSEPARATE: a hatch per point/object), origin?: "
            "[x,y] (HPORIGIN) | originMode?: \"current\"|\"bottomLeft\"|\"bottomRight\"|\"topLeft\"|\"topRight\"|"
            "\"center\" (HPORIGINMODE), style?: \"normal\"|\"outer\"|\"ignore\" (HPISLANDDETECTION)} — gaps up to "
            "HPGAPTOL close")
        .schema(kHatchParams)
        .machine(&hatch_machine)
        .run(&run_hatch),
    kit::Command("gradient", "Gradient...", {.enabled = &has_doc, .undo = true})
        .menu({"Draw", "Gradient..."})
        .aliases({"gd"})
        .params("{points? | handles?, color1?, color2?, angle?}")
        .schema(kGradientParams)
        .machine(&gradient_machine)
        .run(&run_gradient),
};

}  // namespace brivok_engine::cmd::hatch
