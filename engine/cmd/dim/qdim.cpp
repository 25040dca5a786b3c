// QDIM: dimensions for a whole selection at once. The characteristic points of the objects (ends
// of lines and arcs, centres of circles, the points of point-like objects) are ordered along one
// axis and laid out as a chain, nested pairs, a baseline stack or ordinates; or the circles and
// arcs get radius or diameter dimensions. The machine gathers the same parameters and ends by
// making the dimensions as the run function does.
#include "engine/cmd/dim/qdim.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "base/ascii.hpp"
#include "doc/dim_style.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/prim.hpp"
#include "engine/assoc/index.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/dimedit.hpp"
#include "engine/cmd/dim/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/kit/dim_style.hpp"
#include "engine/cmd/kit/object_edit.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/session.hpp"
#include "engine/settings.hpp"
#include "geom/bounds.hpp"

namespace brivok_engine::cmd::annotate::qdim {

namespace {

namespace ent = brivok_doc::entity;
using DTag = ent::DimKind::Tag;

constexpr std::string_view kQdimId = "qdim";
constexpr std::size_t kMaxObjects = 100'000;
constexpr std::size_t kMaxHarvested = 200'000;
constexpr std::size_t kMaxDistinct = 100'000;
constexpr std::size_t kMaxEdits = 100'000;  // points taken from "add" and from "remove"
constexpr std::size_t kMaxCircles = 100'000;
constexpr std::size_t kPreviewObjects = 1000;
constexpr std::size_t kPreviewPoints = 2000;

constexpr std::string_view kModeNames[] = {"continuous", "staggered", "baseline", "ordinate", "radius", "diameter"};
constexpr std::string_view kModeKeywords[] = {"Continuous", "Staggered", "Baseline", "Ordinate", "Radius", "Diameter"};

// The spacing of stacked dimensions: DIMDLI of the current style with the current overrides, at
// the scale the new dimensions are drawn at (an annotative style's at the annotation scale's).
double spacing(const Session& session, const brivok_doc::Drawing& drawing) {
    const auto* named = drawing.current_dim_style();
    const auto style = (named != nullptr ? *named : brivok_doc::tables::DimStyle()).with_overrides(drawing.dim_overrides());
    ent::Dimension probe;
    if (named != nullptr) probe.style = named->name;
    probe.overrides = drawing.dim_overrides();
    const double s = style.baselineSpacing * kit::placing_scale(drawing, probe, session.space());
    return std::isfinite(s) && s > 0.0 ? s : 0.38;
}

// The points within `tolerance` of any removal point, dropped in one pass over the points: the
// removal points are bucketed in a grid of cells about one tolerance wide, so each point looks at
// the removal points of the cells around its own only, never at the whole list.
void remove_near(std::vector<Vec2>& points, std::span<const Vec2> removal, double tolerance) {
    if (removal.empty() || points.empty()) return;
    // Cells at least 2^-50 of the largest coordinate wide keep the cell numbers exact enough that
    // a removal point within the tolerance lies at most two cells away (rounding included).
    double largest = 0.0;
    for (const Vec2 p : points) largest = std::max({largest, std::fabs(p.x), std::fabs(p.y)});
    for (const Vec2 r : removal) largest = std::max({largest, std::fabs(r.x), std::fabs(r.y)});
    const double cell = std::max(tolerance, largest * 0x1p-50);
    auto cell_of = [&](double v) { return static_cast<std::int64_t>(std::floor(v / cell)); };
    struct Key {
        std::int64_t x, y;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::int64_t>()(k.x) ^ (std::hash<std::int64_t>()(k.y) * 0x9e3779b97f4a7c15ULL);
        }
    };
    if (!(tolerance > 0.0)) {
        // A tolerance of 0 drops the points equal to a removal point (0 and -0 alike).
        auto bits = [](double v) { return std::bit_cast<std::int64_t>(v + 0.0); };
        std::unordered_set<Key, KeyHash> exact;
        for (const Vec2 r : removal) exact.insert(Key{bits(r.x), bits(r.y)});
        std::erase_if(points, [&](Vec2 p) { return exact.contains(Key{bits(p.x), bits(p.y)}); });
        return;
    }
    std::unordered_map<Key, std::vector<Vec2>, KeyHash> grid;
    for (const Vec2 r : removal) grid[Key{cell_of(r.x), cell_of(r.y)}].push_back(r);
    auto near = [&](Vec2 p) {
        const std::int64_t cx = cell_of(p.x);
        const std::int64_t cy = cell_of(p.y);
        for (std::int64_t dx = -2; dx <= 2; ++dx) {
            for (std::int64_t dy = -2; dy <= 2; ++dy) {
                auto it = grid.find(Key{cx + dx, cy + dy});
                if (it == grid.end()) continue;
                for (const Vec2 r : it->second) {
                    if (std::hypot(p.x - r.x, p.y - r.y) <= tolerance) return true;
                }
            }
        }
        return false;
    };
    std::erase_if(points, near);
}

}  // namespace

