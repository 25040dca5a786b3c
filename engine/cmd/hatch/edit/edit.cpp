// HATCHEDIT from parameters: every check first, then each target hatch edited in turn (pattern,
// scale, angle, style, origin, links, recreated boundaries), written, and split when asked.
#include "engine/cmd/hatch/edit/edit.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>


#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "doc/patterns.hpp"
#include "engine/cmd/hatch/assoc/assoc.hpp"
#include "engine/cmd/hatch/hatch.hpp"
#include "engine/cmd/hatch/msg.hpp"
#include "engine/cmd/hatch/patfile/patfile.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/cmd/kit/object_edit.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "geom/bounds.hpp"

namespace brivok_engine::cmd::hatch::edit {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;
using brivok_geom::Bounds2;
using Type = ent::EntityKind::Type;

namespace {

constexpr std::string_view kId = "hatchedit";
constexpr double kDegree = 0.017453292519943295;

// Where a new pattern name's line families come from.
enum class PatternSource : std::uint8_t { Solid, BuiltIn, User, Carried };

struct Edit {
    std::optional<std::string> pattern;  // upper-cased, not empty
    PatternSource source = PatternSource::Carried;
    std::optional<double> scale;
    std::optional<double> angle;  // radians
    std::optional<std::uint8_t> style;
    std::optional<Vec2> origin;
    std::optional<OriginMode> mode;
    std::optional<bool> associative;
    std::optional<std::vector<Handle>> boundary;
    bool recreate = false;
    bool associate = false;
    bool separate = false;
    bool metric = false;  // a built-in pattern takes the metric sizes
};

const ent::Hatch* hatch_in(const brivok_doc::Drawing& d, Handle h) {
    const auto e = d.entity(h);
    return e ? e->kind.get_if<Type::Hatch>() : nullptr;
}

// Every check of the values, before anything changes.
std::expected<Edit, EngineError> read(const brivok_doc::Drawing& d, const std::vector<Handle>& targets,
                                      const EditAsk& ask) {
    Edit e;
    e.metric = patfile::metric(d);
    if (ask.style) {
        e.style = island_style(*ask.style);
        if (!e.style) return std::unexpected(bad(kId, msg::kStyle));
    }
    if (ask.origin && std::isfinite(ask.origin->x) && std::isfinite(ask.origin->y)) e.origin = ask.origin;
    if (ask.origin_mode) {
        e.mode = parse_origin_mode(*ask.origin_mode);
        if (!e.mode) return std::unexpected(bad(kId, msg::kOriginMode));
    }
    if (ask.recreate) {
        if (ask.recreate->on) {
            e.recreate = *ask.recreate->on;
        } else if (ascii::iequals(ask.recreate->text, "polyline")) {
            e.recreate = true;
        } else if (ascii::iequals(ask.recreate->text, "region")) {
            return std::unexpected(bad(kId, msg::kRecreateRegion));
        } else {
            return std::unexpected(bad(kId, msg::kRecreate));
        }
    }
    if (ask.pattern) {
        std::string name = ascii::upper(ascii::trim(*ask.pattern));
        if (!name.empty()) {
            if (name == "SOLID") {
                e.source = PatternSource::Solid;
            } else if (brivok_doc::library::pattern(name)) {
                e.source = PatternSource::BuiltIn;
            } else if (patfile::user_pattern(name)) {
                e.source = PatternSource::User;
            } else {
                const bool carried = std::all_of(targets.begin(), targets.end(), [&](Handle h) {
                    const auto* x = hatch_in(d, h);
                    return x != nullptr && x->pattern == name;
                });
                if (!carried) return std::unexpected(bad(kId, msg::unknown_pattern(name)));
                e.source = PatternSource::Carried;
            }
            e.pattern = std::move(name);
        }
    }
    if (ask.boundary) {
        std::vector<Handle> list(ask.boundary->begin(),
                                 ask.boundary->begin() + std::min(ask.boundary->size(), kMaxBoundary));
        e.boundary = unique_handles(std::move(list));
    }
    if (ask.associate) e.associate = *ask.associate;
    if (ask.scale && std::isfinite(*ask.scale) && *ask.scale > 0) e.scale = ask.scale;
    if (ask.angle && std::isfinite(*ask.angle)) e.angle = *ask.angle * kDegree;
    if (ask.associative) e.associative = ask.associative;
    e.separate = ask.separate;
    return e;
}

// The boxes of the candidate objects, measured once per call: every search of a call may scan
// the same space. Keyed by the stored entity, which an edit replaces, so a changed object is
// measured again; the entity is held so that its address is not reused.
class BoxCache {
public:
    Bounds2 of(const brivok_doc::Drawing& drawing, const brivok_doc::store::EntityPtr& e) {
        auto [it, fresh] = boxes_.try_emplace(e.get());
        if (fresh) it->second = {e, brivok_doc::extents::entity_bounds(drawing, *e, 0)};
        return it->second.second;
    }

