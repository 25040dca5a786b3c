// HATCH and GRADIENT at the command line: internal points or closed objects gathered group by
// group, the options changed on the way (each written back to its HP* variable at once, so the
// next run starts from it), and the hatches made on Enter.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/hatch/hatch.hpp"
#include "engine/cmd/hatch/msg.hpp"
#include "engine/cmd/hatch/patfile/patfile.hpp"
#include "engine/command.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::hatch {

namespace {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;
using brivok_doc::header::Header;
using brivok_doc::header::HVal;

// Whether HATCH and GRADIENT start by asking for objects: the mode last chosen in the session.
struct PickMode {
    bool select_objects = false;
};

// The question whose answer the next input carries; None stands for the main prompt.
enum class Asking : std::uint8_t { None, Pattern, Scale, Angle, Origin };

// A two-level state machine: asking_ selects either an option question or the main prompt, and
// prompt and input both go by it. The main prompt gathers groups_ until Enter turns them into
// hatches. Options may change between picks, because settings_ is read in full only when the
// hatches are made.
class HatchM final : public Interactive {
public:
    HatchM(HatchSettings settings, bool gradient, bool select_objects)
        : settings_(std::move(settings)), gradient_(gradient), select_objects_(select_objects) {}

    std::string name() const override { return gradient_ ? "GRADIENT" : "HATCH"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    StepResult begin(Session& session) override;
    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override;

private:
    StepResult answer(Session& session, Asking asked, const Input& in);
    StepResult main_input(Session& session, const Input& in);

    HatchSettings settings_;
    // One entry per picked area (its outer loop, then its islands) or per group that object_groups
    // makes of a selection. Enter, the preview and a rebuilt finder_ all work from this list.
    std::vector<std::vector<HatchLoop>> groups_;
    std::vector<HatchLoop> taken_;  // the loops of the objects selected and the areas picked so far
    // The linework of the drawing being picked in, made at the first pick and again whenever the
    // drawing changed meanwhile (the header writes of the options change it).
    std::optional<LoopFinder> finder_;
    // Picks made in this run, counted against kMaxInternalPoints; Undo does not set it back.
    std::size_t picks_ = 0;
    bool gradient_ = false;
    bool select_objects_ = false;
    Asking asking_ = Asking::None;
};

// Writes header variables of the current drawing (made unique first).
template <class F>
std::expected<void, EngineError> write_header(Session& session, F&& write) {
    // When the drawing can't be had for writing, the error goes back before `write` is called, so
    // no variable is set.
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    write((*d)->header);
    return {};
}

StepResult HatchM::begin(Session& session) {
    // The angle is kept in radians and shown in whole degrees. Adding 0.0 turns a negative zero
    // into plain zero: -0.001 radians is about -0.06 degrees, which rounds to -0 and would
    // otherwise be shown with its sign.
    const double degrees = std::round(settings_.angle * 180.0 / brivok_geom::kPi) + 0.0;
    session.echo(msg::current_pattern(settings_.pattern, settings_.scale, degrees));
    return Step::Continue;
}

Prompt HatchM::prompt(const Session& session) const {
    switch (asking_) {
        case Asking::Pattern:
            return Prompt("Enter a pattern name", Accept{.text = true, .enter = true}).with_default(settings_.pattern);
        case Asking::Scale:
            return Prompt("Specify a scale for the hatch pattern", Accept{.number = true, .enter = true})
                .with_default(fmt::format("{:.4f}", settings_.scale));
        case Asking::Angle: {
            auto doc = session.doc();
            const AngleSettings units = session.angle_settings();
            const int auprec = doc ? static_cast<int>((*doc)->header.i64("AUPREC", 0)) : 0;
            // The stored angle runs counterclockwise, so its sign is turned for a drawing that
            // measures clockwise; answer turns it back. There, 30 degrees typed is stored as -pi/6
            // and offered again as 30.
            const double shown = units.clockwise ? -settings_.angle : settings_.angle;
            return Prompt("Specify an angle for the hatch pattern", Accept{.number = true, .enter = true})
                .with_default(units::format_angle(shown, units.aunits, auprec));
        }
        case Asking::Origin:
            return Prompt("Specify the pattern origin", Accept{.point = true, .enter = true})
                .kw(origin_keywords())
                .with_default("Use current");
        case Asking::None: break;
    }
    if (select_objects_) {
        return Prompt("Select objects", Accept{.point = true, .select = true, .enter = true})
            .kw({"picK internal point", "Undo", "seTtings", "sCale", "Angle", "Origin", "sEparate"});
    }
    return Prompt("Pick internal point", Accept{.point = true, .enter = true})
        .kw({"Select objects", "Undo", "seTtings", "Pattern", "sCale", "Angle", "Origin", "sEparate"});
}

StepResult HatchM::input(Session& session, const Input& in) {
    const Asking asked = asking_;
    // Every answer to a question goes back to the main prompt, taken or not.
    asking_ = Asking::None;
    if (asked != Asking::None) return answer(session, asked, in);
    return main_input(session, in);
}

StepResult HatchM::answer(Session& session, Asking asked, const Input& in) {
    // A point answers only the origin question; for the other questions it falls through to the
    // kind check below and changes nothing.
    if (asked == Asking::Origin && in.is(Input::Kind::Point)) {
        const Vec2 p = in.where();
        const bool finite = std::isfinite(p.x) && std::isfinite(p.y);
        // A point with an infinite or NaN coordinate leaves both the origin in settings_ and
        // HPORIGIN as they were.
        if (finite) settings_.origin = p;
        // The mode must go back to Current, as origin_for returns the given origin only then. With
        // BottomLeft left over from an earlier answer, the corner of the loops' box would replace
        // the point just picked.
        settings_.origin_mode = OriginMode::Current;
        auto w = write_header(session, [&](Header& h) {
            if (finite) h.set("HPORIGIN", HVal::point({p.x, p.y, 0.0}));
            h.set_i64("HPORIGINMODE", 0);
        });
        if (!w) return std::unexpected(w.error());
        return Step::Continue;
    }
    // Enter arrives here as neither text nor keyword: the pattern, scale or angle shown as the
    // default stays in force and no variable is written.
    if (!in.is(Input::Kind::Text) && !in.is(Input::Kind::Keyword)) return Step::Continue;
    const std::string text(ascii::trim(in.str()));
    // Starts out as success. Each case that takes its answer puts the result of its header write
    // here, and the check after the switch passes on a failure.
    std::expected<void, EngineError> w;
    switch (asked) {
        case Asking::Pattern: {
            std::string name;
            // Three outcomes: no value means the text is not a file and is taken as a pattern name
            // in upper case; an empty name means the file was refused with a message; any other
            // name is used as it stands, without a change of case.
            if (auto file = patfile::typed_file(session, text)) {
                if (file->empty()) return Step::Continue;  // already reported
                name = std::move(*file);
            } else {
                name = ascii::upper(text);
            }
            if (!kit::hatch_patterns::known(name)) {
                session.echo(msg::unknown_available(brivok_base::quote::text(name), patfile::names()));
                return Step::Continue;
            }
            settings_.pattern = name;
            w = write_header(session, [&](Header& h) { h.set_str("HPNAME", name); });
            break;
        }
        case Asking::Scale: {
            const auto s = units::parse_distance(text);
            // Zero, negative, infinite and unreadable scales are dropped without a message, and
            // the old scale stays.
            if (!s || !std::isfinite(*s) || !(*s > 0)) return Step::Continue;
            settings_.scale = *s;
            w = write_header(session, [&](Header& h) { h.set_f64("HPSCALE", *s); });
            break;
        }
        case Asking::Angle: {
            const AngleSettings units = session.angle_settings();
            auto a = units::parse_units(text, units.aunits);
            if (!a || !std::isfinite(*a)) return Step::Continue;
            if (units.clockwise) *a = -*a;
            settings_.angle = *a;
            // A gradient is turned by its own angle, as GRADIENT's `angle` parameter turns it.
            if (settings_.gradient) settings_.gradient->angle = *a;
            w = write_header(session, [&](Header& h) { h.set_f64("HPANG", *a); });
            break;
        }
        case Asking::Origin: {
            // Text that names no corner or middle counts as "Use current", so this question has no
            // refused text. The origin point itself is left alone.
            const OriginMode mode = origin_keyword(in.str()).value_or(OriginMode::Current);
            settings_.origin_mode = mode;
            w = write_header(session, [&](Header& h) { h.set_i64("HPORIGINMODE", static_cast<std::int64_t>(mode)); });
            break;
        }
        // Not reached: input calls answer only while a question is open.
        case Asking::None: break;
    }
    if (!w) return std::unexpected(w.error());
    return Step::Continue;
}

StepResult HatchM::main_input(Session& session, const Input& in) {
    using K = Input::Kind;
    if (in.is(K::Point)) {
        // While objects are being selected, a point does not search for an area.
        if (select_objects_) return Step::Continue;
        if (picks_ >= kMaxInternalPoints) {
            session.echo(msg::too_many_points(kMaxInternalPoints));
            return Step::Continue;
        }
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        // The finder is valid for one drawing only, so the pointers are compared before each pick.
        // Picks with no change in between share one graph.
        if (!finder_ || finder_->drawing() != *doc) {
            auto made = LoopFinder::make(session);
            if (!made) return std::unexpected(made.error());
            finder_ = std::move(*made);
            // A new finder remembers no regions. Without this, a pick, a change of scale and a
            // second pick in the same area would add that area twice. It also brings in objects
            // selected before the first pick.
            for (const auto& g : groups_) finder_->remember(g);
        }
        // Counted before the search, so picks that find nothing or repeat an area use up the limit
        // too: they cost a face walk just the same.
        ++picks_;
        auto loops = finder_->at(in.where());
        // A point without a boundary is only reported and the run goes on; failing to get the
        // drawing or build the finder, above, returns an error instead.
        if (!loops) {
            session.echo(loops.error().text());
            return Step::Continue;
        }
        session.echo(msg::analyzing(loops->size()));
        // A second pick in a region already taken adds nothing: the same loops twice cancel out.
        if (finder_->seen(in.where())) return Step::Continue;
        finder_->remember(*loops);
        if (!loops->empty()) taken_.push_back(loops->front());
        groups_.push_back(std::move(*loops));
        return Step::Continue;
    }
    if (in.is(K::Handles)) {
        auto loops = loops_from_handles(session, in.handle_list());
        if (!loops) {
            session.echo(loops.error().text());
            return Step::Continue;
        }
        session.echo(msg::found(in.handle_list().size()));
        // An object selected or picked inside before gives its area once: its loop twice would
        // empty it.
        const bool first_outer = !loops->empty() && loops->front().outer;
        std::erase_if(*loops, [&](const HatchLoop& l) {
            return std::any_of(taken_.begin(), taken_.end(), [&](const HatchLoop& t) { return same_area(l, t); });
        });
        if (loops->empty()) return Step::Continue;
        loops->front().outer = first_outer;
        taken_.insert(taken_.end(), loops->begin(), loops->end());
        // The grouping follows the separate setting at the moment of selection; switching it later
        // does not split or join the entries already in groups_.
        for (auto& g : object_groups(std::move(*loops), settings_.separate)) {
            // A later pick in these areas adds nothing, as one in a picked area does.
            if (finder_) finder_->remember(g);
            groups_.push_back(std::move(g));
        }
        return Step::Continue;
    }
    if (in.is(K::Enter)) {
        if (groups_.empty()) return Step::Done;
        // groups_ is passed as a copy. Whether the groups become one hatch or several is decided
        // here, by the separate setting as it now stands.
        auto made = add_hatches(session, settings_, groups_);
        if (!made) return std::unexpected(made.error());
        return Step::Done;
    }
    if (!in.is(K::Keyword)) return Step::Continue;
    const std::string& k = in.str();
    // Drops everything gathered, not just the last pick. The finder has to go as well: it would
    // still remember the dropped regions, and picking them again would add nothing. Options
    // changed on the way stay changed.
    if (k == "Undo") {
        groups_.clear();
        taken_.clear();
        finder_.reset();
    } else if (k == "Select objects" || k == "picK internal point") {
        // Keywords are compared in the exact spelling that prompt offers, capitals included, so
        // the two places must change together.
        select_objects_ = k == "Select objects";
        // Kept in the session, so the next HATCH or GRADIENT starts in the mode chosen last.
        session.module_state<PickMode>().select_objects = select_objects_;
    } else if (k == "Pattern" || k == "seTtings") {
        asking_ = Asking::Pattern;
    } else if (k == "sCale") {
        asking_ = Asking::Scale;
    } else if (k == "Angle") {
        asking_ = Asking::Angle;
    } else if (k == "Origin") {
        asking_ = Asking::Origin;
    } else if (k == "sEparate") {
        const bool on = !settings_.separate;
        auto w = write_header(session, [&](Header& h) { h.set_i64("HPSEPARATE", on ? 1 : 0); });
        if (!w) return std::unexpected(w.error());
        // Set only after the header write succeeded, so a failed write leaves the setting as it
        // was.
        settings_.separate = on;
        session.echo(std::string(on ? msg::kSeparateOn : msg::kSeparateOff));
    }
    return Step::Continue;
}

// Shows all groups as one hatch, even with separate on, and does not depend on the cursor. The
// loops are copied, since settings_.hatch takes them over and groups_ is still needed for Enter.
void HatchM::preview(const Session&, Vec2, std::vector<ent::EntityKind>& out) const {
    if (groups_.empty()) return;
    std::vector<HatchLoop> all;
    for (const auto& g : groups_) all.insert(all.end(), g.begin(), g.end());
    out.push_back(ent::EntityKind::of<ent::EntityKind::Type::Hatch>(settings_.hatch(std::move(all))));
}

MachineResult make_machine(Session& session, bool gradient) {
    // Null until a mode has been chosen in this session; the run then starts with picking points.
    const auto* mode = session.find_module_state<PickMode>();
    return std::make_unique<HatchM>(HatchSettings::current(session, gradient), gradient,
                                    mode != nullptr && mode->select_objects);
}

}  // namespace

MachineResult hatch_machine(Session& session) { return make_machine(session, false); }
MachineResult gradient_machine(Session& session) { return make_machine(session, true); }

}  // namespace brivok_engine::cmd::hatch