std::optional<Mode> parse_mode(std::string_view text) {
    const std::string t = brivok_base::ascii::lower(brivok_base::ascii::trim(text));
    for (std::size_t i = 0; i < std::size(kModeNames); ++i) {
        if (t == kModeNames[i] || (t.size() == 1 && t[0] == kModeNames[i][0])) return static_cast<Mode>(i);
    }
    return std::nullopt;
}

std::expected<Harvest, EngineError> geometry(const Session& session, const std::vector<Handle>& handles) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    Harvest out;
    for (const Handle h : handles) {
        const auto e = (*doc)->entity(h);
        if (!e) continue;
        for (const auto& prim : e->kind.prims()) {
            if (const auto* s = prim.as<ent::Prim::Seg>()) {
                out.points.push_back(s->seg.start());
                out.points.push_back(s->seg.end());
                if (const auto* a = s->seg.as_arc()) out.circles.push_back({a->arc.center, a->arc.radius});
            } else if (const auto* c = prim.as<ent::Prim::Circle>()) {
                out.points.push_back(c->center);
                out.circles.push_back({c->center, c->radius});
            } else if (const auto* p = prim.as<ent::Prim::Point>()) {
                out.points.push_back(p->p);
            }
            if (out.points.size() > kMaxHarvested) {
                return std::unexpected(bad(kQdimId, msg::harvested_limit(kMaxHarvested)));
            }
        }
    }
    return out;
}

void edit_points(std::vector<Vec2>& points, std::span<const Vec2> add, std::span<const Vec2> remove, double tolerance) {
    points.insert(points.end(), add.begin(), add.begin() + static_cast<std::ptrdiff_t>(std::min(add.size(), kMaxEdits)));
    remove_near(points, remove.first(std::min(remove.size(), kMaxEdits)), tolerance);
}