    // The pick tolerance of a space (its extents measured once per call; linking moves nothing).
    double pick(const brivok_doc::Drawing& drawing, const std::optional<brivok_doc::Space>& space) {
        if (!space) return pick_tolerance(Bounds2());
        const std::string key = space->is_model() ? std::string() : "*" + space->layout();
        auto [it, fresh] = picks_.try_emplace(key, 0.0);
        if (fresh) it->second = pick_tolerance(drawing.extents(*space));
        return it->second;
    }

private:
    std::unordered_map<const ent::Entity*, std::pair<brivok_doc::store::EntityPtr, Bounds2>> boxes_;
    std::unordered_map<std::string, double> picks_;  // "" model space, "*name" a layout
};

// Links each loop to search to the first candidate object whose closed loop has the same
// shape; the hatch becomes associative only when every loop found one.
struct Linker {
    const brivok_doc::Drawing& drawing;
    const std::optional<std::vector<Handle>>& boundary;
    BoxCache& boxes;
    std::size_t budget = kSearchBudget;

    // `pick`: the tolerance a pick point in the hatch's space cuts linework at, which a loop found
    // around one may be as coarse as.
    std::optional<Handle> find(Handle self, const brivok_doc::store::EntityStore* store, const HatchLoop& loop,
                               double pick) {
        if (budget == 0) return std::nullopt;
        --budget;
        const Bounds2 box = Bounds2::from_points(outline(loop));
        const double tol = box.is_empty() ? 1e-4 : 1e-4 * (box.width() + 1 + box.height());
        // A wide drawing's pick chord may reach a small loop's own size. The slack is held to a
        // part of that size which still tells a square from the circle in its box: looser, the
        // circle inside a square's box was taken for the square.
        const double own = box.is_empty() ? pick : 0.015 * (box.width() + box.height());
        const double picked = std::isfinite(own) ? std::min(pick, own) : pick;
        auto fits = [&](const brivok_doc::store::EntityPtr& e) {
            if (e->handle == self) return false;
            const double slack = picked + closed_loop_chord(e->kind);
            // The cheap box test first: most objects of a space fail it.
            const Bounds2 eb = boxes.of(drawing, e);
            const double near = tol + 2.0 * slack;
            if (!((eb.min - box.min).len() <= near) || !((eb.max - box.max).len() <= near)) return false;
            const auto closed = closed_loop(e->kind);
            return closed && assoc::same_shape(*closed, loop.vertices, slack);
        };
        if (boundary) {
            // An object of another space never bounds the hatch (the hatch step would release it).
            for (Handle h : *boundary) {
                const auto e = store != nullptr && store->contains(h) ? drawing.entity(h) : nullptr;
                if (e && fits(e)) return h;
            }
        } else if (store != nullptr) {
            for (const auto& e : *store) {
                if (fits(e)) return e->handle;
            }
        }
        return std::nullopt;
    }