std::expected<std::vector<ent::EntityKind>, EngineError> plan(const Session& session, std::vector<Vec2> points,
                                                               const std::vector<Circle>& circles, Mode mode, Vec2 at,
                                                               std::optional<bool> vertical, std::optional<Vec2> datum) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    std::vector<ent::EntityKind> out;
    if (mode == Mode::Radius || mode == Mode::Diameter) {
        if (circles.empty()) {
            return std::unexpected(bad(kQdimId, msg::kCirclesForRadial));
        }
        const std::size_t n = std::min(circles.size(), kMaxCircles);
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto [c, r] = circles[i];
            const Vec2 d = at - c;
            const double l = d.len();
            Vec2 u = l > 1e-9 ? d / l : Vec2();
            if ((u.x == 0.0 && u.y == 0.0) || !std::isfinite(u.x) || !std::isfinite(u.y)) {
                u = Vec2(0.7071067811865476, 0.7071067811865475);
            }
            const Vec2 v = u * r;
            if (mode == Mode::Radius) {
                out.push_back(dim(session, ent::DimKind::of(DTag::Radius), c, {}, {}, c + v, {}, {}));
            } else {
                out.push_back(dim(session, ent::DimKind::of(DTag::Diameter), c - v, {}, {}, c + v, {}, {}));
            }
        }
        return out;
    }
    brivok_geom::Bounds2 box;
    for (const Vec2 p : points) box.add(p);
    const bool vert = vertical.value_or((at.x < box.min.x || at.x > box.max.x) && box.min.y <= at.y &&
                                        at.y <= box.max.y);
    const std::string_view two_points = msg::kTwoDistinctPoints;
    if (points.empty()) {
        return std::unexpected(bad(kQdimId, mode == Mode::Ordinate ? msg::kPointsToDimension : two_points));
    }
    auto axis = [vert](Vec2 p) { return vert ? p.y : p.x; };
    std::stable_sort(points.begin(), points.end(),
                     [&](Vec2 a, Vec2 b) { return std::strong_order(axis(a), axis(b)) < 0; });
    std::vector<Vec2> sorted;
    for (const Vec2 p : points) {
        if (sorted.empty() || !(std::fabs(axis(p) - axis(sorted.back())) < 1e-9)) sorted.push_back(p);
    }
    if (sorted.size() > kMaxDistinct) {
        return std::unexpected(bad(kQdimId, msg::distinct_limit(kMaxDistinct)));
    }
    if (mode == Mode::Ordinate) {
        out.reserve(sorted.size());
        for (const Vec2 p : sorted) {
            const Vec2 leader = vert ? Vec2(at.x, p.y) : Vec2(p.x, at.y);
            out.push_back(dim(session, ent::DimKind::ordinate(!vert), datum.value_or(Vec2()), p, leader, {}, {}, {}));
        }
        return out;
    }
    if (sorted.size() < 2) return std::unexpected(bad(kQdimId, two_points));
    const double step = spacing(session, **doc);
    const Vec2 centre = box.center();
    const Vec2 dir = vert ? Vec2(at.x >= centre.x ? 1.0 : -1.0, 0.0) : Vec2(0.0, at.y >= centre.y ? 1.0 : -1.0);
    const ent::DimKind kind = ent::DimKind::linear(vert ? 1.5707963267948966 : 0.0);
    auto linear = [&](Vec2 a, Vec2 b, std::size_t k) {
        out.push_back(dim(session, kind, at + dir * (static_cast<double>(k) * step), a, b, {}, {}, {}));
    };
    if (mode == Mode::Continuous) {
        for (std::size_t i = 1; i < sorted.size(); ++i) linear(sorted[i - 1], sorted[i], 0);
    } else if (mode == Mode::Staggered) {
        const std::size_t n = sorted.size();
        std::size_t j = 0;
        for (std::size_t i = n / 2; i-- > 0;) linear(sorted[i], sorted[n - 1 - i], j++);
    } else {
        std::size_t base = 0;
        if (datum) {
            double best = std::hypot(sorted[0].x - datum->x, sorted[0].y - datum->y);
            for (std::size_t i = 1; i < sorted.size(); ++i) {
                const double d = std::hypot(sorted[i].x - datum->x, sorted[i].y - datum->y);
                if (d < best) {
                    best = d;
                    base = i;
                }
            }
        }
        const Vec2 b = sorted[base];
        std::vector<Vec2> others;
        for (const Vec2 p : sorted) {
            if (std::fabs(axis(p) - axis(b)) > 1e-9) others.push_back(p);
        }
        std::stable_sort(others.begin(), others.end(), [&](Vec2 p, Vec2 q) {
            return std::fabs(axis(p) - axis(b)) < std::fabs(axis(q) - axis(b));
        });
        for (std::size_t j = 0; j < others.size(); ++j) linear(b, others[j], j);
    }
    return out;
}