    // Links the loops of `w` when every loop to search finds its object; else the count of
    // loops that found none (w unchanged).
    std::size_t link(Handle self, ent::Hatch& w) {
        const auto space = drawing.space_of(self);
        const auto* store = space ? drawing.space(*space) : nullptr;
        const double pick = boxes.pick(drawing, space);
        ent::Hatch c = w;
        std::size_t missing = 0;
        for (auto& loop : c.loops) {
            if (!boundary && !loop.sources.empty()) continue;
            if (auto h = find(self, store, loop, pick)) {
                loop.sources = {*h};
            } else {
                ++missing;
            }
        }
        if (missing == 0) {
            c.associative = true;
            w = std::move(c);
        }
        return missing;
    }
};

void apply_values(const Edit& e, ent::Hatch& w) {
    if (e.pattern) {
        w.pattern = *e.pattern;
        if (e.source == PatternSource::Solid) {
            w.solid = true;
        } else {
            w.solid = false;
            w.gradient.reset();
            if (e.source == PatternSource::BuiltIn || e.source == PatternSource::User)
                w.patternLines = patfile::lines_for(*e.pattern, e.metric);
        }
    }
    if (e.scale) w.scale = *e.scale;
    if (e.angle) w.angle = *e.angle;
    if (e.style) w.style = *e.style;
    if (e.origin || e.mode) {
        w.origin = origin_for(e.mode.value_or(OriginMode::Current), w.loops, e.origin.value_or(w.origin));
    }
}

}  // namespace

std::vector<Handle> hatches(const brivok_doc::Drawing& drawing, std::span<const Handle> handles, std::size_t limit) {
    std::vector<Handle> out;
    for (Handle h : handles) {
        if (out.size() >= limit) break;
        if (hatch_in(drawing, h) != nullptr) out.push_back(h);
    }
    return out;
}

std::expected<std::vector<Handle>, EngineError> edit_targets(const Session& session, std::span<const Handle> wanted) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    // Hatches on locked layers are passed over.
    std::vector<Handle> list = hatches(**doc, kit::unlocked(session, wanted));
    if (list.empty()) return std::unexpected(bad(kId, msg::kSelectHatches));
    return list;
}

std::expected<EditDone, EngineError> hatchedit_apply(Session& session, std::span<const Handle> wanted,
                                                     const EditAsk& ask) {
    auto targets = edit_targets(session, wanted);
    if (!targets) return std::unexpected(targets.error());
    const std::vector<Handle>& list = *targets;
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    auto edit = read(**doc, list, ask);
    if (!edit) return std::unexpected(edit.error());
    const Edit& e = *edit;

    EditDone done;
    done.changed = list.size();
    std::vector<std::string>& messages = done.messages;
    std::vector<Handle>& made = done.made;
    std::size_t budget = kSearchBudget;
    BoxCache boxes;
    for (Handle h : list) {
        auto now = session.doc();
        if (!now) return std::unexpected(now.error());
        const auto* found = hatch_in(**now, h);
        if (found == nullptr) continue;
        ent::Hatch w = *found;
        apply_values(e, w);
        if (e.associative) {
            if (*e.associative) {
                Linker linker{**now, e.boundary, boxes, budget};
                if (const std::size_t missing = linker.link(h, w)) {
                    messages.push_back(msg::not_linked(h.hex(), missing));
                }
                budget = linker.budget;
            } else {
                assoc::detach(w);
            }
        }
        if (e.recreate) {
            // Polylines the hatch is to follow go to its own space (it follows no other); the
            // others to the current space.
            const auto own = (**now).space_of(h);
            const bool elsewhere = e.associate && own && *own != session.space();
            for (auto& loop : w.loops) {
                ent::LwPolyline p;
                p.vertices = loop.vertices;
                p.closed = true;
                auto added = elsewhere ? kit::push_entity(session, *own, session.current_common(), std::move(p))
                                       : session.add_entity(std::move(p));
                if (!added) return std::unexpected(added.error());
                made.push_back(*added);
                if (e.associate) loop.sources = {*added};
            }
            if (e.associate) w.associative = true;
        }
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        auto written = (*d)->modify_entity(h, [&](ent::Entity& x) { x.kind = ent::EntityKind::of<Type::Hatch>(std::move(w)); });
        if (!written) return std::unexpected(EngineError::from(written.error()));
        if (e.separate) {
            auto pieces = separate(session, h);
            if (!pieces) return std::unexpected(pieces.error());
            made.insert(made.end(), pieces->begin(), pieces->end());
        }
    }
    for (const auto& m : messages) session.echo(m);
    return done;
}