namespace {

// What both faces ask for: the objects, the dimension line position and the layout.
struct Ask {
    std::vector<Handle> handles;
    Vec2 at;
    Mode mode = Mode::Continuous;
    std::optional<bool> vertical;
    std::optional<Vec2> datum;
    double tolerance = 0.0;
    std::vector<Vec2> add;
    std::vector<Vec2> remove;
};

std::expected<std::vector<Handle>, EngineError> make(Session& session, Ask ask) {
    auto harvest = geometry(session, ask.handles);
    if (!harvest) return std::unexpected(harvest.error());
    edit_points(harvest->points, ask.add, ask.remove, ask.tolerance);
    auto planned = plan(session, std::move(harvest->points), harvest->circles, ask.mode, ask.at, ask.vertical, ask.datum);
    if (!planned) return std::unexpected(planned.error());

    // The dimensions lie beside the objects they measure, also when those lie in another space.
    std::optional<Handle> source;
    if (!ask.handles.empty()) source = ask.handles.front();
    std::optional<assoc::SnapIndex> index;
    if (assoc_enabled(session)) {
        if (auto doc = session.doc()) {
            const auto space = source ? (*doc)->space_of(*source) : std::nullopt;
            index.emplace(**doc, space.value_or(session.space()));
        }
    }
    std::vector<Handle> made;
    made.reserve(planned->size());
    for (auto& k : *planned) {
        if (index) {
            auto& d = *k.get_if<ent::EntityKind::Type::Dimension>();
            if (d.kind.tag == DTag::Radius || d.kind.tag == DTag::Diameter) {
                const assoc::NamedPoint named[] = {{"p15", d.p15.xy()}};
                d.assoc = index->auto_assoc(named);
            } else if (d.kind.tag == DTag::Ordinate) {
                const assoc::NamedPoint named[] = {{"p13", d.p13.xy()}};
                d.assoc = index->auto_assoc(named);
            } else {
                const assoc::NamedPoint named[] = {{"p13", d.p13.xy()}, {"p14", d.p14.xy()}};
                d.assoc = index->auto_assoc(named);
            }
        }
        auto* planned_dim = k.get_if<ent::EntityKind::Type::Dimension>();
        if (auto doc = session.doc(); doc && planned_dim != nullptr) kit::settle_dim_text(**doc, *planned_dim, kit::placing_scale(**doc, *planned_dim, session.space()));
        auto h = session.add_entity(std::move(k));
        if (!h) return std::unexpected(h.error());
        set_last_dim(session, *h);
        made.push_back(*h);
    }
    if (source) {
        if (auto moved = kit::beside_source(session, *source, made); !moved) return std::unexpected(moved.error());
    }
    return made;
}

// The row's text names `tolerance` only in the words on `remove`.
constexpr kit::Param kQdimParams[] = {
    kit::handles(),
    kit::point("at").required(),
    kit::text("mode"),
    kit::boolean("vertical"),
    kit::point("datum"),
    kit::points("add"),
    kit::points("remove"),
    // Named in the row only in the words on `remove`.
    kit::number("tolerance").zero_or_positive().unlisted(),
};

std::expected<kit::Answer, EngineError> run_qdim(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    if (handles->size() > kMaxObjects) return std::unexpected(p.bad(msg::objects_limit(kMaxObjects)));
    auto at = p.point("at");
    if (!at) return std::unexpected(at.error());
    Ask ask;
    ask.handles = std::move(*handles);
    ask.at = *at;
    ask.tolerance = (at->len() + 1.0) * 1e-6;
    auto text = p.opt_text("mode");
    if (!text) return std::unexpected(text.error());
    if (*text) {
        auto m = parse_mode(**text);
        if (!m) return std::unexpected(p.bad(msg::unknown_qdim_mode(**text)));
        ask.mode = *m;
    }
    auto vertical = p.opt_boolean("vertical");
    if (!vertical) return std::unexpected(vertical.error());
    ask.vertical = *vertical;
    auto datum = p.opt_point("datum");
    if (!datum) return std::unexpected(datum.error());
    ask.datum = *datum;
    auto tolerance = p.opt_number("tolerance");
    if (!tolerance) return std::unexpected(tolerance.error());
    if (*tolerance) ask.tolerance = **tolerance;
    auto add = p.opt_points("add");
    if (!add) return std::unexpected(add.error());
    auto remove = p.opt_points("remove");
    if (!remove) return std::unexpected(remove.error());
    ask.add = std::move(*add).value_or(std::vector<Vec2>{});
    ask.remove = std::move(*remove).value_or(std::vector<Vec2>{});
    auto made = make(session, std::move(ask));
    if (!made) return std::unexpected(made.error());
    return kit::Answer::added(*made);
}

class QDimM final : public Interactive {
public:
    std::string name() const override { return "QDIM"; }

    Prompt prompt(const Session&) const override {
        const Accept point{.point = true, .enter = true};
        switch (state_) {
            case State::Selecting:
                return Prompt(std::string(select_.removing() ? msg::kRemoveObjects : msg::kSelectGeometry),
                              Accept{.point = true, .select = true, .enter = true});
            case State::Position:
                return Prompt(std::string(msg::kDimLinePosition), point)
                    .kw({"Continuous", "Staggered", "Baseline", "Ordinate", "Radius", "Diameter", "datumPoint", "Edit",
                         "seTtings"})
                    .with_default(std::string(kModeKeywords[static_cast<std::size_t>(mode_)]));
            case State::Datum: return Prompt(std::string(msg::kNewDatum), point);
            case State::Remove:
                return Prompt(std::string(msg::kPointToRemove), point).kw({"Add", "eXit"}).with_default("eXit");
            case State::Add:
                return Prompt(std::string(msg::kPointToAdd), point).kw({"Remove", "eXit"}).with_default("eXit");
            case State::Settings:
                return Prompt(std::string(msg::kAssocPriority), Accept{.text = true, .enter = true})
                    .kw({"Endpoint", "Intersection"})
                    .with_default("Endpoint");
        }
        return Prompt();
    }

    StepResult input(Session& session, const Input& in) override {
        if (state_ == State::Selecting) {
            auto fed = select_.feed(session, in);
            if (!fed) return std::unexpected(fed.error());
            switch (fed->outcome) {
                case kit::SelectPhase::Outcome::Selecting: return Step::Continue;
                case kit::SelectPhase::Outcome::Nothing: return Step::Done;
                case kit::SelectPhase::Outcome::Finished: break;
            }
            handles_ = fed->handles;
            state_ = State::Position;
            return Step::Continue;
        }
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        switch (state_) {
            case State::Position:
                if (in.is(Input::Kind::Point)) return finish(session, in.where());
                if (in.is(Input::Kind::Enter)) return Step::Cancel;
                if (in.is_keyword("Edit")) {
                    state_ = State::Remove;
                } else if (in.is_keyword("seTtings")) {
                    state_ = State::Settings;
                } else if (in.is_keyword("datumPoint")) {
                    state_ = State::Datum;
                } else if (in.is(Input::Kind::Keyword)) {
                    if (auto m = parse_mode(in.str())) mode_ = *m;
                }
                return Step::Continue;
            case State::Datum:
                if (in.is(Input::Kind::Point)) {
                    datum_ = in.where();
                    state_ = State::Position;
                }
                if (in.is(Input::Kind::Enter)) return Step::Cancel;
                return Step::Continue;
            case State::Remove:
                if (in.is(Input::Kind::Point)) {
                    tolerance_ = std::max(tolerance_, std::max(session.settings().pickbox, 1.0) * session.pixel_size());
                    remove_.push_back(in.where());
                } else if (in.is_keyword("Add")) {
                    state_ = State::Add;
                } else if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Enter)) {
                    state_ = State::Position;
                }
                return Step::Continue;
            case State::Add:
                if (in.is(Input::Kind::Point)) {
                    add_.push_back(in.where());
                } else if (in.is_keyword("Remove")) {
                    state_ = State::Remove;
                } else if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Enter)) {
                    state_ = State::Position;
                }
                return Step::Continue;
            case State::Settings:
                if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text) || in.is(Input::Kind::Enter)) {
                    state_ = State::Position;
                }
                return Step::Continue;
            case State::Selecting: break;
        }
        return Step::Continue;
    }

    StepResult begin(Session& session) override {
        select_.begin(session);
        if (select_.done()) {
            handles_ = select_.handles();
            state_ = State::Position;
        }
        return Step::Continue;
    }

    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (state_ != State::Position || handles_.size() > kPreviewObjects) return;
        auto harvest = geometry(session, handles_);
        if (!harvest || harvest->points.size() > kPreviewPoints) return;
        edit_points(harvest->points, add_, remove_, tolerance_);
        auto planned = plan(session, std::move(harvest->points), harvest->circles, mode_, cursor, std::nullopt, datum_);
        if (!planned) return;
        for (auto& k : *planned) out.push_back(std::move(k));
    }

    Ask ask(Vec2 at) const {
        return Ask{.handles = handles_, .at = at, .mode = mode_, .vertical = std::nullopt, .datum = datum_,
                   .tolerance = tolerance_, .add = add_, .remove = remove_};
    }

private:
    enum class State : std::uint8_t { Selecting, Position, Datum, Remove, Add, Settings };

    StepResult finish(Session& session, Vec2 at) {
        if (handles_.size() > kMaxObjects) return std::unexpected(bad(kQdimId, msg::objects_limit(kMaxObjects)));
        auto made = make(session, ask(at));
        if (!made) return std::unexpected(made.error());
        session.echo(msg::dims_created(made->size()));
        session.set_selection({});
        return Step::Done;
    }

    std::optional<Vec2> datum_;
    kit::SelectPhase select_;
    std::vector<Handle> handles_;
    std::vector<Vec2> add_;
    std::vector<Vec2> remove_;
    double tolerance_ = 1e-6;
    State state_ = State::Selecting;
    Mode mode_ = Mode::Continuous;
};

MachineResult qdim_machine(Session&) { return std::make_unique<QDimM>(); }

}  // namespace

const kit::Register qdim_commands{
    kit::Command("qdim", "Quick Dimension", kRowDefaults)
        .menu({"Dimension", "Quick Dimension"})
        .params(
            "{handles?, at: [x,y] (dimension line position), mode?: "
            "continuous|staggered|baseline|ordinate|radius|diameter (default continuous), vertical?: bool (default: "
            "from `at`), datum?: [x,y] (baseline and ordinate; default the first point, or the origin for ordinate), "
            "add?: [[x,y]], remove?: [[x,y]] (dimension points; removes those within `tolerance`)}")
        .schema(kQdimParams)
        .machine(&qdim_machine)
        .run(&run_qdim),
};

}  // namespace brivok_engine::cmd::annotate::qdim