namespace {

constexpr kit::Param kHatcheditParams[] = {
    kit::handles(),
    kit::text("pattern"),
    kit::number("scale"),
    kit::number("angle"),
    kit::boolean("associative"),
    kit::value("boundary").refused_as(msg::kBoundaryList),
    kit::text("style"),
    kit::point("origin"),
    kit::text("originMode"),
    kit::boolean("separate"),
    kit::value("recreate").refused_as(msg::kRecreate),
    kit::boolean("associate"),
};

std::expected<kit::Answer, EngineError> run_hatchedit(Session& session, const kit::Params& p) {
    auto wanted = p.handles();
    if (!wanted) return std::unexpected(wanted.error());
    // No hatch to edit is refused before any value is looked at.
    if (auto targets = edit_targets(session, *wanted); !targets) return std::unexpected(targets.error());
    EditAsk ask;
    // In the order the checks are made.
    auto style = p.opt_text("style");
    if (!style) return std::unexpected(style.error());
    ask.style = std::move(*style);
    auto origin = p.opt_point("origin");
    if (!origin) return std::unexpected(origin.error());
    ask.origin = *origin;
    auto mode = p.opt_text("originMode");
    if (!mode) return std::unexpected(mode.error());
    ask.origin_mode = std::move(*mode);
    auto recreate = kit::opt_switch_or_text(p, "recreate");
    if (!recreate) return std::unexpected(recreate.error());
    ask.recreate = std::move(*recreate);
    auto pattern = p.opt_text("pattern");
    if (!pattern) return std::unexpected(pattern.error());
    ask.pattern = std::move(*pattern);
    auto boundary = kit::opt_hex_texts(p, "boundary", kMaxBoundary);
    if (!boundary) return std::unexpected(boundary.error());
    ask.boundary = std::move(*boundary);
    auto associate = p.opt_boolean("associate");
    if (!associate) return std::unexpected(associate.error());
    ask.associate = *associate;
    auto scale = p.opt_number("scale");
    if (!scale) return std::unexpected(scale.error());
    ask.scale = *scale;
    auto angle = p.opt_number("angle");
    if (!angle) return std::unexpected(angle.error());
    ask.angle = *angle;
    auto associative = p.opt_boolean("associative");
    if (!associative) return std::unexpected(associative.error());
    ask.associative = *associative;
    auto separate = p.opt_boolean("separate");
    if (!separate) return std::unexpected(separate.error());
    ask.separate = separate->value_or(false);
    auto done = hatchedit_apply(session, *wanted, ask);
    if (!done) return std::unexpected(done.error());
    kit::Answer a = kit::Answer::object();
    a.set("changed", done->changed)
        .set("handles", std::span<const Handle>(done->made))
        .set("messages", std::span<const std::string>(done->messages));
    return a;
}

}  // namespace

const kit::Register edit_commands{
    kit::Command("hatchedit", "Hatch Edit", {.enabled = &has_doc, .undo = true})
        .menu({"Modify", "Object", "Hatch..."})
        .aliases({"he", "-hatchedit"})
        .params(
            "{handles?, pattern?, scale?, angle?, associative?: bool (false unlinks; true links each loop to a closed "
            "object of the same shape, or to `boundary` objects), boundary?: [hex], style?, origin? | originMode?, "
            "separate?: true, recreate?: \"polyline\"|\"region\", associate?: bool (link to the recreated "
            "boundary)}")
        .schema(kHatcheditParams)
        .machine(&hatchedit_machine)
        .run(&run_hatchedit),
};

}  // namespace brivok_engine::cmd::hatch::edit
